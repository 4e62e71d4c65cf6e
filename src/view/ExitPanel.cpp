#include "view/ExitPanel.h"

#include "object/Activity.h"

namespace quorvia {

ExitPanel::ExitPanel(int width, int height) : SlidingPanel(width, height, false) {
  name = "exitPanel";
  graphics.beginFill(0x000000, 0.4);
  graphics.drawRect(0, 0, width, height);
  visible = false;
}

void ExitPanel::changeState(int s) {
  state = s;
  visible = s == 1;
  Activity::nowBusy = false;
}

}  // namespace quorvia
