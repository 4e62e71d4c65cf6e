/*
 * Assembles the settings view from its title bar and scrolling content, giving the content the
 * height left below the title. The content keeps `preferences` by reference, so it must outlive
 * the view.
 */
#include "view/mainPanel/viewPanel/morePanel/MorePanel.h"

#include "object/Activity.h"
#include "object/EventManager.h"
#include "object/ViewTypeManager.h"

namespace quorvia {

MorePanel::MorePanel(Activity& activity_, Preferences& preferences, int width, int height,
                     bool directionY)
    : MainView(activity_, width, height, directionY, EventManager::NavigatorTabbedChangeStart) {
  name = "morePanel";
  activity.viewName = ViewTypeManager::MorePanel;
  title = rt::make<morePanel::TitlePanel>(width);
  content = rt::make<morePanel::ContentPanel>(activity, preferences, width, height - titleHeight);
  setParts(title, content);
}

void MorePanel::setUI() {
  // The name is shared by the main views and must be claimed again on return.
  activity.viewName = ViewTypeManager::MorePanel;
  content->setUI();
}

}  // namespace quorvia
