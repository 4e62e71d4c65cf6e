#pragma once

#include <memory>
#include <string>
#include <vector>

#include "runtime/display/Graphics.h"
#include "runtime/event/Connection.h"

namespace quorvia {

class Activity;

class Tween;

// Common ground of the five main views (login, upcoming lessons, lesson
// review, courseware manager, settings): the view slide protocol that the view
// switcher plays on them, and the start event each sends once, when it first
// shows on screen.
//
// A view is a title bar (titleHeight high, at the top) and a content area
// below it, both seen through the view's clip, a rectangle of the view's size.
// A subclass builds its two parts in its constructor and hands them over with
// setParts(); the base places them for the direction it was built with.
//
// What the switcher relies on:
// - startEffect(true): the title drops in, then the content drops in; sends
//   "maskChange" when the content starts and "navigatorTabbedChangeEnd"
//   (bubbling) when it has landed.
// - startEffect(false): the content rises out, then the title; "maskChange"
//   when the content starts, "navigatorTabbedChangeEnd" at the end.
// - startMaskEffect(true / false): the clip uncovers the view from the bottom
//   up / wipes it away from the top down.
// - The start event (startEventName: "navigatorTabbedChangeStart" or
//   "loginEnd", bubbling) the first time the view is added to the display,
//   never again when it is re-added.
class MainView : public rt::Sprite {
 public:
  Activity& activity;
  static constexpr int titleHeight = 92;

  MainView(Activity& activity, int width, int height, bool directionY, std::string startEventName);
  ~MainView() override;

  int showWidth = 0;
  int showHeight = 0;
  // Direction of the last switch animation (true: entering from above).
  bool directionY = true;

  std::shared_ptr<rt::Node> titlePanel;
  std::shared_ptr<rt::Node> contentPanel;

  void startEffect(bool directionY);
  void startMaskEffect(bool isShow);

  // Top edge of the clip, in the view's coordinates (0: all of it shows).
  double clipY() const;
  // Whether the start event has gone out.
  bool started() const { return started_; }
  const std::string& startEventName() const { return startEventName_; }

 protected:
  // Adds the title bar and the content and places them for `directionY` of
  // the constructor: above the clip (true) or in place but clipped away (false).
  void setParts(std::shared_ptr<rt::Node> title, std::shared_ptr<rt::Node> content);
  // Subscriptions of the subclass, dropped with the view.
  std::vector<rt::Connection> connections;
  // Called when a reveal (true) or a wipe-away (false) has ended.
  virtual void maskEffectEnd(bool /*isShow*/) {}

 private:
  void place(double titleY, double contentY, double clip);
  void setClipY(double y);
  void sendMaskChange();
  void sendChangeEnd();
  std::shared_ptr<Tween> slide(const std::shared_ptr<rt::Node>& node, double to,
                               double (*ease)(double, double, double, double), int frames);
  std::string startEventName_;
  bool started_ = false;
  std::shared_ptr<Tween> titleTween_, contentTween_, maskTween_;
  std::vector<rt::Connection> tweenConnections_;
  rt::Connection maskEnd_;
  rt::Connection added_;
};

}  // namespace quorvia
