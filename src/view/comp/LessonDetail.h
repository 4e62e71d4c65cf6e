#pragma once

#include <memory>

#include "object/InputLock.h"
#include "runtime/display/Node.h"

namespace quorvia {

class Activity;
class Lesson;

// The way from a lesson card to the lesson detail, the same for the upcoming
// and the past lessons.
class LessonDetail {
 public:
  LessonDetail() = delete;
  // A card's tap may open the detail now: the input lock is free and no drag
  // or scroll is under way.
  static bool canOpen(const Activity& activity);
  // Takes the lock into `busy`, selects the lesson and asks for the detail
  // panel ("panelChange", bubbling from the card).
  static void open(Activity& activity, InputLock::Token& busy, std::shared_ptr<Lesson> lesson,
                   rt::Node& card);
};

}  // namespace quorvia
