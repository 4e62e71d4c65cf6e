/*
 * Scrolls a node by finger, with a coast after the release, or by wheel. Input handlers set two
 * flags and the frame callback acts on them: isMove alone drags and samples the speed, both
 * together start the coast through fling, isScroll alone coasts, and with neither the callback
 * frees the gesture name and unhooks itself. A wheel turn places the node at once, outside that
 * cycle.
 */
#include "util/ScrollControl.h"

#include <cmath>
#include <limits>

#include "object/GestureTypeManager.h"
#include "runtime/app/Application.h"
#include "runtime/event/Event.h"
#include "util/MoveControl.h"

namespace quorvia {

ScrollControl::ScrollControl(GestureTypeManager& gesture, rt::Node& parent, rt::Node& scrolled,
                             rt::Rect range, bool dirX, bool dirY, RatioFunction func_,
                             std::function<void()> scrollPrepareFunction_)
    : gestureName(gesture),
      parentDisplayObject(&parent),
      scrollDisplayObject(&scrolled),
      scrollDisplayObjectRectangle(range),
      directionX(dirX),
      directionY(dirY),
      func(std::move(func_)),
      scrollPrepareFunction(std::move(scrollPrepareFunction_)) {
  connections_.push_back(scrolled.on(rt::EventType::Press, [this](rt::Event&) { onPress(); }));
  connections_.push_back(scrolled.on(rt::EventType::Move, [this](rt::Event&) { onMove(); }));
  connections_.push_back(scrolled.on(rt::EventType::Release, [this](rt::Event&) { onEnd(); }));
  connections_.push_back(parent.on(rt::EventType::Release, [this](rt::Event&) { onEnd(); }));
  connections_.push_back(parent.on(rt::EventType::RollOut, [this](rt::Event&) { onEnd(); }));
  connections_.push_back(scrolled.on(rt::EventType::Wheel, [this](rt::Event& e) { onWheel(e); }));
}

void ScrollControl::onWheel(rt::Event& e) {
  // Not while a finger drags or the list coasts; a list that cannot move in
  // that direction leaves the wheel to the lists around it.
  if (!directionY || e.deltaY == 0 || isMove || isScroll) return;
  const rt::Rect& r = scrollDisplayObjectRectangle;
  const double before = scrollDisplayObject->y;
  const double ry = MoveControl::placementRatio(before + e.deltaY, r.y, r.height);
  const double y = r.y + r.height * ry;
  // With a range from -300 to 0 and the node at 0, a delta of 20 is clamped back to 0, so nothing
  // moved and the event travels on.
  if (y == before) return;
  e.stopPropagation();
  scrollDisplayObject->y = y;
  if (func) func(std::numeric_limits<double>::quiet_NaN(), ry);
}

void ScrollControl::moveRefresh(rt::Point current, rt::Point offset) {
  const rt::Rect& r = scrollDisplayObjectRectangle;
  // An axis that does not scroll is reported to func as not-a-number.
  double rx = std::numeric_limits<double>::quiet_NaN(), ry = rx;
  if (directionX) {
    rx = MoveControl::placementRatio(current.x + offset.x, r.x, r.width);
    scrollDisplayObject->x = r.x + r.width * rx;
  }
  if (directionY) {
    ry = MoveControl::placementRatio(current.y + offset.y, r.y, r.height);
    scrollDisplayObject->y = r.y + r.height * ry;
  }
  if (func) func(rx, ry);
  if (placed) placed();
}

void ScrollControl::scrollRefresh() {
  // The step shrinks with the frames left: at speed 12 with 3 of 6 frames left it is 6.
  double step = vSpeed * scrollFrameCount / totalScrollFrameCount;
  if (!directionY) return;
  const rt::Rect& r = scrollDisplayObjectRectangle;
  double y = scrollDisplayObject->y + step;
  if (y < r.y) {
    y = r.y;
    isScroll = false;
  } else if (y > r.y + r.height) {
    y = r.y + r.height;
    isScroll = false;
  }
  scrollDisplayObject->y = y;
  if (placed) placed();
}

void ScrollControl::onPress() {
  const GestureTypeManager name = gestureName;
  // A press during a coast finds the name still at Scroll and is let through, so it catches the
  // list; a drag by a MoveControl sharing the name keeps this one out.
  if (name != GestureTypeManager::None && name != GestureTypeManager::Scroll) return;
  gestureName = GestureTypeManager::None;
  isMove = true;
  isScroll = false;
  speeds.fill(0);
  // Makes the first frame just record the pointer, so no speed is sampled across two drags.
  lastPosition = NoPosition;
  speedPoint = 0;
  offsetX = scrollDisplayObject->x - parentDisplayObject->mouseX();
  offsetY = scrollDisplayObject->y - parentDisplayObject->mouseY();
  offsetMouseY = parentDisplayObject->mouseY();
  if (!frame_.connected() && rt::Application::exists())
    frame_ = rt::Application::current().onFrame([this] { onFrame(); });
}

void ScrollControl::onMove() {
  if (gestureName != GestureTypeManager::None || !isMove) return;
  // Measured vertically from the press. The node follows the finger below the threshold too;
  // crossing it is what lets the release start a coast.
  if (std::fabs(offsetMouseY - parentDisplayObject->mouseY()) > ScrollThreshold) {
    gestureName = GestureTypeManager::Scroll;
    if (scrollPrepareFunction) scrollPrepareFunction();
  }
}

void ScrollControl::onEnd() {
  // isMove stays true here, and both flags together make the next frame call fling. A second
  // release before that frame changes nothing.
  if (gestureName == GestureTypeManager::Scroll)
    isScroll = true;
  else
    isMove = false;
}

void ScrollControl::fling() {
  // The first sample that moved fixes the direction; a sample against it
  // means the finger turned, and the list stops where the finger left it.
  double sum = 0;
  int direction = 0;
  for (double s : speeds) {
    if (s == 0) continue;
    int sign = s > 0 ? 1 : -1;
    if (direction == 0) {
      direction = sign;
    } else if (sign == direction) {
      sum += s;
    } else {
      isMove = false;
      isScroll = false;
      return;
    }
  }
  // Twice the mean over SampleCount, where the sample that fixed the direction is not in the sum:
  // were SampleCount 4, samples 0, 3, 6, 6 would give 12 / 4 * 2 = 6.
  vSpeed = sum / SampleCount * 2;
  totalScrollFrameCount = SampleCount;
  scrollFrameCount = SampleCount;
  isMove = false;
}

void ScrollControl::onFrame() {
  if (isMove && !isScroll) {
    double y = parentDisplayObject->mouseY();
    if (lastPosition != NoPosition) speeds[speedPoint] = y - lastPosition;
    lastPosition = y;
    speedPoint = (speedPoint + 1) % SampleCount;
    moveRefresh({parentDisplayObject->mouseX(), y}, {offsetX, offsetY});
  } else if (isMove && isScroll) {
    fling();
  } else if (isScroll) {
    scrollRefresh();
    if (--scrollFrameCount <= 0) isScroll = false;
  } else {
    // Reached a frame after the movement ended, so the name still reads Scroll while the release
    // is being handled.
    gestureName = GestureTypeManager::None;
    frame_.disconnect();
  }
}

}  // namespace quorvia
