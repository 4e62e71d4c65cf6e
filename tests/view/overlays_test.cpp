// The exit confirmation and the update notice: fades, the input lock, what
// their buttons do.
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "object/Activity.h"
#include "object/NetworkTypeManager.h"
#include "runtime/testing/Harness.h"
#include "view/ExitPanel.h"
#include "view/MobileDownloadPanel.h"
#include "view/UpdatePanel.h"

using quorvia::GestureTypeManager;
using quorvia::ListOrder;
using quorvia::LoadState;
using quorvia::NetworkTypeManager;
using quorvia::PanelOrder;
using quorvia::ViewOrder;
using quorvia::ViewTypeManager;

using quorvia::Activity;
using quorvia::ExitPanel;
using quorvia::UpdatePanel;

namespace {

class Overlays : public ::testing::Test {
 protected:
  // The application state of the panels under test, and the input lock as a
  // control that has started a change holds it.
  quorvia::Activity activity;
  quorvia::InputLock::Token held;

  Overlays() { activity.nowBusy.release(); }
  ~Overlays() override { h.stage().removeChildren(); }
  void fade() { h.step(activity.fastTween + 1); }
  rt::testing::Harness h;
};

}  // namespace

TEST_F(Overlays, ExitFadesInHoldingTheLockAndConfirmEndsTheApplication) {
  auto p = h.stage().add(rt::make<ExitPanel>(activity, 640, 1136));
  EXPECT_FALSE(p->visible);
  EXPECT_EQ(p->alpha, 0);
  held = activity.nowBusy.take();  // the Back key
  p->changeState(1);
  h.step(activity.fastTween);
  EXPECT_TRUE(activity.nowBusy);
  h.step();
  EXPECT_FALSE(activity.nowBusy);
  EXPECT_EQ(p->alpha, 1);

  // A tap on the veil outside the box does nothing.
  h.tapAt(20, 20);
  EXPECT_EQ(p->showState, 1);
  EXPECT_FALSE(activity.nowBusy);

  h.tap(p->confirmButton());
  EXPECT_TRUE(p->close);
  EXPECT_TRUE(activity.nowBusy);
  // A second tap during the fade-out is ignored; the app ends after it.
  h.tap(p->cancelButton());
  EXPECT_FALSE(h.app().quitting());
  fade();
  EXPECT_FALSE(p->visible);
  EXPECT_TRUE(h.app().quitting());
}

TEST_F(Overlays, ExitCancelHidesItAndItCanBeAskedAgain) {
  auto p = h.stage().add(rt::make<ExitPanel>(activity, 480, 800));
  for (int round = 0; round < 2; ++round) {
    held = activity.nowBusy.take();
    p->changeState(1);
    fade();
    h.tap(p->cancelButton());
    fade();
    EXPECT_FALSE(p->visible);
    EXPECT_EQ(p->showState, 0);
    EXPECT_FALSE(activity.nowBusy);
  }
  EXPECT_FALSE(p->close);
  EXPECT_FALSE(h.app().quitting());
}

TEST_F(Overlays, UpdateNoticeNamesTheVersion) {
  auto p = h.stage().add(rt::make<UpdatePanel>(activity, 640, 1136));
  p->changeState(1, {"1.05", "http://127.0.0.1/q.apk"});
  fade();
  EXPECT_TRUE(p->visible);
  EXPECT_EQ(p->version, "1.05");
  const std::string& m = p->messageField->text;
  EXPECT_EQ(m.substr(0, m.find('\n')), "岚栖语坊1.05版发布了，");
  EXPECT_EQ(m.substr(m.find('\n') + 1), "请点击下载，开始下载安装包！");
}

TEST_F(Overlays, UpdateNoticeWaitsForSomeoneElsesLockAndReleasesOnlyItsOwn) {
  auto p = h.stage().add(rt::make<UpdatePanel>(activity, 640, 1136));
  // A slide holds the lock when the answer arrives.
  held = activity.nowBusy.take();
  p->changeState(1, {"1.05", "http://127.0.0.1/q.apk"});
  h.step(20);
  EXPECT_FALSE(p->visible);
  EXPECT_TRUE(activity.nowBusy);  // still the slide's
  activity.nowBusy.release();     // the slide ends
  h.step();
  EXPECT_TRUE(p->visible);
  EXPECT_TRUE(activity.nowBusy);  // the notice's own now
  fade();
  EXPECT_FALSE(activity.nowBusy);
  EXPECT_EQ(p->alpha, 1);

  // Shown already: asked again while another party holds the lock, it leaves it alone.
  held = activity.nowBusy.take();
  p->changeState(1);
  h.step(5);
  EXPECT_TRUE(activity.nowBusy);
  activity.nowBusy.release();
  h.step(2);
  EXPECT_FALSE(activity.nowBusy);
  EXPECT_TRUE(p->visible);

  // Its buttons act only while the lock is clear.
  held = activity.nowBusy.take();
  h.tap(p->noButton());
  EXPECT_EQ(p->showState, 1);
  activity.nowBusy.release();
  h.tap(p->noButton());
  EXPECT_EQ(p->showState, 0);
  h.tap(p->yesButton());  // during the fade-out: nothing
  fade();
  EXPECT_FALSE(p->visible);
  EXPECT_FALSE(activity.nowBusy);
  EXPECT_TRUE(h.app().openedUrls.empty());
}

