#pragma once

namespace quorvia {

// Gestures in progress, kept in Activity::gestureName (Unset until the root
// panel builds its panels). Taps on cards and rows act only while it is None.
enum class GestureTypeManager {
  Unset,
  None,
  Click,   // a stepper button is held
  Move,    // a drag is in progress
  Scroll,  // a list scroll is in progress
};

}  // namespace quorvia
