#include <gtest/gtest.h>

#include <memory>

#include "QuorviaForAndroid.h"
#include "object/Activity.h"
#include "object/AssetsManager.h"
#include "object/EventManager.h"
#include "object/SendEvent.h"
#include "object/ViewTypeManager.h"
#include "runtime/display/BitmapData.h"
#include "runtime/io/Files.h"
#include "runtime/testing/Harness.h"
#include "util/DataBaseControl.h"
#include "util/DownLoadControl.h"
#include "view/ClockPanel.h"
#include "view/DetailViewPanel.h"
#include "view/ExitPanel.h"
#include "view/IntroducePanel.h"
#include "view/MainPanel.h"
#include "view/PdfViewPanel.h"
#include "view/RegisterViewPanel.h"
#include "view/SoundViewPanel.h"
#include "view/UpdatePanel.h"

using quorvia::GestureTypeManager;
using quorvia::ListOrder;
using quorvia::LoadState;
using quorvia::NetworkTypeManager;
using quorvia::PanelOrder;
using quorvia::ViewOrder;
using quorvia::ViewTypeManager;

using quorvia::Activity;
using quorvia::QuorviaForAndroid;

namespace {

// A started application: a fresh documents folder, state and database, the
// root on the stage.
class Root : public ::testing::Test {
 protected:
  // The application state (the root is built on it), and the input lock as a
  // control that has started a change holds it.
  Activity activity;
  quorvia::InputLock::Token held;

  void start(bool firstRunDone) {
    quorvia::DataBaseControl::resetInstance();
    if (firstRunDone) quorvia::DataBaseControl::getInstance().replaceVersion(activity.version);
    root = rt::make<QuorviaForAndroid>(activity);
    h.stage().addChild(root);
    h.step();
    // Later starts: the login view drops in and its entrance releases the lock.
    if (firstRunDone) framesUntilFree();
  }
  void TearDown() override {
    h.stage().removeChildren();
    root.reset();
    quorvia::DataBaseControl::resetInstance();
  }
  void send(rt::Node& from, const char* type) {
    quorvia::SendEvent e(type, true);
    from.dispatchEvent(e);
  }
  // Asks for a panel as the controls do: set the order, then "panelChange".
  void open(PanelOrder order, rt::Node& from) {
    held = activity.nowBusy.take();
    activity.panelOrder = order;
    send(from, quorvia::EventManager::PanelChange);
  }
  // A slide: the panel reaches its place on the fastTween-th frame while the
  // input lock is still held; the tween's finish, one frame later, releases it.
  void expectSlide(rt::Node& panel, double targetX) {
    h.step(activity.fastTween - 1);
    EXPECT_NE(panel.x, targetX);
    h.step();
    EXPECT_EQ(panel.x, targetX);
    EXPECT_TRUE(activity.nowBusy);
    h.step();
    EXPECT_FALSE(activity.nowBusy);
  }
  // Frames until the input lock is released; returns how many it took.
  int framesUntilFree(int max = 50) {
    int n = 0;
    while (activity.nowBusy && n < max) {
      h.step();
      ++n;
    }
    return n;
  }

  rt::testing::Harness h;
  std::shared_ptr<QuorviaForAndroid> root;
};

}  // namespace

