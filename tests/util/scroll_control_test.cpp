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
#include "util/ScrollControl.h"

using quorvia::GestureTypeManager;
using quorvia::ScrollControl;

namespace {

// A 640 x 400 frame at stage y 100 holding a 1000-high list that scrolls over
// y -600 .. 0 and starts at -300; a card of the list sits under stage y 400.
struct ListScene {
  GestureTypeManager gestureName = GestureTypeManager::None;
  rt::testing::Harness h;
  std::shared_ptr<rt::Sprite> frame, list, card;
  std::unique_ptr<ScrollControl> control;
  int prepared = 0;
  int cardTaps = 0;
  std::vector<rt::Connection> cs;

  explicit ListScene(double listHeight = 1000, double startY = -300) {
    frame = h.stage().add(rt::make<rt::Sprite>());
    frame->y = 100;
    quorvia::Convert::addButtonEffect(*frame, 640, 400);
    list = frame->add(rt::make<rt::Sprite>());
    list->graphics.beginFill(0xEEEEEE);
    list->graphics.drawRect(0, 0, 640, listHeight);
    list->y = startY;
    card = list->add(rt::make<rt::Sprite>());
    card->graphics.beginFill(0x3366CC);
    card->graphics.drawRect(0, 0, 640, 100);
    card->y = 300 - startY - 50;
    // Rows act on a tap only while no gesture is in progress.
    cs.push_back(card->on(rt::EventType::Tap, [this](rt::Event&) {
      if (gestureName == GestureTypeManager::None) ++cardTaps;
    }));
    rt::Rect range = listHeight > 400 ? rt::Rect{0, 400 - listHeight, 0, listHeight - 400}
                                      : rt::Rect{0, 0, 0, 0};
    control = std::make_unique<ScrollControl>(gestureName, *frame, *list, range, false, true,
                                              nullptr, [this] { ++prepared; });
  }

  // Press at stage (320, y0), one frame, then one move and one frame per delta.
  double drag(double y0, const std::vector<double>& deltas) {
    h.pressAt(320, y0);
    h.step();
    double y = y0;
    for (double d : deltas) {
      y += d;
      h.moveTo(320, y);
      h.step();
    }
    return y;
  }
};

std::vector<double> repeat(int n, double v) { return std::vector<double>(n, v); }

}  // namespace

TEST(ScrollControl, FlingFromTheRingOfSamples) {
  const double kCancelled = NAN;
  struct Case {
    const char* what;
    std::vector<double> deltas;  // pointer movement per frame of the drag
    double vSpeed;               // expected fling speed (NaN: no fling)
    double finalY;               // where the list comes to rest
    int scrollFrames;            // frames after the release that still read "scroll"
  };
  std::vector<double> turned = repeat(6, -10);
  for (int i = 0; i < 6; ++i) turned.push_back(10);
  std::vector<double> longDrag = repeat(8, 5);
  for (int i = 0; i < 16; ++i) longDrag.push_back(-4);
  const std::vector<Case> cases = {
      // 12 equal samples: the first only gives the direction, 11 count.
      {"steady flick up", repeat(12, -10), -110.0 / 12 * 2, -420 - 6.5 * 110.0 / 12 * 2, 13},
      {"three samples", {-25, -25, -25}, -50.0 / 12 * 2, -375 - 6.5 * 50.0 / 12 * 2, 13},
      {"flick down", repeat(5, 15), 60.0 / 12 * 2, -225 + 6.5 * 60.0 / 12 * 2, 13},
      // Both signs in the ring: the list stays where the finger left it.
      {"finger turned", turned, kCancelled, -300, 1},
      // One sample that moved: a coast at speed 0 that still blocks taps.
      {"single sample", {-30, 0, 0, 0}, 0, -330, 13},
      // Only the last 12 samples count: the early downward ones are overwritten.
      {"ring overwritten", longDrag, -44.0 / 12 * 2, -324 - 6.5 * 44.0 / 12 * 2, 13},
      // The coast stops at the range's edge and the name clears a frame later.
      {"edge reached", repeat(12, -20), -220.0 / 12 * 2, -600, 3},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    ListScene s;
    double y = s.drag(400, c.deltas);
    double sum = 0;
    for (double d : c.deltas) sum += d;
    EXPECT_DOUBLE_EQ(s.list->y, -300 + sum);  // the list followed the finger
    EXPECT_EQ(s.gestureName, GestureTypeManager::Scroll);
    EXPECT_EQ(s.prepared, 1);
    s.h.releaseAt(320, y);
    EXPECT_EQ(s.cardTaps, 0);
    double atRelease = s.list->y;

    s.h.step();  // the fling is computed; nothing moves yet
    EXPECT_EQ(s.list->y, atRelease);
    if (!std::isnan(c.vSpeed)) {
      EXPECT_NEAR(s.control->vSpeed, c.vSpeed, 1e-9);
    }
    int scrollFrames = 1;
    std::vector<double> steps;
    for (int i = 0; i < 20 && s.gestureName == GestureTypeManager::Scroll; ++i) {
      double before = s.list->y;
      s.h.step();
      if (s.gestureName == GestureTypeManager::Scroll) ++scrollFrames;
      steps.push_back(s.list->y - before);
    }
    EXPECT_EQ(s.gestureName, GestureTypeManager::None);
    EXPECT_EQ(scrollFrames, c.scrollFrames);
    EXPECT_NEAR(s.list->y, c.finalY, 1e-9);
    // A full coast steps by 12/12, 11/12 ... 1/12 of the fling speed.
    if (c.scrollFrames == 13 && c.vSpeed != 0) {
      for (int k = 0; k < 12; ++k) EXPECT_NEAR(steps[k], c.vSpeed * (12 - k) / 12, 1e-9);
    }
    // Afterwards the per-frame work is gone and a tap reaches the card again.
    s.h.step(3);
    EXPECT_NEAR(s.list->y, c.finalY, 1e-9);
    s.h.tap(*s.card);
    EXPECT_EQ(s.cardTaps, 1);
  }
}

