#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <string>
#include <thread>
#include <vector>

#include "object/EventManager.h"
#include "object/SendEvent.h"
#include "signin_fixture.h"
#include "util/SignInController.h"
#include "util/Tween.h"
#include "view/ExitPanel.h"
#include "view/RegisterViewPanel.h"
#include "view/mainPanel/viewPanel/MainView.h"
#include "view/mainPanel/viewPanel/lessonArrangementPanel/LessonArrangementPanel.h"
#include "view/mainPanel/viewPanel/lessonReviewPanel/LessonReviewPanel.h"

namespace quorvia::testing {
namespace {

// The main panel without a service: a sign-in is stood in for by what its
// success does (isLogined, viewOrder 0, "loginStart" from the form).
class MainPanelSwitch : public SignInApp {
 protected:
  void SetUp() override {
    start("http://127.0.0.1:9");
    for (const char* type : {EventManager::NavigatorTabbedChangeStart, EventManager::LoginOut}) {
      conns.push_back(mainPanel().on(type, [this, type](rt::Event&) { seen.push_back(type); }));
      conns.push_back(
          mainPanel().viewPanel->on(type, [this, type](rt::Event&) { seen.push_back(type); }));
    }
  }
  void signedIn() {
    held = activity().nowBusy.take();
    activity().isLogined = true;
    activity().viewOrder = ViewOrder::LessonArrangement;
    SendEvent e(EventManager::LoginStart, true);
    form().dispatchEvent(e);
  }
  NavigatorPanel& nav() { return *mainPanel().navigatorPanel; }
  ViewPanel& views() { return *mainPanel().viewPanel; }
  int depth(int order) { return views().getChildIndex(views().viewOf(order)); }
  // Frames until the lock is free, after the first lesson views, whose
  // pictures are decoded on a worker, are built.
  int framesUntilFree(int max = 200) {
    EXPECT_TRUE(h->waitUntil([this] { return !views().buildingLessonViews(); }, 0, 30000));
    int n = 0;
    while (activity().nowBusy && n < max) {
      h->step();
      ++n;
    }
    return n;
  }
  double indicatorX() { return nav().tabbedBackground->x; }
  double target(int tab) { return nav().tabs[tab]->x - nav().margin; }