// A change that follows another at once (the lock released and taken again
// before the frame ends) is not broken into: the notice shows only when the
// lock is still clear in the frame of its release.
TEST_F(Overlays, UpdateNoticeWaitsThroughAChangeThatFollowsAtOnce) {
  auto p = h.stage().add(rt::make<UpdatePanel>(activity, 640, 1136));
  held = activity.nowBusy.take();
  p->changeState(1, {"1.05", "http://127.0.0.1/q.apk"});
  h.step(3);
  activity.nowBusy.release();      // a slide ends ...
  held = activity.nowBusy.take();  // ... and the next one starts
  h.step(10);
  EXPECT_FALSE(p->visible);
  EXPECT_TRUE(held.holds());
  held.release();
  h.step();
  EXPECT_TRUE(p->visible);
  fade();
  EXPECT_EQ(p->alpha, 1);
  EXPECT_FALSE(activity.nowBusy);
}

TEST_F(Overlays, YesOpensOnlyHttpAndHttpsAddresses) {
  struct Case {
    const char* url;
    const char* opened;  // "" when nothing is opened
  };
  const Case cases[] = {
      {"http://127.0.0.1:8765/download/quorvia-1.05.apk",
       "http://127.0.0.1:8765/download/quorvia-1.05.apk"},
      {"https://example.com/q.apk", "https://example.com/q.apk"},
      {"  https://example.com/q.apk \n", "https://example.com/q.apk"},
      {"HTTP://EXAMPLE.COM/Q.APK", "HTTP://EXAMPLE.COM/Q.APK"},
      {"javascript:alert(1)", ""},
      {"file:///etc/passwd", ""},
      {"-x", ""},
      {"--help http://example.com", ""},
      {"ftp://example.com/q.apk", ""},
      {"http://", ""},
      {"", ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.url);
    h.stage().removeChildren();
    h.app().openedUrls.clear();
    auto p = h.stage().add(rt::make<UpdatePanel>(activity, 640, 1136));
    p->changeState(1, {"1.05", c.url});
    fade();
    h.tap(p->yesButton());
    fade();
    EXPECT_FALSE(p->visible);
    if (*c.opened) {
      ASSERT_EQ(h.app().openedUrls.size(), 1u);
      EXPECT_EQ(h.app().openedUrls[0], c.opened);
    } else {
      EXPECT_TRUE(h.app().openedUrls.empty());
    }
  }
}

// A tapped download on mobile data asks first; continue starts it and is
// remembered for the run, cancel starts nothing. On Wi-Fi, or with nobody to
// ask, it starts at once.
TEST_F(Overlays, MobileDownloadAsksOncePerRunAndStartsOnlyOnContinue) {
  using quorvia::MobileDownloadPanel;
  auto view = h.stage().add(rt::make<rt::Sprite>());
  view->graphics.beginFill(0xFFFFFF);
  view->graphics.drawRect(0, 0, 640, 1136);
  int started = 0;
  auto start = [&] { ++started; };
  // Nobody listens yet: the download starts.
  activity.networkType = NetworkTypeManager::Mobile;
  MobileDownloadPanel::startDownload(activity, *view, start);
  EXPECT_EQ(started, 1);

  auto p = h.stage().add(rt::make<MobileDownloadPanel>(activity, 640, 1136));
  auto asking = h.stage().on(MobileDownloadPanel::AskEvent, [&](rt::Event& e) {
    auto* ask = e.data<std::shared_ptr<MobileDownloadPanel::Ask>>();
    (*ask)->taken = true;
    p->ask(std::move((*ask)->start));
  });
  activity.networkType = NetworkTypeManager::Wifi;
  MobileDownloadPanel::startDownload(activity, *view, start);
  EXPECT_EQ(started, 2);
  EXPECT_FALSE(p->visible);

  activity.networkType = NetworkTypeManager::Mobile;
  MobileDownloadPanel::startDownload(activity, *view, start);
  fade();
  EXPECT_EQ(started, 2);
  EXPECT_TRUE(p->visible);
  EXPECT_EQ(p->alpha, 1);
  EXPECT_EQ(p->questionField->text, "当前为移动网络，继续下载吗？");
  // The veil takes the touches meant for what lies beneath.
  int beneath = 0;
  auto tapped = view->on(rt::EventType::Tap, [&](rt::Event&) { ++beneath; });
  h.tapAt(20, 20);
  EXPECT_EQ(beneath, 0);
  h.tap(p->cancelButton());
  fade();
  EXPECT_EQ(started, 2);
  EXPECT_FALSE(p->visible);

  MobileDownloadPanel::startDownload(activity, *view, start);
  fade();
  EXPECT_TRUE(p->visible);
  h.tap(p->continueButton());
  EXPECT_EQ(started, 3);
  fade();
  EXPECT_FALSE(p->visible);
  // Asked once per run: the next tap downloads at once.
  MobileDownloadPanel::startDownload(activity, *view, start);
  EXPECT_EQ(started, 4);
  fade();
  EXPECT_FALSE(p->visible);
}
