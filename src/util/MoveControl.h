#pragma once

#include <functional>
#include <limits>
#include <vector>

#include "object/GestureTypeManager.h"
#include "runtime/display/Geometry.h"
#include "runtime/display/Node.h"
#include "runtime/event/Connection.h"

namespace quorvia {

// Drags a node directly under the finger inside a range and reports where it
// stands as a ratio per axis. A press on the node (or anything inside it)
// starts the drag and sets the gesture name to "move"; a release over the
// node or the parent, or the pointer leaving the parent, ends it; the frame
// after, the name goes back to "none" and closeFunc hears the last ratios.
//
// The nodes are not owned: the controller must not outlive them (owners keep
// it beside the nodes it moves).
class MoveControl {
 public:
  using RatioFunction = std::function<void(double ratioX, double ratioY)>;

  // The range is in the parent's coordinates: x from range.x to range.x +
  // range.width, y from range.y to range.y + range.height.
  // `gestureName` is the application's gesture in progress (Activity::gestureName).
  MoveControl(GestureTypeManager& gestureName, rt::Node& parentDisplayObject,
              rt::Node& moveDisplayObject, rt::Rect moveDisplayObjectRectangle, bool directionX,
              bool directionY, RatioFunction func = {}, RatioFunction closeFunc = {},
              std::function<void()> startFunc = {});
  MoveControl(const MoveControl&) = delete;
  MoveControl& operator=(const MoveControl&) = delete;

  GestureTypeManager& gestureName;
  rt::Node* parentDisplayObject;
  rt::Node* moveDisplayObject;
  // May be replaced at any time; the next placement uses it.
  rt::Rect moveDisplayObjectRectangle;
  bool directionX, directionY;
  RatioFunction func;
  RatioFunction closeFunc;
  std::function<void()> startFunc;

  double offsetX = 0, offsetY = 0;
  bool isMove = false;
  // Ratios of the last placement; not-a-number until the first one.
  double ratioX = std::numeric_limits<double>::quiet_NaN();
  double ratioY = std::numeric_limits<double>::quiet_NaN();

  // Places the node at point + offset by the range and calls func.
  void refresh(rt::Point currentPoint, rt::Point offsetPoint);

  // Where a target coordinate lands in a range [start, start + size]: the
  // ratio, and the coordinate s + d * ratio.
  static double placementRatio(double target, double start, double size);

 private:
  void onPress();
  void onEnd();
  void onFrame();
  std::vector<rt::Connection> connections_;
  rt::Connection frame_;
};

}  // namespace quorvia
