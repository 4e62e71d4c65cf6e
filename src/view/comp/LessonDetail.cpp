/*
 * Leads from a lesson card to the detail panel; open does not ask canOpen itself, so the caller
 * does that first.
 */
#include "view/comp/LessonDetail.h"

#include <utility>

#include "object/Activity.h"
#include "object/EventManager.h"
#include "object/GestureTypeManager.h"
#include "object/SendEvent.h"

namespace quorvia {

bool LessonDetail::canOpen(const Activity& activity) {
  return !activity.nowBusy && activity.gestureName == GestureTypeManager::None;
}

void LessonDetail::open(Activity& activity, InputLock::Token& busy, std::shared_ptr<Lesson> lesson,
                        rt::Node& card) {
  busy = activity.nowBusy.take();
  activity.panelOrder = PanelOrder::DetailView;
  activity.selectedLesson = std::move(lesson);
  // Dispatched last, so a listener already finds the lock taken and both activity fields set.
  SendEvent e(EventManager::PanelChange, true);
  card.dispatchEvent(e);
}

}  // namespace quorvia
