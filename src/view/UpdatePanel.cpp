#include "view/UpdatePanel.h"

#include "object/Activity.h"

namespace quorvia {

UpdatePanel::UpdatePanel(int width, int height) : SlidingPanel(width, height, false) {
  name = "updatePanel";
  graphics.beginFill(0x000000, 0.4);
  graphics.drawRect(0, 0, width, height);
  visible = false;
}

void UpdatePanel::changeState(int s, const UpdateInfo& i) {
  state = s;
  if (s == 1) info = i;
  visible = s == 1;
  Activity::nowBusy = false;
}

}  // namespace quorvia
