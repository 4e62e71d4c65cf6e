/*
 * Drives a MoveControl with simulated presses, moves and frames, and checks where the dragged knob
 * ends up and what the callbacks report. KnobScene builds the track, knob and control, and records
 * each callback in the order it arrives. Pointer events only change the drag's state; the knob is
 * placed and the end of a drag reported on a frame, so the tests step the harness between an event
 * and its effect. The gesture name is shared between scene and control, and shows which phase the
 * drag is in.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <string>
#include <vector>

#include "object/GestureTypeManager.h"
#include "runtime/display/Graphics.h"
#include "runtime/testing/Harness.h"
#include "util/Convert.h"
#include "util/MoveControl.h"

using quorvia::GestureTypeManager;
using quorvia::MoveControl;

namespace {

std::string gestureText(GestureTypeManager g) {
  switch (g) {
    case GestureTypeManager::None:
      return "none";
    case GestureTypeManager::Move:
      return "move";
    case GestureTypeManager::Scroll:
      return "scroll";
    case GestureTypeManager::Click:
      return "click";
    // Unset leaves the switch and gets the empty text, which no expected log entry contains.
    case GestureTypeManager::Unset:
      break;
  }
  return "";
}

struct KnobScene {
  // The control changes this very variable, and the log callbacks read it when they are called.
  // The callbacks also capture the scene's address, so a scene must stay where it was built.
  GestureTypeManager gestureName = GestureTypeManager::None;
  rt::testing::Harness h;
  std::shared_ptr<rt::Sprite> track, knob;
  std::vector<std::pair<double, double>> moves, closes;
  std::vector<std::string> log;
  // Declared last so that it is destroyed first, while the sprites, the harness and the gesture
  // name it works on still exist.
  std::unique_ptr<MoveControl> control;

  // A 400 x 100 track at (100, 100) whose knob (40 x 40) runs over x 0 .. 200.
  explicit KnobScene(rt::Rect range = {0, 0, 200, 0}, bool dirY = false) {
    track = h.stage().add(rt::make<rt::Sprite>());
    track->x = 100;
    track->y = 100;
    quorvia::Convert::addButtonEffect(*track, 400, 100);
    knob = track->add(rt::make<rt::Sprite>());
    knob->graphics.beginFill(0x000000);
    knob->graphics.drawRect(0, 0, 40, 40);
    control = std::make_unique<MoveControl>(
        gestureName, *track, *knob, range, true, dirY,
        [this](double rx, double ry) { moves.emplace_back(rx, ry); },
        [this](double rx, double ry) {
          closes.emplace_back(rx, ry);
          log.push_back("close " + gestureText(gestureName));
        },
        [this] { log.push_back("start " + gestureText(gestureName)); });
  }
};

}  // namespace

// The arguments are a position, the range's start and its length; the result is clamped to 0 .. 1.
// From -200 over 100, position -150 gives 50 / 100 = 0.5. With length 0 there is nothing to divide
// by, so a position before the start gives 0 and one at or past it gives 1.
TEST(MoveControl, PlacementRule) {
  struct Case {
    double t, s, d, ratio;
  };
  for (const Case& c : {Case{-5, 0, 200, 0}, Case{0, 0, 200, 0}, Case{50, 0, 200, 0.25},
                        Case{200, 0, 200, 1}, Case{250, 0, 200, 1}, Case{30, 40, 0, 0},
                        Case{40, 40, 0, 1}, Case{90, 40, 0, 1}, Case{-150, -200, 100, 0.5}}) {
    EXPECT_DOUBLE_EQ(MoveControl::placementRatio(c.t, c.s, c.d), c.ratio)
        << c.t << " in " << c.s << "+" << c.d;
  }
}

TEST(MoveControl, DragFollowsTheFingerInsideTheRangeAndReportsTheEnd) {
  KnobScene s;
  s.h.pressAt(120, 120);  // 20 units into the knob
  EXPECT_EQ(s.gestureName, GestureTypeManager::Move);
  EXPECT_EQ(s.log, std::vector<std::string>{"start none"});  // called before anything else
  // The offset is the knob's x minus the pointer's x inside the track: 0 - 20. Adding it to later
  // pointer positions keeps the knob from jumping to the finger.
  EXPECT_EQ(s.control->offsetX, -20);
  s.h.step();
  EXPECT_EQ(s.knob->x, 0);
  // Stage x 170 is 70 inside the track; less the offset of 20 the knob goes to 50, a quarter of
  // 200.
  s.h.moveTo(170, 160);
  s.h.step();
  EXPECT_EQ(s.knob->x, 50);
  EXPECT_EQ(s.knob->y, 0);  // the other axis stays
  EXPECT_DOUBLE_EQ(s.control->ratioX, 0.25);
  // NaN marks an axis the control does not move, which keeps it apart from a real ratio of 0.
  EXPECT_TRUE(std::isnan(s.control->ratioY));
  // Stage x 480 asks for knob position 360, which is clamped to 200. The pointer is still over the
  // track, which ends at 500, so it is the release that ends this drag.
  s.h.moveTo(480, 120);  // past the end
  s.h.step();
  EXPECT_EQ(s.knob->x, 200);
  EXPECT_EQ(s.moves.back().first, 1);
  EXPECT_TRUE(s.closes.empty());
  s.h.releaseAt(480, 120);
  EXPECT_EQ(s.gestureName, GestureTypeManager::Move);  // until the next frame
  s.h.step();
  EXPECT_EQ(s.gestureName, GestureTypeManager::None);
  ASSERT_EQ(s.closes.size(), 1u);
  EXPECT_EQ(s.closes[0].first, 1);
  // The name is cleared before the close callback runs, so an owner sees None there.
  EXPECT_EQ(s.log.back(), "close none");
  // No more per-frame work.
  s.h.moveTo(150, 120);
  s.h.step(3);
  EXPECT_EQ(s.closes.size(), 1u);
  EXPECT_EQ(s.knob->x, 200);
}

TEST(MoveControl, LeavingTheParentEndsTheDrag) {
  KnobScene s;
  s.h.pressAt(110, 110);
  s.h.step();
  s.h.moveTo(150, 110);
  s.h.step();
  s.h.moveTo(150, 300);  // off the track
  // Leaving drops isMove at once, but the name and the close callback wait for the next frame, as
  // with a release.
  EXPECT_FALSE(s.control->isMove);
  s.h.step();
  EXPECT_EQ(s.gestureName, GestureTypeManager::None);
  EXPECT_EQ(s.closes.size(), 1u);
  EXPECT_EQ(s.knob->x, 40);
}

TEST(MoveControl, APressAndReleaseBetweenFramesNeverPlacesTheNode) {
  KnobScene s;
  s.knob->x = 30;
  s.h.tapAt(140, 120);
  s.h.step();
  ASSERT_EQ(s.closes.size(), 1u);
  // No frame ran while the knob was held, so no ratio was ever computed and the initial NaN is
  // reported.
  EXPECT_TRUE(std::isnan(s.closes[0].first));
  EXPECT_EQ(s.knob->x, 30);
  // After a real drag, a quick tap reports that drag's ratios again.
  s.h.drag(*s.knob, 100, 0, 2);
  s.h.step();
  s.h.tap(*s.knob);
  s.h.step();
  ASSERT_EQ(s.closes.size(), 3u);
  // The drag took the knob from 30 to 130; the tap after it places nothing and so leaves that
  // ratio standing.
  EXPECT_DOUBLE_EQ(s.closes[2].first, 130.0 / 200);
}

TEST(MoveControl, ZeroWidthRangeAndRefreshIntoANewRange) {
  KnobScene s({50, 0, 0, 0});
  s.h.drag(*s.knob, -60, 0, 2);
  EXPECT_EQ(s.knob->x, 50);
  EXPECT_EQ(s.control->ratioX, 0);
  // The knob cannot move, but the ratio still flips: 50 + 80 lies past the start, where the
  // earlier 50 - 60 lay before it.
  s.h.drag(*s.knob, 80, 0, 2);
  EXPECT_EQ(s.knob->x, 50);
  EXPECT_EQ(s.control->ratioX, 1);

  // Owners clamp the node into a new range with its own position and no offset.
  KnobScene both({0, 0, 200, 40}, true);
  both.knob->x = 150;
  both.knob->y = 10;
  both.control->moveDisplayObjectRectangle = {0, 0, 100, 20};
  // The new range has to be set first, since refresh measures against it: x 150 is clamped to 100
  // for ratio 1, and y 10 of 20 gives 0.5.
  both.control->refresh({both.knob->x, both.knob->y}, {0, 0});
  EXPECT_EQ(both.knob->x, 100);
  EXPECT_EQ(both.knob->y, 10);
  EXPECT_EQ(both.moves.back(), std::make_pair(1.0, 0.5));
}
