#include "view/ClockPanel.h"

#include "object/EventManager.h"
#include "object/SendEvent.h"

namespace quorvia {

ClockPanel::ClockPanel(int width, int height) : SlidingPanel(width, height, false) {
  name = "clockPanel";
  mouseEnabled = false;
}

void ClockPanel::startReminder() {
  SendEvent e(EventManager::ClockStart);
  dispatchEvent(e);
}

}  // namespace quorvia
