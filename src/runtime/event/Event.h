#pragma once

#include <any>
#include <string>

namespace rt {

class EventDispatcher;

// Names of the events that the runtime itself sends.
namespace EventType {
inline constexpr const char* Press = "mouseDown";
inline constexpr const char* Release = "mouseUp";
inline constexpr const char* Move = "mouseMove";
inline constexpr const char* RollOut = "rollOut";
inline constexpr const char* Tap = "click";
inline constexpr const char* Zoom = "gestureZoom";
inline constexpr const char* Wheel = "mouseWheel";
inline constexpr const char* FocusIn = "focusIn";
inline constexpr const char* FocusOut = "focusOut";
inline constexpr const char* Change = "change";
inline constexpr const char* Back = "keyBack";
inline constexpr const char* KeyEnter = "keyEnter";
inline constexpr const char* Added = "addedToStage";
inline constexpr const char* Removed = "removedFromStage";
inline constexpr const char* Deactivate = "deactivate";
}  // namespace EventType

// A named event with a target, the current target while it travels, and an
// optional payload. Pointer events also carry the pointer position.
struct Event {
  explicit Event(std::string t, bool bubbles_ = false) : type(std::move(t)), bubbles(bubbles_) {}
  Event(std::string t, bool bubbles_, std::any data)
      : type(std::move(t)), bubbles(bubbles_), payload(std::move(data)) {}

  std::string type;
  bool bubbles = false;
  std::any payload;

  EventDispatcher* target = nullptr;
  EventDispatcher* currentTarget = nullptr;

  // Pointer position on the stage, and in the current target's coordinates
  // (kept up to date while the event travels up the tree).
  double stageX = 0, stageY = 0;
  double localX = 0, localY = 0;
  // Two-finger zoom factors.
  double scaleX = 1, scaleY = 1;
  // Mouse wheel: layout units the content under the pointer is to move by
  // (positive: down and right, as when the wheel rolls away from the user).
  double deltaX = 0, deltaY = 0;

  void preventDefault() { defaultPrevented = true; }
  void stopPropagation() { propagationStopped = true; }
  bool defaultPrevented = false;
  bool propagationStopped = false;

  template <class T>
  const T* data() const {
    return std::any_cast<T>(&payload);
  }
};

}  // namespace rt