TEST_F(Root, FirstStartShowsTheIntroductionAndBuildsThePanelsOnlyAfterItsEnd) {
  start(false);
  EXPECT_TRUE(h.app().files().exists("Quorvia/database/quorvia.db"));
  ASSERT_NE(root->introducePanel, nullptr);
  EXPECT_EQ(root->mainPanel, nullptr);
  EXPECT_FALSE(root->panelsBuilt());
  EXPECT_TRUE(activity.nowBusy);
  // Before the panels exist the platform handles Back itself.
  EXPECT_TRUE(h.back());

  // The pixels of a slide, as the introduction shows them.
  std::weak_ptr<rt::BitmapData> slide = quorvia::AssetsManager::introduce0Class().bitmapData();
  ASSERT_FALSE(slide.expired());

  send(*root->introducePanel, quorvia::EventManager::IntroduceEnd);
  ASSERT_TRUE(root->panelsBuilt());
  ASSERT_NE(root->mainPanel, nullptr);
  EXPECT_EQ(activity.gestureName, GestureTypeManager::None);
  EXPECT_EQ(activity.networkType,
            NetworkTypeManager::Wifi);  // the download manager looked at the network
  // The introduction slides away on top of everything, then leaves.
  EXPECT_EQ(root->getChildAt(root->numChildren() - 1), root->introducePanel.get());
  h.step(activity.slowTween + 1);
  EXPECT_EQ(root->introducePanel, nullptr);
  // Gone with it: its pictures are not kept decoded for the rest of the run.
  h.step();
  EXPECT_TRUE(slide.expired());
}

TEST_F(Root, LaterStartsBuildThePanelsAtOnceInOrder) {
  start(true);
  EXPECT_EQ(root->introducePanel, nullptr);
  ASSERT_TRUE(root->panelsBuilt());
  auto& layer = *root->contentLayer;
  ASSERT_EQ(layer.numChildren(), 3);
  EXPECT_EQ(layer.getChildAt(0), root->appBackground.get());
  EXPECT_EQ(layer.getChildAt(1), root->mainPanel.get());
  EXPECT_EQ(layer.getChildAt(2), root->clockPanel.get());
  EXPECT_EQ(root->getChildAt(root->numChildren() - 1), root->exitPanel.get());
  ASSERT_TRUE(layer.mask.has_value());
  EXPECT_EQ(layer.mask->width, 640);
  EXPECT_EQ(activity.viewName, ViewTypeManager::Login);
  EXPECT_FALSE(activity.nowBusy);  // the login view's entrance released it
}

TEST_F(Root, SlidesTakeFastTweenFramesAndHoldTheLock) {
  start(true);
  activity.selectedLesson = quorvia::Lesson::create();
  open(PanelOrder::DetailView, *root->mainPanel);
  ASSERT_NE(root->detailViewPanel, nullptr);
  EXPECT_TRUE(root->effectMode);
  EXPECT_EQ(root->targetX, 0);
  EXPECT_FALSE(root->mainPanel->maskShown);
  EXPECT_EQ(root->detailViewPanel->x, 640);
  expectSlide(*root->detailViewPanel, 0);
  EXPECT_FALSE(root->mainPanel->visible);
  EXPECT_EQ(activity.lastPanelOrder, PanelOrder::DetailView);

  // Back to the main panel.
  open(PanelOrder::Main, *root->detailViewPanel);
  EXPECT_FALSE(root->effectMode);
  EXPECT_TRUE(root->mainPanel->visible);
  EXPECT_TRUE(root->mainPanel->maskShown);
  expectSlide(*root->detailViewPanel, 640);
  EXPECT_FALSE(root->detailViewPanel->visible);

  // A second lesson reuses the panel and slides it in again.
  auto* first = root->detailViewPanel.get();
  auto second = quorvia::Lesson::create();
  activity.selectedLesson = second;
  open(PanelOrder::DetailView, *root->mainPanel);
  EXPECT_EQ(root->detailViewPanel.get(), first);
  EXPECT_EQ(root->detailViewPanel->lesson, second);
  expectSlide(*root->detailViewPanel, 0);
}

