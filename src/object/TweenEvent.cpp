/*
 * Stores a tween's readings as a snapshot; clone() goes through the same constructor, passing on
 * only type, readings and flags.
 */
#include "object/TweenEvent.h"

#include <utility>

namespace quorvia {

TweenEvent::TweenEvent(std::string type, double time_, double position_, bool bubbles,
                       bool cancelable_)
    : rt::Event(std::move(type), bubbles),
      time(time_),
      position(position_),
      cancelable(cancelable_) {}

TweenEvent TweenEvent::clone() const {
  return TweenEvent(type, time, position, bubbles, cancelable);
}

}  // namespace quorvia
