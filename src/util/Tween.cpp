/*
 * Moves a value over time and reports its progress as events. A tick advances time_, the easing
 * function turns it with begin, change and duration_ into a position, and setPosition() hands that
 * to outFunc or the target. Time counts seconds on the clock with useSeconds and ticks otherwise.
 * Construction already starts the motion.
 */
#include "util/Tween.h"

#include <algorithm>

#include "object/TweenEvent.h"
#include "runtime/app/Application.h"
#include "runtime/app/Backend.h"

namespace quorvia {

namespace {

double nowMs() {
  if (!rt::Application::exists()) return 0;
  return static_cast<double>(rt::Application::current().clock().nowMs());
}

}  // namespace

// A setter or value takes whatever name it is given; for a node the names must match those write()
// handles.
bool TweenObject::accepts(const std::string& prop) const {
  if (setter_ || value_) return true;
  if (node_.expired()) return false;
  return prop == "x" || prop == "y" || prop == "alpha" || prop == "scaleX" || prop == "scaleY" ||
         prop == "rotation" || prop == "width" || prop == "height";
}

bool TweenObject::write(const std::string& prop, double value) const {
  if (setter_) {
    setter_(prop, value);
    return true;
  }
  if (value_) {
    *value_ = value;
    return true;
  }
  auto n = node_.lock();
  if (!n) return false;
  if (prop == "x")
    n->x = value;
  else if (prop == "y")
    n->y = value;
  else if (prop == "alpha")
    n->alpha = value;
  else if (prop == "scaleX")
    n->scaleX = value;
  else if (prop == "scaleY")
    n->scaleY = value;
  else if (prop == "rotation")
    n->rotation = value;
  else if (prop == "width")
    n->setWidth(value);
  else if (prop == "height")
    n->setHeight(value);
  else
    return false;
  return true;
}

Tween::Tween(TweenObject obj_, std::string prop_, EasingFunction func_, double begin_,
             double finish_, double duration, bool useSeconds_, OutFunction outFunc_)
    : obj(std::move(obj_)),
      prop(std::move(prop_)),
      begin(begin_),
      useSeconds(useSeconds_),
      outFunc(std::move(outFunc_)) {
  if (!outFunc && !prop.empty() && !obj.accepts(prop))
    rt::trace("Tween: the target has no property \"" + prop + "\"; nothing is written");
  if (func_) func = std::move(func_);
  // Duration and finish have to be in place before start(), whose rewind evaluates the easing
  // function at once.
  setDuration(duration);
  setFinish(finish_);
  setPosition(begin_);
  start();
}

Tween::~Tween() = default;

// Zero or less becomes infinity, so setTime() finds no end and the motion runs until stopped.
void Tween::setDuration(double value) {
  duration_ = value <= 0 ? std::numeric_limits<double>::infinity() : value;
}

double Tween::getPosition(double t) const { return func(t, begin, change, duration_); }

// With an empty prop nothing is written and pos_ stays, yet MOTION_CHANGE still goes out.
void Tween::setPosition(double p) {
  prevPos = pos_;
  if (!prop.empty()) {
    pos_ = p;
    if (outFunc)
      outFunc(p);
    else
      obj.write(prop, p);
  }
  emit(TweenEvent::MOTION_CHANGE);
}

void Tween::setTime(double t) {
  prevTime = time_;
  if (t > duration_) {
    if (looping) {
      rewind(t - duration_);
      update();
      emit(TweenEvent::MOTION_LOOP);
    } else {
      if (useSeconds) {
        time_ = duration_;
        update();
      }
      stop();
      emit(TweenEvent::MOTION_FINISH);
    }
  } else if (t < 0) {
    rewind();
  } else {
    time_ = t;
    update();
  }
}

void Tween::setFPS(double fps) {
  bool wasPlaying = isPlaying;
  stopEnterFrame();
  fps_ = fps;
  if (wasPlaying) startEnterFrame();
}

void Tween::start() {
  rewind();
  startEnterFrame();
  emit(TweenEvent::MOTION_START);
}

void Tween::stop() {
  stopEnterFrame();
  emit(TweenEvent::MOTION_STOP);
}

// The start time is moved up first, or the time spent stopped would count: stopped at 2 seconds,
// it goes on from 2 however long the pause.
void Tween::resume() {
  fixTime();
  startEnterFrame();
  emit(TweenEvent::MOTION_RESUME);
}

void Tween::rewind(double t) {
  time_ = t;
  fixTime();
  update();
}

// A time equal to the duration writes the final position without finishing; a running tween
// finishes on a later tick.
void Tween::fforward() {
  setTime(duration_);
  fixTime();
}

void Tween::nextFrame() {
  if (useSeconds)
    setTime((nowMs() - startTime_) / 1000);
  else
    setTime(time_ + 1);
}

void Tween::prevFrame() {
  if (!useSeconds) setTime(time_ - 1);
}

void Tween::continueTo(double finish_, double duration) {
  begin = position();
  setFinish(finish_);
  if (!std::isnan(duration)) setDuration(duration);
  start();
}

// The old begin is passed by value before continueTo() overwrites it. At 50 after 5 ticks from 0,
// the way back runs from 50 to 0 in 5 ticks.
void Tween::yoyo() { continueTo(begin, time_); }

void Tween::fixTime() {
  if (useSeconds) startTime_ = nowMs() - time_ * 1000;
}

void Tween::update() { setPosition(getPosition(time_)); }

// The earlier tick is dropped first, so that two sources cannot drive one tween.
void Tween::startEnterFrame() {
  tick_.disconnect();
  isPlaying = false;
  if (!rt::Application::exists()) {
    rt::trace("Tween: no application to drive it; it stays where it is");
    return;
  }
  auto& app = rt::Application::current();
  if (!std::isnan(fps_) && !(fps_ > 0 && std::isfinite(fps_))) {
    rt::trace("Tween: a tick rate must be a positive number; it follows the display frames");
    fps_ = std::numeric_limits<double>::quiet_NaN();
  }
  if (std::isnan(fps_)) {
    tick_ = app.onFrame([this] { onTick(false); });
  } else {
    // A rate of 30 gives 33 ms; 5000 rounds to 0 and is raised to 1.
    auto period = static_cast<int64_t>(std::llround(1000.0 / fps_));
    tick_ = app.clock().setInterval(std::max<int64_t>(1, period), [this] { onTick(true); });
  }
  isPlaying = true;
}

void Tween::stopEnterFrame() {
  tick_.disconnect();
  isPlaying = false;
}

void Tween::onTick(bool fromTimer) {
  // Observers may drop this tween while it notifies them.
  auto self = weak_from_this().lock();
  nextFrame();
  if (fromTimer && rt::Application::exists()) {
    // Timer-driven motion is shown at once rather than at the next frame.
    auto& app = rt::Application::current();
    // A headless backend draws here just when drawEveryFrame asks for it.
    if (app.drawEveryFrame || !app.backend().headless()) {
      if (app.renderFrame()) app.backend().present(app.frame());
    }
  }
}

void Tween::emit(const char* type) {
  TweenEvent e(type, time_, pos_);
  dispatchEvent(e);
}

}  // namespace quorvia