TEST_F(Root, BackKeyFollowsItsTable) {
  start(true);
  // Ignored while the lock is set, and never closes the app.
  held = activity.nowBusy.take();
  EXPECT_FALSE(h.back());
  EXPECT_FALSE(root->exitPanel->visible);
  activity.nowBusy.release();

  // A main view asks the exit confirmation, which fades in holding the lock;
  // again changes nothing.
  EXPECT_FALSE(h.back());
  EXPECT_EQ(root->exitPanel->showState, 1);
  EXPECT_EQ(framesUntilFree(), activity.fastTween + 1);
  EXPECT_FALSE(h.back());
  EXPECT_EQ(root->exitPanel->showState, 1);
  EXPECT_FALSE(activity.nowBusy);
  held = activity.nowBusy.take();
  root->exitPanel->changeState(0);
  framesUntilFree();

  // The courseware manager's edit mode is left without a confirmation.
  activity.viewName = quorvia::ViewTypeManager::ResourceManage;
  activity.prepareEdit = true;
  auto item = std::make_shared<quorvia::Resource>();
  item->selected = true;
  activity.prepareResources = {item};
  h.back();
  EXPECT_FALSE(activity.prepareEdit);
  EXPECT_FALSE(item->selected);
  EXPECT_FALSE(activity.nowBusy);
  EXPECT_EQ(root->exitPanel->showState, 0);

  // The detail goes back to panel 0 and resets where viewers return to.
  activity.selectedLesson = quorvia::Lesson::create();
  open(PanelOrder::DetailView, *root->mainPanel);
  framesUntilFree();
  activity.fromPanelOrder = PanelOrder::DetailView;
  activity.selectedResource = std::make_shared<quorvia::Resource>();
  open(PanelOrder::PdfView, *root->detailViewPanel);
  framesUntilFree();
  EXPECT_EQ(activity.viewName, ViewTypeManager::PdfView);
  // A viewer returns to where it was opened from: the detail.
  h.back();
  expectSlide(*root->pdfViewPanel, 640);
  EXPECT_EQ(activity.panelOrder, PanelOrder::DetailView);
  EXPECT_EQ(activity.viewName, ViewTypeManager::DetailView);
  EXPECT_TRUE(root->detailViewPanel->visible);
  h.back();
  framesUntilFree();
  EXPECT_EQ(activity.panelOrder, PanelOrder::Main);
  EXPECT_EQ(activity.fromPanelOrder, PanelOrder::Main);
  EXPECT_EQ(activity.viewName, ViewTypeManager::Login);

  // A viewer opened from the main panel returns to it.
  activity.fromPanelOrder = PanelOrder::Main;
  open(PanelOrder::SoundView, *root->mainPanel);
  framesUntilFree();
  EXPECT_FALSE(root->mainPanel->visible);
  h.back();
  framesUntilFree();
  EXPECT_EQ(activity.panelOrder, PanelOrder::Main);
  EXPECT_TRUE(root->mainPanel->visible);
}

TEST_F(Root, BackDuringASlideIsIgnored) {
  start(true);
  activity.selectedLesson = quorvia::Lesson::create();
  open(PanelOrder::DetailView, *root->mainPanel);
  h.step();
  h.back();
  EXPECT_EQ(activity.panelOrder, PanelOrder::DetailView);
  framesUntilFree();
  EXPECT_EQ(root->detailViewPanel->x, 0);
}

TEST_F(Root, ClockStartPutsTheReminderOverlayOnTop) {
  start(true);
  activity.selectedLesson = quorvia::Lesson::create();
  open(PanelOrder::DetailView, *root->mainPanel);
  framesUntilFree();
  auto& layer = *root->contentLayer;
  EXPECT_NE(layer.getChildAt(layer.numChildren() - 1), root->clockPanel.get());
  root->clockPanel->playClock(quorvia::Reminder::HourBefore);
  EXPECT_EQ(layer.getChildAt(layer.numChildren() - 1), root->clockPanel.get());
}

