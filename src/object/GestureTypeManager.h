#pragma once

namespace quorvia {

// Gestures in progress, kept in Activity::gestureName. Taps on cards and rows
// act only while it is None.
struct GestureTypeManager {
  static constexpr const char* None = "none";
  static constexpr const char* Click = "click";    // a stepper button is held
  static constexpr const char* Move = "move";      // a drag is in progress
  static constexpr const char* Scroll = "scroll";  // a list scroll is in progress
};

}  // namespace quorvia
