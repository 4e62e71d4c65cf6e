#pragma once

#include <array>
#include <functional>
#include <vector>

#include "object/GestureTypeManager.h"
#include "runtime/display/Geometry.h"
#include "runtime/display/Node.h"
#include "runtime/event/Connection.h"

namespace quorvia {

// Drags a list vertically inside a range and lets it coast for up to 12
// frames after a flick. A drag of more than 20 units from the press point
// becomes a scroll: the gesture name turns "scroll" and stays so until the
// coast has ended, so the release that ends a scroll is never taken as a tap
// by the rows. A press is taken only while the name is "none" or "scroll",
// so a knob or stepper inside the list that claims the press keeps the list
// still; a press during a coast stops it and starts a new drag.
//
// The mouse wheel moves the list within the same range.
//
// The nodes are not owned: the controller must not outlive them.
class ScrollControl {
 public:
  using RatioFunction = std::function<void(double ratioX, double ratioY)>;

  static constexpr double ScrollThreshold = 20;
  static constexpr int SampleCount = 12;
  static constexpr double NoPosition = -9999;

  // `gestureName` is the application's gesture in progress (Activity::gestureName).
  ScrollControl(GestureTypeManager& gestureName, rt::Node& parentDisplayObject,
                rt::Node& scrollDisplayObject, rt::Rect scrollDisplayObjectRectangle,
                bool directionX, bool directionY, RatioFunction func = {},
                std::function<void()> scrollPrepareFunction = {});
  ScrollControl(const ScrollControl&) = delete;
  ScrollControl& operator=(const ScrollControl&) = delete;

  GestureTypeManager& gestureName;
  rt::Node* parentDisplayObject;
  rt::Node* scrollDisplayObject;
  // May be replaced at any time (owners do when the list's content changes).
  rt::Rect scrollDisplayObjectRectangle;
  bool directionX, directionY;
  // After every placement during the drag; a ratio of an axis that does not
  // move is not-a-number.
  RatioFunction func;
  // Once, when a drag becomes a scroll.
  std::function<void()> scrollPrepareFunction;
  // After every placement, while dragging and while coasting (lists that
  // hold rows only for the part in view follow the list with it).
  std::function<void()> placed;

  double offsetX = 0, offsetY = 0;
  bool isMove = false;
  bool isScroll = false;
  double offsetMouseY = 0;
  // The pointer's vertical movement per frame during the drag, as a ring.
  std::array<double, SampleCount> speeds{};
  int speedPoint = 0;
  double lastPosition = NoPosition;
  // Fling speed in units per frame, and the coast's frames.
  double vSpeed = 0;
  int totalScrollFrameCount = SampleCount;
  int scrollFrameCount = 0;

  // Placement during the drag, then func.
  void moveRefresh(rt::Point currentPoint, rt::Point offsetPoint);
  // One coasting step.
  void scrollRefresh();

 private:
  void onPress();
  void onMove();
  void onEnd();
  void onWheel(rt::Event& e);
  void onFrame();
  void fling();
  std::vector<rt::Connection> connections_;
  rt::Connection frame_;
};

}  // namespace quorvia
