#include "view/RegisterViewPanel.h"

#include "object/Activity.h"
#include "object/ViewTypeManager.h"

namespace quorvia {

RegisterViewPanel::RegisterViewPanel(int width, int height) : SlidingPanel(width, height, true) {
  name = "registerViewPanel";
  graphics.beginFill(0xF3F5F8);
  graphics.drawRect(0, 0, width, height);
  Activity::viewName = ViewTypeManager::RegisterView;
}

void RegisterViewPanel::changeRegister() {
  Activity::viewName = ViewTypeManager::RegisterView;
  sendPanelChangeStart();
}

}  // namespace quorvia
