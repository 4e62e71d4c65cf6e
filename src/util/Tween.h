#pragma once

#include <cmath>
#include <concepts>
#include <functional>
#include <limits>
#include <memory>
#include <string>

#include "runtime/display/Node.h"
#include "runtime/event/Connection.h"
#include "runtime/event/EventDispatcher.h"

namespace quorvia {

// What a tween writes to: an object whose numeric properties are named by text.
//
// - A display node (held weakly: once the node is gone nothing is written):
//   "x", "y", "alpha", "scaleX", "scaleY", "rotation", "width", "height".
// - A plain number (double*): every property name writes that number; the
//   caller keeps the number alive as long as the tween.
// - A setter taking the property name and the value, for anything else.
// - None: only the tween's outFunc receives the values.
class TweenObject {
 public:
  using Setter = std::function<void(const std::string& prop, double value)>;

  TweenObject() = default;
  TweenObject(std::nullptr_t) {}
  template <class T>
  requires std::derived_from<T, rt::Node> TweenObject(const std::shared_ptr<T>& node)
      : node_(std::shared_ptr<rt::Node>(node)) {}
  TweenObject(double* value) : value_(value) {}
  TweenObject(Setter setter) : setter_(std::move(setter)) {}

  // Writes `value` to the property `prop`; false when there is nothing to
  // write to or the name is not a property of the node.
  bool write(const std::string& prop, double value) const;
  // Whether `prop` names something this object can take.
  bool accepts(const std::string& prop) const;
  // The node, while it exists (null for the other kinds).
  std::shared_ptr<rt::Node> node() const { return node_.lock(); }

 private:
  std::weak_ptr<rt::Node> node_;
  double* value_ = nullptr;
  Setter setter_;
};

// Animates one numeric property from a begin value to a finish value over a
// duration counted in display frames (the default) or in seconds. A tween
// plays from the moment it is constructed; observers subscribe with on() to
// the TweenEvent types.
//
// Hold tweens in a std::shared_ptr (std::make_shared): observers may drop or
// replace the tween that is notifying them, and the tween keeps itself alive
// until its own notification has finished. Dropping the last holder stops it.
class Tween : public rt::EventDispatcher, public std::enable_shared_from_this<Tween> {
 public:
  // (t elapsed, b begin, c change, d duration) -> value.
  using EasingFunction = std::function<double(double t, double b, double c, double d)>;
  using OutFunction = std::function<void(double value)>;

  static double linear(double t, double b, double c, double d) { return c * t / d + b; }

  Tween(TweenObject obj, std::string prop, EasingFunction func, double begin, double finish,
        double duration, bool useSeconds = false, OutFunction outFunc = {});
  ~Tween() override;

  TweenObject obj;
  std::string prop;
  double begin = 0;
  double change = 0;
  bool useSeconds = false;
  bool isPlaying = false;
  bool looping = false;
  double prevTime = 0;
  double prevPos = 0;
  EasingFunction func = &Tween::linear;
  // When present, every new value goes to it instead of obj.
  OutFunction outFunc;

  double finish() const { return begin + change; }
  void setFinish(double value) { change = value - begin; }
  // A duration of zero or less is kept as infinity: the tween never ends.
  double duration() const { return duration_; }
  void setDuration(double value);
  // Elapsed time in the unit of the duration; setting it writes the value
  // for that time and finishes or loops past the end.
  double time() const { return time_; }
  void setTime(double t);
  // Not-a-number: ticks are the display frames. A rate: ticks come from a
  // periodic timer at that many ticks a second.
  double FPS() const { return fps_; }
  void setFPS(double fps);
  // The eased value at the current time; setting it writes a value.
  double position() const { return getPosition(); }
  void setPosition(double p);
  // The eased value at time t (the current time when not given).
  double getPosition() const { return getPosition(time_); }
  double getPosition(double t) const;
  // The value last written.
  double lastPosition() const { return pos_; }

  void start();
  void stop();
  void resume();
  void rewind(double t = 0);
  void fforward();
  void nextFrame();
  void prevFrame();
  // Moves on from the current value to `finish`; a not-a-number duration keeps the duration.
  void continueTo(double finish, double duration = std::numeric_limits<double>::quiet_NaN());
  // Heads back to where this run began, taking as long as it has run so far.
  void yoyo();

  std::shared_ptr<const void> keepAlive() const override { return weak_from_this().lock(); }

 private:
  void fixTime();
  void update();
  void startEnterFrame();
  void stopEnterFrame();
  void onTick(bool fromTimer);
  void emit(const char* type);

  double duration_ = std::numeric_limits<double>::infinity();
  double time_ = 0;
  double fps_ = std::numeric_limits<double>::quiet_NaN();
  double pos_ = 0;
  double startTime_ = 0;  // clock milliseconds of time 0 (seconds mode)
  rt::Connection tick_;
};

}  // namespace quorvia