  std::vector<std::string> seen;
  std::vector<rt::Connection> conns;
};

TEST_F(MainPanelSwitch, StartUpRunsTheFirstSwitchOnOneStartEventAndShowsTheColourStrip) {
  // Restart to watch the start-up from the beginning.
  stop();
  rt::testing::HarnessOptions o;
  o.documentsDirectory = documents;
  h = std::make_unique<rt::testing::Harness>(o);
  state_ = std::make_unique<Activity>();
  DataBaseControl::getInstance().replaceVersion(activity().version);
  root = rt::make<QuorviaForAndroid>(activity());
  // Adding it builds the main panel, whose login view at once reports the
  // only start event of this first switch, which then runs.
  h->stage().addChild(root);
  EXPECT_TRUE(activity().nowBusy);
  EXPECT_EQ(activity().lastViewOrder, ViewOrder::None);
  // The Back key does nothing while the login view drops in.
  EXPECT_FALSE(h->back());
  EXPECT_EQ(root->exitPanel->showState, 0);
  // One title drop and one content drop: fastTween + slowTween frames, each
  // tween's finish one frame after it lands.
  int frames = framesUntilFree();
  EXPECT_EQ(frames, activity().fastTween + activity().slowTween + 2);
  EXPECT_EQ(activity().lastViewOrder, ViewOrder::Login);
  EXPECT_EQ(login().contentPanel->y, 92);
  // Nothing is selected, the tab bar is below the screen, the strip shows.
  for (auto& tab : nav().tabs) EXPECT_EQ(tab->showState, 0);
  EXPECT_EQ(nav().y, 1136);
  EXPECT_FALSE(activity().showNavigator);
  auto strip = h->pixel(320, 1133);
  auto above = h->pixel(320, 1120);
  EXPECT_NE(strip, above);
}

TEST_F(MainPanelSwitch, ForwardPutsTheNewViewOnTopAndBackwardTheOldOne) {
  signedIn();
  ASSERT_TRUE(h->waitUntil([this] { return !views().buildingLessonViews(); }, 0, 30000));
  EXPECT_GT(depth(0), depth(-1));
  framesUntilFree();
  EXPECT_EQ(activity().lastViewOrder, ViewOrder::LessonArrangement);
  // The login view was wiped away from the top down.
  EXPECT_EQ(login().clipY(), login().showHeight);

  // Forward to the courseware manager: the new view on top, dropping in.
  h->tap(*nav().tabs[2]);
  EXPECT_TRUE(activity().nowBusy);
  EXPECT_GT(depth(2), depth(0));
  // A tab tapped during the switch is ignored.
  h->step(3);
  h->tap(*nav().tabs[3]);
  EXPECT_EQ(activity().viewOrder, ViewOrder::ResourceManage);
  framesUntilFree();
  EXPECT_EQ(activity().lastViewOrder, ViewOrder::ResourceManage);
  EXPECT_EQ(views().morePanel, nullptr);
  EXPECT_EQ(activity().viewName, ViewTypeManager::ResourceManage);

  // Back to the upcoming lessons: the old view stays on top while it rises away.
  h->tap(*nav().tabs[0]);
  EXPECT_GT(depth(2), depth(0));
  framesUntilFree();
  EXPECT_EQ(activity().lastViewOrder, ViewOrder::LessonArrangement);
  EXPECT_EQ(activity().viewName, ViewTypeManager::LessonArrangement);
  EXPECT_EQ(views().viewOf(0)->clipY(), 0);

  // The current tab does nothing and leaves the lock clear.
  h->tap(*nav().tabs[0]);
  EXPECT_FALSE(activity().nowBusy);
  EXPECT_EQ(activity().viewOrder, ViewOrder::LessonArrangement);
  h->step(30);
  EXPECT_FALSE(activity().nowBusy);
}

// The first lesson views of a run are built a part a frame, so that no frame
// of the sign-in stalls, while the spinner turns and the lock holds; they go
// on screen whole.
TEST_F(MainPanelSwitch, TheFirstLessonViewsAreBuiltAPartAFrameUnderTheTurningSpinner) {
  const int64_t now = h->app().clock().localTime().toEpochMs();
  for (int i = 1; i <= 5; ++i) {
    for (int sign : {1, -1}) {
      auto lesson = Lesson::create();
      lesson->id = sign * i;
      lesson->dateDate = rt::LocalDateTime::fromEpochMs(now + sign * i * 86'400'000LL);
      lesson->course->courseTitle = "English";
      lesson->course->classTitle = "Unit " + std::to_string(i) + " Reading";
      lesson->state = 1;
      (sign > 0 ? activity().arrangementLessons : activity().reviewLessons).push_back(lesson);
    }
  }
  // As the form leaves it while it signs in.
  form().loading->changeVisible(true);
  signedIn();
  auto cards = [this](int order) -> size_t {
    if (order == 0) {
      auto& list = views().lessonArrangementPanel;
      return list ? list->content->lessonCardPanels.size() : 0;
    }
    size_t n = 0;
    if (auto& list = views().lessonReviewPanel) {
      for (const auto& group : list->content->monthlyGatherPanels)
        n += group->lessonCardPanels.size();
    }
    return n;
  };
  // What of the views exists: the upcoming view, all its cards, the review
  // view, all its cards, both on the display.
  auto built = [&] {
    return int(views().lessonArrangementPanel != nullptr) + int(cards(0) == 5) +
           int(views().lessonReviewPanel != nullptr) + int(cards(1) == 5) +
           int(views().viewOf(1) && views().viewOf(1)->parent() != nullptr);
  };
  EXPECT_EQ(built(), 0);
  int turns = 0, frames = 0;
  for (int was = 0; built() < 5 && frames < 5000; ++frames) {
    EXPECT_TRUE(activity().nowBusy);
    EXPECT_TRUE(spinning());
    const int count = form().loading->count;
    h->step();
    std::this_thread::sleep_for(std::chrono::microseconds(500));
    turns += form().loading->count != count;
    EXPECT_LE(built() - was, 1) << "two parts in one frame";
    was = built();
  }
  ASSERT_EQ(built(), 5);
  EXPECT_GT(turns, 0);
  // On the display both lists are whole; the entrance then ends the spinner and the lock.
  EXPECT_EQ(cards(0), 5u);
  EXPECT_EQ(cards(1), 5u);
  framesUntilFree();
  EXPECT_FALSE(activity().nowBusy);
  EXPECT_FALSE(spinning());
  EXPECT_EQ(activity().lastViewOrder, ViewOrder::LessonArrangement);
  EXPECT_EQ(views().viewOf(0)->clipY(), 0);
}

TEST_F(MainPanelSwitch, SignOutRevealsTheLoginViewHidesTheTabBarAndAnnouncesLoginOut) {
  signedIn();
  framesUntilFree();
  EXPECT_EQ(nav().y, mainPanel().viewPanelHeight());
  seen.clear();
  h->tap(*h->find("logoutButton"));
  EXPECT_FALSE(activity().isLogined);
  framesUntilFree();
  EXPECT_EQ(std::count(seen.begin(), seen.end(), EventManager::LoginOut), 1);
  EXPECT_EQ(activity().lastViewOrder, ViewOrder::Login);
  EXPECT_EQ(activity().viewName, ViewTypeManager::Login);
  EXPECT_EQ(login().clipY(), 0);
  EXPECT_EQ(nav().y, 1136);
  EXPECT_FALSE(activity().showNavigator);
  // Backward: the old view stays on top, risen out of sight above its clip.
  EXPECT_GT(depth(0), depth(-1));
  auto* old = views().viewOf(0);
  EXPECT_EQ(old->contentPanel->y, -old->showHeight);
  EXPECT_EQ(old->titlePanel->y, -old->titlePanel->height());
}

TEST_F(MainPanelSwitch, TheIndicatorSwingsFromWhereItStandsOverFourSeconds) {
  EXPECT_EQ(indicatorX(), -nav().tabbedBackground->width());
  signedIn();
  framesUntilFree();
  // Elastic: past the tab early on, settled on it after fastTween seconds.
  double far = indicatorX();
  for (int i = 0; i < 24; ++i) {
    h->step();
    far = std::max(far, indicatorX());
  }
  EXPECT_GT(far, target(0) + 5);
  h->step(24 * activity().fastTween);
  EXPECT_DOUBLE_EQ(indicatorX(), target(0));

  // A new tab in the middle of a swing: the next one starts where it stands.
  h->tap(*nav().tabs[3]);
  framesUntilFree();
  h->step(6);
  double mid = indicatorX();
  EXPECT_NE(mid, target(3));
  h->tap(*nav().tabs[1]);
  framesUntilFree();
  h->step(24 * activity().fastTween + 2);
  EXPECT_DOUBLE_EQ(indicatorX(), target(1));

  // After sign-out it stays; the next sign-in swings from there to tab 0.
  h->tap(*nav().tabs[0]);
  framesUntilFree();
  h->step(24 * activity().fastTween + 2);
  h->tap(*h->find("logoutButton"));
  framesUntilFree();
  EXPECT_DOUBLE_EQ(indicatorX(), target(0));
  h->tap(*nav().tabs[2]);  // hidden, and no switch runs from the login view
  EXPECT_EQ(activity().viewOrder, ViewOrder::Login);
  signedIn();
  framesUntilFree();
  EXPECT_DOUBLE_EQ(nav().tabbedBackgroundTween->begin, target(0));
}

TEST_F(MainPanelSwitch, TheRegisterButtonSlidesInTheRegistrationButNotAtTheEndOfAGesture) {
  activity().gestureName = GestureTypeManager::Scroll;
  h->tap(*form().registerButton);
  EXPECT_EQ(root->registerViewPanel, nullptr);
  EXPECT_FALSE(activity().nowBusy);
  activity().gestureName = GestureTypeManager::None;
  // Pressed look while the finger is down, the normal one when it leaves.
  h->press(*form().registerButton);
  EXPECT_EQ(form().registerButton->grids[1]->alpha, 1);
  h->moveTo(1, 1);
  h->releaseAt(1, 1);
  EXPECT_EQ(form().registerButton->grids[1]->alpha, 0);
  EXPECT_EQ(root->registerViewPanel, nullptr);
  h->tap(*form().registerButton);
  ASSERT_NE(root->registerViewPanel, nullptr);
  EXPECT_EQ(activity().panelOrder, PanelOrder::RegisterView);
  framesUntilFree();
  EXPECT_EQ(root->registerViewPanel->x, 0);
  EXPECT_EQ(activity().viewName, ViewTypeManager::RegisterView);
}

TEST(LoginLogo, FitsIsScaledToTheSpaceOrIsLeftOut) {
  struct Case {
    int width, height;
    bool shown;
    bool natural;
  } cases[] = {{640, 1136, true, true}, {480, 800, true, false}, {480, 560, false, false}};
  for (const auto& c : cases) {
    SCOPED_TRACE(std::to_string(c.width) + "x" + std::to_string(c.height));
    rt::testing::HarnessOptions o;
    o.width = c.width;
    o.height = c.height;
    rt::testing::Harness h(o);
    Activity activity;
    DownLoadControl downLoadControl(activity);
    SignInController signIn(activity, downLoadControl);
    auto view = rt::make<LoginPanel>(activity, signIn, c.width, c.height);
    auto& form = *view->content;
    auto& logo = *form.logo;
    EXPECT_EQ(logo.visible, c.shown);
    const double linkBottom = form.probationTextField->y + form.probationTextField->height();
    if (c.shown) {
      EXPECT_EQ(logo.scaleX == 1.0, c.natural);
      EXPECT_GE(logo.y, linkBottom + 40);
      EXPECT_LE(logo.y + logo.height(), form.showHeight + 0.5);
      EXPECT_NEAR(logo.x + logo.width() / 2, c.width / 2.0, 1);
    }
    // Nothing overlaps: the buttons side by side inside the screen, the link below them.
    EXPECT_LE(form.registerButton->x + form.registerButton->width(), form.loginButton->x);
    EXPECT_LE(form.loginButton->x + form.loginButton->width(), c.width);
    EXPECT_GE(form.probationTextField->y, form.loginButton->y + form.loginButton->height());
    DataBaseControl::resetInstance();
  }
}

}  // namespace
}  // namespace quorvia::testing
