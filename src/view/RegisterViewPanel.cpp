#include "view/RegisterViewPanel.h"

#include "object/Activity.h"
#include "object/ViewTypeManager.h"

namespace quorvia {

RegisterViewPanel::RegisterViewPanel(int width, int height) : SlidingPanel(width, height, true) {
  name = "registerViewPanel";
  // The panel's own ground, so nothing beneath shows or takes touches.
  graphics.beginFill(0xF3F5F8);
  graphics.drawRect(0, 0, width, height);
  Activity::viewName = ViewTypeManager::RegisterView;
  titlePanel = rt::make<registerViewPanel::TitlePanel>(width);
  contentPanel = rt::make<registerViewPanel::ContentPanel>(
      width, height - registerViewPanel::TitlePanel::barHeight);
  contentPanel->y = registerViewPanel::TitlePanel::barHeight;
  addChild(contentPanel);
  addChild(titlePanel);
}

void RegisterViewPanel::changeRegister() {
  Activity::viewName = ViewTypeManager::RegisterView;
  contentPanel->reset();
  sendPanelChangeStart();
}

}  // namespace quorvia
