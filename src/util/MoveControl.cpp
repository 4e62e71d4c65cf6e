/*
 * Drags a node with the pointer, working on display frames. The press records the grip offset and
 * hooks a frame callback, which places the node within its range while the drag lasts. Release and
 * roll-out merely clear a flag; the next frame sees it, reports the last ratios and unhooks the
 * callback.
 */
#include "util/MoveControl.h"

#include "object/GestureTypeManager.h"
#include "runtime/app/Application.h"
#include "runtime/event/Event.h"

namespace quorvia {

MoveControl::MoveControl(GestureTypeManager& gesture, rt::Node& parent, rt::Node& moved,
                         rt::Rect range, bool dirX, bool dirY, RatioFunction func_,
                         RatioFunction closeFunc_, std::function<void()> startFunc_)
    : gestureName(gesture),
      parentDisplayObject(&parent),
      moveDisplayObject(&moved),
      moveDisplayObjectRectangle(range),
      directionX(dirX),
      directionY(dirY),
      func(std::move(func_)),
      closeFunc(std::move(closeFunc_)),
      startFunc(std::move(startFunc_)) {
  connections_.push_back(moved.on(rt::EventType::Press, [this](rt::Event&) { onPress(); }));
  connections_.push_back(moved.on(rt::EventType::Release, [this](rt::Event&) { onEnd(); }));
  connections_.push_back(parent.on(rt::EventType::Release, [this](rt::Event&) { onEnd(); }));
  connections_.push_back(parent.on(rt::EventType::RollOut, [this](rt::Event&) { onEnd(); }));
}

double MoveControl::placementRatio(double t, double s, double d) {
  if (t < s) return 0;
  if (t > s + d) return 1;
  // A zero-sized range gets here when t equals s, and 0 / 0 must not be computed. Otherwise a
  // target of 150 in a range from 100 with size 200 gives 0.25.
  if (d == 0) return 1;
  return (t - s) / d;
}

void MoveControl::refresh(rt::Point current, rt::Point offset) {
  const rt::Rect& r = moveDisplayObjectRectangle;
  if (directionX) {
    ratioX = placementRatio(current.x + offset.x, r.x, r.width);
    moveDisplayObject->x = r.x + r.width * ratioX;
  }
  if (directionY) {
    ratioY = placementRatio(current.y + offset.y, r.y, r.height);
    moveDisplayObject->y = r.y + r.height * ratioY;
  }
  if (func) func(ratioX, ratioY);
}

void MoveControl::onPress() {
  if (startFunc) startFunc();
  gestureName = GestureTypeManager::Move;
  isMove = true;
  // Keeps the grip point under the finger: a node at 40 pressed at 55 gives -15, which is added
  // back to the pointer on each dragging frame.
  offsetX = moveDisplayObject->x - parentDisplayObject->mouseX();
  offsetY = moveDisplayObject->y - parentDisplayObject->mouseY();
  if (!frame_.connected() && rt::Application::exists())
    frame_ = rt::Application::current().onFrame([this] { onFrame(); });
}

void MoveControl::onEnd() { isMove = false; }

void MoveControl::onFrame() {
  if (isMove) {
    refresh({parentDisplayObject->mouseX(), parentDisplayObject->mouseY()}, {offsetX, offsetY});
    return;
  }
  // Closing waits for this frame, so a release heard by both the node and the parent still calls
  // closeFunc once.
  gestureName = GestureTypeManager::None;
  frame_.disconnect();
  if (closeFunc) closeFunc(ratioX, ratioY);
}

}  // namespace quorvia
