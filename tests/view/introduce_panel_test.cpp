// The first-run introduction: swipes snap one slide at a time, the dots, and
// the start button.
#include <gtest/gtest.h>

#include <memory>

#include "object/Activity.h"
#include "object/EventManager.h"
#include "runtime/testing/Harness.h"
#include "util/DataBaseControl.h"
#include "util/Preferences.h"
#include "view/IntroducePanel.h"

using quorvia::GestureTypeManager;
using quorvia::ListOrder;
using quorvia::LoadState;
using quorvia::NetworkTypeManager;
using quorvia::PanelOrder;
using quorvia::ViewOrder;
using quorvia::ViewTypeManager;

using quorvia::Activity;
using quorvia::IntroducePanel;

namespace {

class Introduction : public ::testing::Test {
 protected:
  // The application state of the panels under test, and the input lock as a
  // control that has started a change holds it.
  quorvia::Activity activity;
  quorvia::InputLock::Token held;
  quorvia::Preferences preferences{activity};

  Introduction() {
    quorvia::DataBaseControl::resetInstance();
    panel = h.stage().add(rt::make<IntroducePanel>(activity, preferences, 640, 1136));
    ends = panel->on(quorvia::EventManager::IntroduceEnd, [this](rt::Event&) { ++endCount; });
    h.step();
  }
  ~Introduction() override {
    h.stage().removeChildren();
    quorvia::DataBaseControl::resetInstance();
  }
  // A horizontal swipe from the screen's middle; then the snap runs out.
  void swipe(double dx) {
    h.pressAt(320, 500);
    h.step();
    for (int i = 1; i <= 6; ++i) {
      h.moveTo(320 + dx * i / 6, 500);
      h.step();
    }
    h.releaseAt(320 + dx, 500);
    h.step(activity.fastTween + 3);
  }
  bool versionStored() {
    bool found = false;
    quorvia::DataBaseControl::getInstance().selectVersion(
        activity.version, [&found](const quorvia::SqlResult& r) { found = !r.data.empty(); });
    return found;
  }
  rt::testing::Harness h;
  std::shared_ptr<IntroducePanel> panel;
  rt::Connection ends;
  int endCount = 0;
};

}  // namespace

TEST_F(Introduction, ASwipeSnapsOneSlideWhateverItsLength) {
  struct Step {
    double dx;
    int page;
  };
  // Right at slide 1 and left at slide 4 snap back; a long swipe moves one slide.
  const Step steps[] = {{200, 0},  {-1200, 1}, {-4, 1},   {-100, 2}, {-300, 3},
                        {-300, 3}, {300, 2},   {1500, 1}, {6, 0}};
  for (const auto& s : steps) {
    SCOPED_TRACE(s.dx);
    swipe(s.dx);
    EXPECT_EQ(panel->pagePoint, s.page);
    EXPECT_EQ(panel->contentSprite->x, -640.0 * s.page);
    EXPECT_EQ(panel->selectedIcon(), s.page);
  }
}

TEST_F(Introduction, DotsFollowTheNearestSlideWhileDraggingAndASnapStopsOnAPress) {
  swipe(-300);
  ASSERT_EQ(panel->pagePoint, 1);
  h.pressAt(630, 500);
  h.step();
  h.moveTo(200, 500);  // -1070: slide 3 is nearest
  h.step();
  EXPECT_EQ(panel->selectedIcon(), 2);
  h.moveTo(400, 500);  // -870: slide 2 again
  h.step();
  EXPECT_EQ(panel->selectedIcon(), 1);
  h.releaseAt(400, 500);
  h.step();
  // Released: the snap goes to the next slide, which the dots show at once.
  EXPECT_EQ(panel->pagePoint, 2);
  EXPECT_EQ(panel->selectedIcon(), 2);
  h.step(2);
  const double during = panel->contentSprite->x;
  EXPECT_LT(during, -870);
  EXPECT_GT(during, -1280);
  // A press stops the snap where it stands; the next release decides from there.
  h.pressAt(320, 500);
  h.step(3);
  EXPECT_EQ(panel->contentSprite->x, during);
  h.releaseAt(320, 500);
  h.step(activity.fastTween + 3);
  EXPECT_EQ(panel->pagePoint, 2);
  EXPECT_EQ(panel->contentSprite->x, -1280);
}

TEST_F(Introduction, TheStartButtonStoresTheRecordOnceAndASwipeOverItIsNoTap) {
  for (int i = 0; i < 3; ++i) swipe(-300);
  ASSERT_EQ(panel->pagePoint, 3);
  // A swipe that begins on the button and comes back over it does not start.
  auto& button = *panel->startButton;
  const auto c = h.centre(button);
  h.pressAt(c.x, c.y);
  h.step();
  h.moveTo(c.x + 60, c.y);
  h.step();
  h.moveTo(c.x + 30, c.y);
  h.step();
  h.releaseAt(c.x + 30, c.y);
  EXPECT_EQ(endCount, 0);
  EXPECT_FALSE(panel->start);
  h.step(activity.fastTween + 3);
  EXPECT_EQ(panel->pagePoint, 2);  // it was a swipe back
  swipe(-300);
  ASSERT_EQ(panel->contentSprite->x, -3 * 640);

  h.tap(button);
  EXPECT_EQ(endCount, 1);
  EXPECT_TRUE(panel->start);
  EXPECT_TRUE(versionStored());
  h.step();
  EXPECT_EQ(panel->contentSprite->x, -3 * 640);  // the tap does not move the strip
  h.tap(button);
  EXPECT_EQ(endCount, 1);
}
