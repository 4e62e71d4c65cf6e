/*
 * Checks how Tween moves a value over frames or seconds, which events it sends on the way, and the
 * curves of the easing functions. The tween tests build a Harness first, since its steps and clock
 * advances are what make a tween tick, then compare the node's property after each step with
 * values worked out by hand. Recorder collects the events where their order matters. The easing
 * tests need no harness: they call the functions directly with time, begin, change and duration.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <memory>
#include <string>
#include <vector>

#include "object/TweenEvent.h"
#include "runtime/app/Clock.h"
#include "runtime/display/Graphics.h"
#include "runtime/testing/Harness.h"
#include "util/Tween.h"
#include "util/easing/Elastic.h"
#include "util/easing/Strong.h"

using quorvia::Tween;
using quorvia::TweenEvent;

namespace {

// Stands for "no value": continueTo then keeps the duration, setFPS goes back to display frames,
// and the easing table skips its check.
const double kNaN = std::numeric_limits<double>::quiet_NaN();

// Records every event of a tween as "type@position".
struct Recorder {
  // types and positions grow together, so the same index in both describes one event. The
  // callbacks capture this, so a recorder must stay where it is while its connections are live.
  std::vector<std::string> types;
  std::vector<double> positions;
  std::vector<rt::Connection> connections;
  void watch(Tween& t) {
    for (const char* type :
         {TweenEvent::MOTION_START, TweenEvent::MOTION_STOP, TweenEvent::MOTION_FINISH,
          TweenEvent::MOTION_CHANGE, TweenEvent::MOTION_RESUME, TweenEvent::MOTION_LOOP}) {
      connections.push_back(t.on(type, [this](rt::Event& e) {
        // The cast holds because the subscriptions are limited to the motion types of TweenEvent.
        auto& te = static_cast<TweenEvent&>(e);
        types.push_back(te.type);
        positions.push_back(te.position);
      }));
    }
  }
  // The connections stay, so recording goes on with empty lists.
  void clear() {
    types.clear();
    positions.clear();
  }
};

}  // namespace

TEST(Tween, FourFrameLinearTweenShowsItsLastValueOnTheFourthFrameAndEndsOnTheFifth) {
  rt::testing::Harness h;
  auto node = h.stage().add(rt::make<rt::Sprite>());
  // A start away from 0 makes the constructor's write of the begin value visible.
  node->x = 7;
  auto tween = std::make_shared<Tween>(node, "x", nullptr, 0, 100, 4);
  // Already playing, and the begin value is on the node before the first frame.
  EXPECT_TRUE(tween->isPlaying);
  EXPECT_EQ(node->x, 0);
  Recorder r;
  r.watch(*tween);

  // With no easing given the motion is linear: 100 over 4 frames is 25 a frame.
  for (double expected : {25.0, 50.0, 75.0, 100.0}) {
    h.step();
    EXPECT_DOUBLE_EQ(node->x, expected);
  }
  // Observers attached after construction see only the per-tick changes so far.
  EXPECT_EQ(r.types, std::vector<std::string>(4, TweenEvent::MOTION_CHANGE));
  EXPECT_TRUE(tween->isPlaying);

  r.clear();
  node->x = 100;
  // The fourth tick reached time 4, which still counts as playing. The fifth would pass the
  // duration, so it ends the tween, sending stop before finish and no further change event.
  h.step();
  EXPECT_EQ(node->x, 100);
  EXPECT_EQ(r.types, (std::vector<std::string>{"motionStop", "motionFinish"}));
  EXPECT_FALSE(tween->isPlaying);

  // A stopped tween does nothing more.
  r.clear();
  h.step(3);
  EXPECT_TRUE(r.types.empty());
}

TEST(Tween, ConstructorWritesTheBeginValueThroughOutFuncBeforeItReturns) {
  rt::testing::Harness h;
  std::vector<double> written;
  auto node = h.stage().add(rt::make<rt::Sprite>());
  node->y = 3;
  auto tween = std::make_shared<Tween>(node, "y", nullptr, 10, 20, 2, false,
                                       [&](double v) { written.push_back(v); });
  EXPECT_FALSE(written.empty());
  // The last write is compared, not the number of writes, so the constructor may write the begin
  // value more than once.
  EXPECT_EQ(written.back(), 10);
  h.step(2);
  EXPECT_EQ(written.back(), 20);
  EXPECT_EQ(node->y, 3);  // outFunc takes the values instead of the node
}

TEST(Tween, PropertiesOfNodesAndPlainNumbers) {
  rt::testing::Harness h;
  struct Case {
    std::string prop;
    // A pointer to member lets the loop read the field that the property name should have reached,
    // so a name wired to the wrong field fails.
    double rt::Node::*field;
  };
  for (const Case& c : {Case{"x", &rt::Node::x}, Case{"y", &rt::Node::y},
                        Case{"alpha", &rt::Node::alpha}, Case{"scaleX", &rt::Node::scaleX},
                        Case{"scaleY", &rt::Node::scaleY}, Case{"rotation", &rt::Node::rotation}}) {
    auto node = h.stage().add(rt::make<rt::Sprite>());
    // With a duration of 1 a single step lands on the finish, and 0.5 has an exact binary form, so
    // plain equality works.
    auto tween = std::make_shared<Tween>(node, c.prop, nullptr, 0, 0.5, 1);
    h.step();
    EXPECT_EQ((*node).*(c.field), 0.5) << c.prop;
  }

  double value = 0;
  // The tween writes through a raw pointer here, so the number has to outlive its ticks.
  auto tween = std::make_shared<Tween>(&value, "value", quorvia::Strong::easeOut, 0, 100, 2);
  h.step();
  EXPECT_DOUBLE_EQ(value, quorvia::Strong::easeOut(1, 0, 100, 2));

  // A node that is gone is simply not written.
  auto gone = rt::make<rt::Sprite>();
  auto orphan = std::make_shared<Tween>(gone, "x", nullptr, 0, 10, 2);
  // This sprite was never put on the stage, so the test gives up its own reference here. Two steps
  // cover the duration and the third ends the tween, even with nothing to write to.
  gone.reset();
  h.step(3);
  EXPECT_FALSE(orphan->isPlaying);
}

TEST(Tween, SecondsModeFinishesOnTheExactFinishValueAfterALongPause) {
  rt::testing::Harness h;
  auto node = h.stage().add(rt::make<rt::Sprite>());
  auto tween = std::make_shared<Tween>(node, "alpha", nullptr, 0.2, 0.9, 2, true);
  Recorder r;
  r.watch(*tween);
  h.step();
  h.advance(1000);
  h.step();
  // One frame lasts 1000/24 ms, so about 1041.7 of 2000 ms have passed and alpha is near 0.2 + 0.7
  // * 0.521 = 0.565. The tolerance of 0.01 is worth about 29 ms, less than one frame, so a
  // miscounted frame would fail.
  EXPECT_NEAR(node->alpha, 0.2 + 0.7 * (1000 + 1000.0 / 24) / 2000, 0.01);
  h.advance(100000);  // the application was away
  h.step();
  EXPECT_DOUBLE_EQ(node->alpha, 0.9);
  // The time is held at the duration, although more than 100 seconds have gone by.
  EXPECT_EQ(tween->time(), 2);
  EXPECT_FALSE(tween->isPlaying);
  // The two last events are enough to check, since the change events before them depend on the
  // number of ticks.
  ASSERT_GE(r.types.size(), 2u);
  EXPECT_EQ(r.types[r.types.size() - 2], "motionStop");
  EXPECT_EQ(r.types.back(), "motionFinish");
}

TEST(Tween, StopThenResumeInSecondsModeDoesNotCountTheStoppedTime) {
  rt::testing::Harness h;
  auto node = h.stage().add(rt::make<rt::Sprite>());
  auto tween = std::make_shared<Tween>(node, "x", nullptr, 0, 400, 4, true);
  h.advance(1000);
  h.step();
  double kept = node->x;
  // 400 over 4 seconds is 100 a second, and the tolerance of 0.5 allows 5 ms.
  EXPECT_NEAR(kept, 100, 0.5);
  tween->stop();
  Recorder r;
  r.watch(*tween);
  h.advance(30000);
  h.step(2);
  EXPECT_EQ(node->x, kept);
  tween->resume();
  EXPECT_EQ(r.types, std::vector<std::string>{"motionResume"});
  h.step();
  // The first frame after resuming shows the kept value. Had the 30 stopped seconds counted, the
  // tween would already be past its 4 seconds.
  EXPECT_NEAR(node->x, kept, 0.5);
  EXPECT_TRUE(tween->isPlaying);
  h.advance(1000);
  h.step();
  // One second adds 100, and the frame between the two checks adds 100/24, about 4.2.
  EXPECT_NEAR(node->x, kept + 100 + 400.0 / 4 / 24, 0.5);
}

TEST(Tween, DurationsOfZeroOrLessRunForeverAtTheBeginValue) {
  rt::testing::Harness h;
  for (double d : {0.0, -3.0}) {
    auto node = h.stage().add(rt::make<rt::Sprite>());
    auto tween = std::make_shared<Tween>(node, "x", nullptr, 5, 50, d);
    Recorder r;
    r.watch(*tween);
    // A duration of 0 or -3 turns into infinity, so the elapsed share stays 0 and even 100 ticks
    // leave the value at exactly 5.
    h.step(100);
    EXPECT_TRUE(tween->isPlaying) << d;
    EXPECT_EQ(node->x, 5) << d;
    EXPECT_TRUE(std::isinf(tween->duration()));
    for (auto& t : r.types) EXPECT_EQ(t, "motionChange");
  }
}

TEST(Tween, PrevFrameRewindForwardAndTimeBelowZero) {
  rt::testing::Harness h;
  auto node = h.stage().add(rt::make<rt::Sprite>());
  auto tween = std::make_shared<Tween>(node, "x", nullptr, 10, 90, 8);
  // Stopped first, so that the time moves through the direct calls below and not through frames.
  tween->stop();
  Recorder r;
  r.watch(*tween);
  // Stepping back at time 0 leaves the time alone but still writes the value, which this -1 brings
  // to light.
  node->x = -1;
  tween->prevFrame();  // at time 0
  EXPECT_EQ(tween->time(), 0);
  EXPECT_EQ(node->x, 10);
  EXPECT_EQ(r.types, std::vector<std::string>{"motionChange"});

  // The range is 80 over 8 frames, so time 4 gives 10 + 40 = 50, and one step back to time 3 gives
  // 40.
  tween->rewind(4);
  EXPECT_EQ(node->x, 50);
  tween->prevFrame();
  EXPECT_EQ(node->x, 40);
  EXPECT_EQ(tween->prevTime, 4);
  EXPECT_EQ(tween->prevPos, 50);
  EXPECT_FALSE(tween->isPlaying);  // rewinding and stepping back do not start it

  // Fast-forward writes the finish value; a playing tween ends on its next tick.
  tween->start();
  // The finish value is written at once, but the end events wait for a tick, so the tween still
  // counts as playing.
  tween->fforward();
  EXPECT_EQ(node->x, 90);
  EXPECT_TRUE(tween->isPlaying);
  r.clear();
  h.step();
  EXPECT_EQ(r.types, (std::vector<std::string>{"motionStop", "motionFinish"}));
}

TEST(Tween, ContinueToAndYoyoStartFromTheCurrentValue) {
  rt::testing::Harness h;
  auto node = h.stage().add(rt::make<rt::Sprite>());
  auto tween = std::make_shared<Tween>(node, "x", nullptr, 0, 100, 4);
  h.step(2);
  ASSERT_EQ(node->x, 50);
  Recorder r;
  r.watch(*tween);
  // From 50 down to 0 in the kept 4 frames is 12.5 a frame. The target changes, and the new begin
  // is the value reached so far.
  tween->continueTo(0, kNaN);  // keeps the four frames
  EXPECT_EQ(r.types.back(), "motionStart");
  EXPECT_EQ(tween->begin, 50);
  EXPECT_EQ(tween->duration(), 4);
  for (double expected : {37.5, 25.0, 12.5, 0.0}) {
    h.step();
    EXPECT_DOUBLE_EQ(node->x, expected);
  }

  // The last move reached 0 without an ending tick. Going on from there, 60 over 2 frames gives 30
  // and then 60.
  tween->continueTo(60, 2);
  EXPECT_EQ(tween->duration(), 2);
  h.step();
  EXPECT_EQ(node->x, 30);
  h.step();
  EXPECT_EQ(node->x, 60);

  // yoyo: back to the old begin, taking as long as it has run (here 3 frames).
  auto back = std::make_shared<Tween>(node, "x", nullptr, 0, 120, 4);
  // 120 over 4 frames is 30 a frame, so three steps reach 90, and the way back takes three frames
  // of 30.
  h.step(3);
  ASSERT_EQ(node->x, 90);
  back->yoyo();
  EXPECT_EQ(back->duration(), 3);
  EXPECT_EQ(back->finish(), 0);
  for (double expected : {60.0, 30.0, 0.0}) {
    h.step();
    EXPECT_DOUBLE_EQ(node->x, expected);
  }
  // The way back also needs one tick past its duration before it stops.
  h.step();
  EXPECT_FALSE(back->isPlaying);
}

TEST(Tween, LoopingRestartsInsteadOfFinishing) {
  rt::testing::Harness h;
  auto node = h.stage().add(rt::make<rt::Sprite>());
  auto tween = std::make_shared<Tween>(node, "x", nullptr, 0, 100, 2);
  tween->looping = true;
  Recorder r;
  r.watch(*tween);
  std::vector<double> xs;
  for (int i = 0; i < 6; ++i) {
    h.step();
    xs.push_back(node->x);
  }
  // The tick that would have ended the tween starts the next round and already shows its first
  // frame, so 0 does not appear. Ticks 3 and 5 loop, which makes two loop events in six steps.
  EXPECT_EQ(xs, (std::vector<double>{50, 100, 50, 100, 50, 100}));
  EXPECT_EQ(std::count(r.types.begin(), r.types.end(), "motionLoop"), 2);
  EXPECT_EQ(std::count(r.types.begin(), r.types.end(), "motionFinish"), 0);
  EXPECT_TRUE(tween->isPlaying);
}

TEST(Tween, WithARateSetItTicksFromATimerAndNotFromFrames) {
  rt::testing::Harness h;
  auto node = h.stage().add(rt::make<rt::Sprite>());
  auto tween = std::make_shared<Tween>(node, "x", nullptr, 0, 100, 10);
  Recorder r;
  r.watch(*tween);
  // Changing the rate of a playing tween sends no events and keeps it playing.
  tween->setFPS(50);  // every 20 ms
  EXPECT_TRUE(r.types.empty());
  EXPECT_TRUE(tween->isPlaying);
  // 100 ms hold five ticks of 20 ms, and five of ten frames give 50 without a display frame being
  // stepped.
  h.advance(100);
  EXPECT_DOUBLE_EQ(node->x, 50);
  // Back to display frames.
  tween->setFPS(kNaN);
  // On display frames again, passing time alone moves nothing; the next step does.
  h.advance(100);
  EXPECT_DOUBLE_EQ(node->x, 50);
  h.step();
  EXPECT_DOUBLE_EQ(node->x, 60);
  // A stopped tween stays stopped when its rate changes.
  tween->stop();
  tween->setFPS(100);
  EXPECT_FALSE(tween->isPlaying);
  h.advance(100);
  EXPECT_DOUBLE_EQ(node->x, 60);
}

TEST(Tween, TheLaterTweenWritesLastAndAnObserverMayReplaceTheTweenItHears) {
  rt::testing::Harness h;
  auto node = h.stage().add(rt::make<rt::Sprite>());
  auto first = std::make_shared<Tween>(node, "x", nullptr, 0, 100, 4);
  auto second = std::make_shared<Tween>(node, "x", nullptr, 200, 300, 4);
  h.step();
  // Both tweens write x in this frame: 25 from the first, then 225 from the second, which
  // subscribed later.
  EXPECT_EQ(node->x, 225);
  // Starting again also sets the time back to 0, so the next step writes 25, this time after the
  // other tween.
  first->start();  // now the latest subscriber
  h.step();
  EXPECT_EQ(node->x, 25);

  // The usual chain: on the end of one tween, the holder's field gets the next.
  std::shared_ptr<Tween> held = std::make_shared<Tween>(node, "y", nullptr, 0, 10, 1);
  int finished = 0;
  std::vector<rt::Connection> cs;
  // The callback replaces the tween that is sending the event and drops the connection it runs
  // from, so both have to survive until the call returns.
  cs.push_back(held->on(TweenEvent::MOTION_FINISH, [&](rt::Event&) {
    ++finished;
    held = std::make_shared<Tween>(node, "y", nullptr, 10, 20, 2);
    cs.clear();
  }));
  // The first step shows 10, the second ends the tween and creates its successor, which needs two
  // more steps to reach 20.
  h.step(2);
  EXPECT_EQ(finished, 1);
  h.step(2);
  EXPECT_EQ(node->y, 20);
}

TEST(TweenEvent, CloneKeepsEverything) {
  TweenEvent e(TweenEvent::MOTION_CHANGE, 3, 42, true, true);
  TweenEvent c = e.clone();
  EXPECT_EQ(c.type, "motionChange");
  EXPECT_EQ(c.time, 3);
  EXPECT_EQ(c.position, 42);
  EXPECT_TRUE(c.bubbles);
  EXPECT_TRUE(c.cancelable);
  // An event built without the flags does not bubble.
  EXPECT_FALSE(TweenEvent(TweenEvent::MOTION_STOP, 0, 0).bubbles);
}

TEST(Easing, ElasticEaseOutSwingsAroundTheFinish) {
  const double b = 10, c = 200, d = 4;
  auto f = [&](double u) { return quorvia::Elastic::easeOut(u * d, b, c, d); };
  EXPECT_EQ(f(0), b);
  EXPECT_EQ(f(1), b + c);
  // With the default period of 0.3 of the duration, the sine is shifted by a quarter period,
  // 0.075, and is zero there. At 0.15 it peaks at 1 while the decay is 2^-1.5, about 0.354; at 0.3
  // it is -1 with a decay of 2^-3 = 0.125.
  EXPECT_NEAR(f(0.075), b + c, 1e-9);                 // reaches the finish
  EXPECT_NEAR((f(0.15) - b - c) / c, 0.35355, 1e-4);  // overshoots by about 35 %
  EXPECT_NEAR((f(0.3) - b - c) / c, -0.125, 1e-9);    // swings back by 12.5 %
  // At 0.45 the decay is 2^-4.5, about 0.044, and it shrinks from there, so the swing stays below
  // 5 % of the change.
  for (double u = 0.45; u <= 1; u += 0.01) EXPECT_LT(std::fabs(f(u) - b - c), 0.05 * c) << u;
  // Towards smaller values the swing goes past the finish on the smaller side.
  EXPECT_LT(quorvia::Elastic::easeOut(0.15 * d, 100, -50, d), 50);
  // Given amplitude and period are used.
  EXPECT_NEAR(
      quorvia::Elastic::easeOut(0.5, 0, 1, 1, 2, 0.5),
      2 * std::pow(2, -5) * std::sin((0.5 - 0.5 / (2 * M_PI) * std::asin(0.5)) * 2 * M_PI / 0.5) +
          1,
      1e-12);
}

TEST(Easing, EndpointsAndMidpointsOfEveryFunction) {
  struct Case {
    const char* name;
    Tween::EasingFunction f;
    double quarter, half;  // value at d/4 and d/2 for b 0, c 1
  };
  // 0.5^5 is 0.03125. It is the ease-in value at half time; the in-out form squeezes that curve
  // into its first half at half height, hence e5 / 2 at a quarter.
  const double e5 = std::pow(0.5, 5);
  const std::vector<Case> cases = {
      {"linear", &Tween::linear, 0.25, 0.5},
      {"Strong.easeIn", quorvia::Strong::easeIn, std::pow(0.25, 5), e5},
      {"Strong.easeOut", quorvia::Strong::easeOut, 1 - std::pow(0.75, 5), 1 - e5},
      {"Strong.easeInOut", quorvia::Strong::easeInOut, e5 / 2, 0.5},
      {"Elastic.easeIn", quorvia::Elastic::easeIn, kNaN, kNaN},
      {"Elastic.easeOut", quorvia::Elastic::easeOut, kNaN, kNaN},
      {"Elastic.easeInOut", quorvia::Elastic::easeInOut, kNaN, kNaN},
  };
  for (const auto& c : cases) {
    EXPECT_NEAR(c.f(0, 3, 5, 8), 3, 1e-9) << c.name;
    // The third argument is the change and not the finish, so begin 3 and change 5 end at 8.
    EXPECT_NEAR(c.f(8, 3, 5, 8), 8, 1e-9) << c.name;
    if (!std::isnan(c.quarter)) {
      EXPECT_NEAR(c.f(2, 0, 1, 8), c.quarter, 1e-12) << c.name;
      EXPECT_NEAR(c.f(4, 0, 1, 8), c.half, 1e-12) << c.name;
    }
  }
  // The in-out forms are point-symmetric about the middle.
  EXPECT_NEAR(quorvia::Strong::easeInOut(6, 0, 1, 8), 1 - e5 / 2, 1e-12);
  EXPECT_NEAR(quorvia::Elastic::easeInOut(4, 0, 1, 8), 0.5, 1e-12);
  // Times 3 and 5 lie equally far from the middle at 4, so their values add up to the full change
  // of 1.
  EXPECT_NEAR(quorvia::Elastic::easeInOut(3, 0, 1, 8) + quorvia::Elastic::easeInOut(5, 0, 1, 8), 1,
              1e-12);
  // Ease-in is ease-out run backwards: time 6 of 8 mirrors time 2.
  EXPECT_NEAR(quorvia::Elastic::easeIn(6, 0, 1, 8), 1 - quorvia::Elastic::easeOut(2, 0, 1, 8),
              1e-12);
}
