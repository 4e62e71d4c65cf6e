#include "view/IntroducePanel.h"

#include "object/Activity.h"
#include "object/EventManager.h"
#include "object/SendEvent.h"
#include "util/DataBaseControl.h"

namespace quorvia {

IntroducePanel::IntroducePanel(int width, int height) : SlidingPanel(width, height, false) {
  name = "introducePanel";
  // Takes the screen's touches while it is shown; its slides draw on top.
  graphics.beginFill(0xFFFFFF, 0);
  graphics.drawRect(0, 0, width, height);
}

void IntroducePanel::start() {
  // The first-run record of this version: the introduction is not shown again.
  DataBaseControl::getInstance().replaceVersion(Activity::version);
  SendEvent e(EventManager::IntroduceEnd);
  dispatchEvent(e);
}

}  // namespace quorvia