TEST_F(Root, LoginOutStopsTheAudioPlayer) {
  start(true);
  auto recording = std::make_shared<quorvia::Resource>("audio");
  recording->url = "http://127.0.0.1/files/audio/r.mp3";
  auto bytes = rt::Files::readAbsolute(std::string(QUORVIA_TEST_DATA_DIR) + "/tone440.mp3");
  ASSERT_TRUE(bytes);
  ASSERT_TRUE(
      h.app().files().write(*quorvia::DownLoadControl::storagePath(*recording->url), *bytes));
  activity.selectedResource = recording;
  open(PanelOrder::SoundView, *root->mainPanel);
  framesUntilFree();
  h.tap(*root->soundViewPanel->playButton);
  ASSERT_TRUE(root->soundViewPanel->player.playState);
  quorvia::SendEvent e(quorvia::EventManager::LoginOut);
  root->mainPanel->dispatchEvent(e);
  // Playback stops; what the player showed and soundResource stay.
  EXPECT_FALSE(root->soundViewPanel->player.playState);
  EXPECT_EQ(h.app().sound().playingCount(), 0u);
  EXPECT_TRUE(root->soundViewPanel->playButton->visible);
  EXPECT_EQ(activity.soundResource, recording);
}

// The deletion of the recording the player holds stops it; another one does not.
TEST_F(Root, DeletingTheHeldRecordingStopsThePlayer) {
  start(true);
  auto recording = std::make_shared<quorvia::Resource>("audio");
  recording->url = "http://127.0.0.1/files/audio/r.mp3";
  auto bytes = rt::Files::readAbsolute(std::string(QUORVIA_TEST_DATA_DIR) + "/tone440.mp3");
  ASSERT_TRUE(bytes);
  ASSERT_TRUE(
      h.app().files().write(*quorvia::DownLoadControl::storagePath(*recording->url), *bytes));
  quorvia::Resource other("audio");
  activity.resourceDeleting.emit(other);  // no player yet
  activity.selectedResource = recording;
  open(PanelOrder::SoundView, *root->mainPanel);
  framesUntilFree();
  h.tap(*root->soundViewPanel->playButton);
  activity.resourceDeleting.emit(other);
  EXPECT_TRUE(root->soundViewPanel->player.playState);
  activity.resourceDeleting.emit(*recording);
  EXPECT_FALSE(root->soundViewPanel->player.playState);
  EXPECT_EQ(activity.soundResource, nullptr);
  EXPECT_EQ(root->soundViewPanel->stopButton->showState, 2);
  EXPECT_EQ(h.app().sound().playingCount(), 0u);
}

TEST_F(Root, NewerVersionShowsTheNoticeBelowTheExitConfirmation) {
  start(true);
  struct Case {
    const char* answer;
    bool shown;
  } cases[] = {
      {"<update><version>1.04</version><url>http://x/a.apk</url></update>", false},
      {"<update><version>1.040</version><url>http://x/a.apk</url></update>", false},
      {"<update><version>1.05</version></update>", false},
      {"not xml <", false},
      {"<update><version>1.1</version><url>http://x/b.apk</url></update>", true},
  };
  for (const auto& c : cases) {
    root->getVersionURLLoaderComplete(c.answer);
    EXPECT_EQ(root->updatePanel != nullptr, c.shown) << c.answer;
  }
  ASSERT_NE(root->updatePanel, nullptr);
  EXPECT_EQ(root->updatePanel->version, "1.1");
  EXPECT_EQ(root->getChildIndex(root->updatePanel.get()) + 1,
            root->getChildIndex(root->exitPanel.get()));
}

TEST_F(Root, AnEmptyDocumentsFolderGetsItsDatabaseAndTheApplicationBackground) {
  start(false);
  h.step(30);
  EXPECT_TRUE(h.app().files().exists("Quorvia/database/quorvia.db"));
  // The introduction covers the whole screen, on top of the background.
  ASSERT_NE(root->introducePanel, nullptr);
  EXPECT_EQ(root->getChildAt(root->numChildren() - 1), root->introducePanel.get());
  EXPECT_EQ(h.stage().hitTest(5, 5)->name.rfind("introduce", 0), 0u);
  h.screenshot(std::string(QUORVIA_TEST_DATA_DIR) + "/shots/first_start.png");
}
