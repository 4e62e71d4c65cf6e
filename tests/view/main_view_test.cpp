/*
 * Drives the main views on a test stage and checks what each sends and where its title, content
 * and clip stand while it switches in or out. The fixture records a view's protocol events in a
 * shared list, and the tests step the harness frame by frame and compare that list and the
 * positions with the tween lengths held in the activity. A view must be on the stage before its
 * effect is started and stepped.
 */
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "object/Activity.h"
#include "object/EventManager.h"
#include "runtime/testing/Harness.h"
#include "util/CoursewareController.h"
#include "util/DownLoadControl.h"
#include "util/Preferences.h"
#include "util/SignInController.h"
#include "view/mainPanel/viewPanel/lessonArrangementPanel/LessonArrangementPanel.h"
#include "view/mainPanel/viewPanel/lessonReviewPanel/LessonReviewPanel.h"
#include "view/mainPanel/viewPanel/loginPanel/LoginPanel.h"
#include "view/mainPanel/viewPanel/morePanel/MorePanel.h"
#include "view/mainPanel/viewPanel/resourceManagePanel/ResourceManagePanel.h"

using quorvia::GestureTypeManager;
using quorvia::ListOrder;
using quorvia::LoadState;
using quorvia::NetworkTypeManager;
using quorvia::PanelOrder;
using quorvia::ViewOrder;
using quorvia::ViewTypeManager;

using quorvia::Activity;
using quorvia::EventManager;
using quorvia::MainView;

namespace {

class MainViewTest : public ::testing::Test {
 protected:
  // The application state of the panels under test, and the input lock as a
  // control that has started a change holds it.
  quorvia::Activity activity;
  quorvia::InputLock::Token held;
  quorvia::Preferences preferences{activity};

