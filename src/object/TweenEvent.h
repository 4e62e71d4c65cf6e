#pragma once

#include <string>

#include "runtime/event/Event.h"

namespace quorvia {

// What a Tween tells its observers: the event type, and the tween's time and
// last written value at the moment the event was made.
struct TweenEvent : rt::Event {
  static constexpr const char* MOTION_START = "motionStart";
  static constexpr const char* MOTION_STOP = "motionStop";
  static constexpr const char* MOTION_FINISH = "motionFinish";
  static constexpr const char* MOTION_CHANGE = "motionChange";
  static constexpr const char* MOTION_RESUME = "motionResume";
  static constexpr const char* MOTION_LOOP = "motionLoop";

  TweenEvent(std::string type, double time, double position, bool bubbles = false,
             bool cancelable = false);

  double time = 0;
  double position = 0;
  bool cancelable = false;

  // A fresh event with the same type, time, position and flags.
  TweenEvent clone() const;
};

}  // namespace quorvia
