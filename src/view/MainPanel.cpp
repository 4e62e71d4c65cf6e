#include "view/MainPanel.h"

#include "object/Activity.h"
#include "object/ViewTypeManager.h"

namespace quorvia {

MainPanel::MainPanel(int width, int height) : SlidingPanel(width, height, false) {
  name = "mainPanel";
  Activity::viewOrder = -1;
  Activity::lastViewOrder = -2;
  graphics.beginFill(0xFFFFFF, 0);
  graphics.drawRect(0, 0, width, height);
  connections.push_back(on(rt::EventType::Added, [this](rt::Event& e) {
    if (e.target != this) return;
    // The login view takes the screen; its entrance ends the start-up lock.
    Activity::viewName = ViewTypeManager::Login;
    Activity::nowBusy = false;
  }));
}

void MainPanel::startMaskEffect(bool isShow) { maskShown = isShow; }

void MainPanel::viewPanelResourceEditChange() {
  ++resourceEditChanges;
  Activity::nowBusy = false;
}

}  // namespace quorvia