  // Members are destroyed in reverse order, so the controllers go before the harness. Emptying the
  // stage here keeps it from holding views longer than the controllers they were built with.
  void TearDown() override { h.stage().removeChildren(); }
  // Records the protocol's events of a view, in order.
  void watch(MainView& v) {
    for (const char* type : {EventManager::MaskChange, EventManager::NavigatorTabbedChangeEnd,
                             EventManager::NavigatorTabbedChangeStart, EventManager::LoginEnd}) {
      conns.push_back(v.on(type, [this, type](rt::Event& e) {
        // Only events the view itself sent count; one that bubbles up from a child has another
        // target and is skipped.
        if (e.target == e.currentTarget) events.push_back(type);
      }));
    }
  }
  // Frames until the view's switch animation ends.
  int framesUntilEnd(int max = 60) {
    int n = 0;
    // Gives up after max frames, so an end event that never comes yields 60 and a failed
    // comparison instead of a hang. Returns 0 when the end is already the last event recorded.
    while (n < max && (events.empty() || events.back() != EventManager::NavigatorTabbedChangeEnd)) {
      h.step();
      ++n;
    }
    return n;
  }
  rt::testing::Harness h;
  quorvia::DownLoadControl downLoadControl{activity};
  quorvia::CoursewareController courseware{activity, downLoadControl};
  quorvia::SignInController signInController{activity, downLoadControl};
  std::vector<std::string> events;
  std::vector<rt::Connection> conns;
};

TEST_F(MainViewTest, EachViewSendsItsStartEventOnceWhenItFirstShows) {
  struct Case {
    std::shared_ptr<MainView> view;
    const char* event;
  };
  // The login view takes the full 1136 units of height; the others get 1025, which is 111 less.
  std::vector<Case> cases = {
      {rt::make<quorvia::LoginPanel>(activity, signInController, 640, 1136),
       EventManager::NavigatorTabbedChangeStart},
      {rt::make<quorvia::LessonArrangementPanel>(activity, 640, 1025), EventManager::LoginEnd},
      {rt::make<quorvia::LessonReviewPanel>(activity, 640, 1025), EventManager::LoginEnd},
      {rt::make<quorvia::ResourceManagePanel>(activity, courseware, 640, 1025),
       EventManager::NavigatorTabbedChangeStart},
      {rt::make<quorvia::MorePanel>(activity, preferences, 640, 1025),
       EventManager::NavigatorTabbedChangeStart},
  };
  for (auto& c : cases) {
    events.clear();
    watch(*c.view);
    EXPECT_TRUE(events.empty());
    h.stage().addChild(c.view);
    // Taking the view off and showing it again must add nothing: the comparison below allows
    // exactly one event for both showings.
    h.stage().removeChild(c.view.get());
    h.stage().addChild(c.view);
    EXPECT_EQ(events, std::vector<std::string>{c.event}) << c.view->name;
    h.stage().removeChild(c.view.get());
  }
}

TEST_F(MainViewTest, EnteringDropsTheTitleThenTheContent) {
  auto v = rt::make<quorvia::MorePanel>(activity, preferences, 640, 1025, true);
  h.stage().addChild(v);
  watch(*v);
  // Built out of sight above its clip.
  EXPECT_EQ(v->titlePanel->y, -92);
  EXPECT_EQ(v->contentPanel->y, -1025);
  EXPECT_EQ(v->clipY(), 0);
  v->startEffect(true);
  h.step(activity.fastTween);
  EXPECT_EQ(v->titlePanel->y, 0);
  EXPECT_EQ(v->contentPanel->y, -1025);
  EXPECT_TRUE(events.empty());
  h.step();  // the title's finish starts the content
  EXPECT_EQ(events, std::vector<std::string>{EventManager::MaskChange});
  h.step(activity.slowTween);
  // At rest the content starts at 92, the same distance the title was lifted by before it entered.
  EXPECT_EQ(v->contentPanel->y, 92);
  // The tween's last frame only puts the content in place; the end event follows one frame later.
  EXPECT_EQ(framesUntilEnd(), 1);
  EXPECT_EQ(events.size(), 2u);
}

TEST_F(MainViewTest, LeavingLiftsTheContentThenTheTitle) {
  auto v = rt::make<quorvia::LessonArrangementPanel>(activity, 640, 1025, false);
  h.stage().addChild(v);
  watch(*v);
  // Built in place but clipped away.
  EXPECT_EQ(v->titlePanel->y, 0);
  EXPECT_EQ(v->contentPanel->y, 92);
  EXPECT_EQ(v->clipY(), 1025);
  v->startEffect(false);
  // Sent inside startEffect, before any frame has run.
  EXPECT_EQ(events, std::vector<std::string>{EventManager::MaskChange});
  EXPECT_EQ(v->clipY(), 0);
  h.step(activity.slowTween);
  EXPECT_EQ(v->contentPanel->y, -1025);
  EXPECT_EQ(v->titlePanel->y, 0);
  // One frame for the content's finish to start the title, fastTween frames of movement, and one
  // more for the title's finish to send the end.
  EXPECT_EQ(framesUntilEnd(), activity.fastTween + 2);
  EXPECT_EQ(v->titlePanel->y, -v->titlePanel->height());
}

TEST_F(MainViewTest, TheClipRevealsFromTheBottomAndWipesFromTheTop) {
  auto v = rt::make<quorvia::LessonReviewPanel>(activity, 640, 1025, false);
  h.stage().addChild(v);
  v->startMaskEffect(true);
  // The clip's top at 1025, the view's full height, leaves nothing showing; at 0 all of it shows.
  EXPECT_EQ(v->clipY(), 1025);
  h.step(activity.slowTween / 2);
  double half = v->clipY();
  EXPECT_GT(half, 0);
  EXPECT_LT(half, 1025);
  // Together with the first half this runs past the tween's length, so the clip must stop at 0 and
  // not overshoot.
  h.step(activity.slowTween);
  EXPECT_EQ(v->clipY(), 0);
  // Only the clip moves in this effect; the content keeps its resting place.
  EXPECT_EQ(v->contentPanel->y, 92);
  v->startMaskEffect(false);
  EXPECT_EQ(v->clipY(), 0);
  h.step(activity.slowTween + 1);
  EXPECT_EQ(v->clipY(), 1025);
  // Clipped away: a touch on it reaches nothing inside.
  EXPECT_FALSE(v->contains(h.stage().hitTest(320, 500)));
}

}  // namespace
