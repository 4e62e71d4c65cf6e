/*
 * Announces a panel that is ready to slide in, and starts the change back to the panel it was
 * opened from.
 */
#include "view/SlidingPanel.h"

#include "object/Activity.h"

#include "object/EventManager.h"
#include "object/SendEvent.h"

namespace quorvia {

SlidingPanel::SlidingPanel(Activity& activity_, int width, int height, bool announceWhenAdded)
    : activity(activity_), showWidth(width), showHeight(height) {
  if (announceWhenAdded) {
    connections.push_back(on(rt::EventType::Added, [this](rt::Event& e) {
      // A child's Added event can reach this listener too; only the panel's own counts.
      if (e.target == this) sendPanelChangeStart();
    }));
  }
}

void SlidingPanel::sendPanelChangeStart() {
  SendEvent e(EventManager::PanelChangeStart, true);
  dispatchEvent(e);
}

void SlidingPanel::backToFromPanel() {
  if (activity.nowBusy) return;
  busy = activity.nowBusy.take();
  // Set before the event, so that its listeners find the new order.
  activity.panelOrder = activity.fromPanelOrder;
  SendEvent e(EventManager::PanelChange, true);
  dispatchEvent(e);
}

}  // namespace quorvia