TEST(ScrollControl, GestureNameLifeCycle) {
  ListScene s;
  s.gestureName = GestureTypeManager::Scroll;  // a press during a coast still starts a drag
  s.h.pressAt(320, 400);
  EXPECT_EQ(s.gestureName, GestureTypeManager::None);
  EXPECT_TRUE(s.control->isMove);
  s.h.step();
  s.h.moveTo(320, 385);  // 15 units: still a possible tap
  s.h.step();
  EXPECT_EQ(s.gestureName, GestureTypeManager::None);
  EXPECT_EQ(s.list->y, -315);  // but the list already follows
  s.h.moveTo(320, 379);        // 21 units
  EXPECT_EQ(s.gestureName, GestureTypeManager::Scroll);
  EXPECT_EQ(s.prepared, 1);
  s.h.moveTo(320, 300);
  s.h.moveTo(320, 250);
  EXPECT_EQ(s.prepared, 1);
  // Only vertical travel counts.
  ListScene sideways;
  sideways.h.pressAt(100, 400);
  sideways.h.step();
  sideways.h.moveTo(300, 405);
  sideways.h.step();
  EXPECT_EQ(sideways.gestureName, GestureTypeManager::None);
  sideways.h.releaseAt(300, 405);
  EXPECT_FALSE(sideways.control->isMove);
  sideways.h.step();
  EXPECT_EQ(sideways.gestureName, GestureTypeManager::None);
  // The frame after a plain release, the update stops: the list no longer follows.
  sideways.h.moveTo(300, 200);
  sideways.h.step();
  EXPECT_EQ(sideways.list->y, -295);

  // A press is not taken while another gesture holds the name.
  ListScene claimed;
  claimed.gestureName = GestureTypeManager::Move;
  claimed.h.pressAt(320, 400);
  EXPECT_FALSE(claimed.control->isMove);
  claimed.h.step();
  claimed.h.moveTo(320, 300);
  claimed.h.step();
  EXPECT_EQ(claimed.list->y, -300);
  EXPECT_EQ(claimed.gestureName, GestureTypeManager::Move);
}

TEST(ScrollControl, TapIsSuppressedAfterAScrollButNotAfterASmallDrag) {
  {
    ListScene s;
    s.h.drag(*s.card, 0, -100, 6);  // the card follows the finger, so the tap reaches it
    EXPECT_EQ(s.cardTaps, 0);
    EXPECT_EQ(s.gestureName, GestureTypeManager::Scroll);
    s.h.step(20);
    EXPECT_EQ(s.gestureName, GestureTypeManager::None);
  }
  {
    ListScene s;
    s.h.drag(*s.card, 0, 20, 2);  // 20 units or less is a tap
    EXPECT_EQ(s.cardTaps, 1);
    EXPECT_EQ(s.list->y, -280);
  }
  {
    // A press during the coast stops it where it is and starts a new drag.
    ListScene s;
    double y = s.drag(400, repeat(4, -30));
    s.h.releaseAt(320, y);
    s.h.step(3);
    ASSERT_EQ(s.gestureName, GestureTypeManager::Scroll);
    double coasting = s.list->y;
    s.h.pressAt(320, 300);
    EXPECT_EQ(s.gestureName, GestureTypeManager::None);
    s.h.step(3);
    EXPECT_EQ(s.list->y, coasting);
    s.h.releaseAt(320, 300);
    s.h.step();
    EXPECT_EQ(s.gestureName, GestureTypeManager::None);
  }
}

TEST(ScrollControl, AListShorterThanItsFrameStaysButStillCountsAsAScroll) {
  ListScene s(300, 0);
  s.h.drag(*s.card, 0, -60, 3);
  EXPECT_EQ(s.list->y, 0);
  EXPECT_EQ(s.gestureName, GestureTypeManager::Scroll);
  EXPECT_EQ(s.cardTaps, 0);
  s.h.step(20);
  EXPECT_EQ(s.list->y, 0);
  EXPECT_EQ(s.gestureName, GestureTypeManager::None);
}

TEST(ScrollControl, AKnobInsideTheListClaimsThePress) {
  ListScene s;
  auto knob = s.card->add(rt::make<rt::Sprite>());
  knob->graphics.beginFill(0xFF0000);
  knob->graphics.drawRect(0, 0, 60, 60);
  knob->x = 20;
  quorvia::MoveControl drag(s.gestureName, *s.card, *knob, rt::Rect{0, 0, 500, 0}, true, false);
  s.h.drag(*knob, 100, -25, 4);  // more than 20 units up, inside the card
  EXPECT_EQ(s.list->y, -300);
  EXPECT_EQ(knob->x, 120);
  s.h.step();
  EXPECT_EQ(s.gestureName, GestureTypeManager::None);
  EXPECT_EQ(s.list->y, -300);
}

TEST(ScrollControl, RangeReplacedAndTheFuncReportsOnlyTheMovingAxis) {
  ListScene s;
  std::vector<std::pair<double, double>> seen;
  s.control->func = [&](double rx, double ry) { seen.emplace_back(rx, ry); };
  s.control->scrollDisplayObjectRectangle = rt::Rect{0, -100, 0, 100};
  s.drag(400, {-100});
  EXPECT_EQ(s.list->y, -100);
  ASSERT_FALSE(seen.empty());
  EXPECT_TRUE(std::isnan(seen.back().first));
  EXPECT_EQ(seen.back().second, 0);
}
