/*
 * Builds the registration form once, as a title bar over a content area, and on later openings
 * resets that content in place and announces the panel again.
 */
#include "view/RegisterViewPanel.h"

#include "object/Activity.h"
#include "object/ViewTypeManager.h"

namespace quorvia {

RegisterViewPanel::RegisterViewPanel(Activity& activity_, int width, int height)
    : SlidingPanel(activity_, width, height, true) {
  name = "registerViewPanel";
  // The panel's own ground, so nothing beneath shows or takes touches.
  graphics.beginFill(0xF3F5F8);
  graphics.drawRect(0, 0, width, height);
  activity.viewName = ViewTypeManager::RegisterView;
  titlePanel = rt::make<registerViewPanel::TitlePanel>(activity, width);
  contentPanel = rt::make<registerViewPanel::ContentPanel>(
      activity, width, height - registerViewPanel::TitlePanel::barHeight);
  contentPanel->y = registerViewPanel::TitlePanel::barHeight;
  // Added before the title bar, so the bar is drawn on top wherever the two overlap.
  addChild(contentPanel);
  addChild(titlePanel);
}

void RegisterViewPanel::changeRegister() {
  activity.viewName = ViewTypeManager::RegisterView;
  contentPanel->reset();
  sendPanelChangeStart();
}

}  // namespace quorvia
