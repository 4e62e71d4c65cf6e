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

using quorvia::Activity;
using quorvia::QuorviaForAndroid;

namespace {

// A started application: a fresh documents folder, state and database, the
// root on the stage.
class Root : public ::testing::Test {
 protected:
  void start(bool firstRunDone) {
    Activity::reset();
    quorvia::DataBaseControl::resetInstance();
    quorvia::DownLoadControl::resetInstance();
    if (firstRunDone) quorvia::DataBaseControl::getInstance().replaceVersion(Activity::version);
    root = rt::make<QuorviaForAndroid>();
    h.stage().addChild(root);
    h.step();
    // Later starts: the login view drops in and its entrance releases the lock.
    if (firstRunDone) framesUntilFree();
  }
  void TearDown() override {
    h.stage().removeChildren();
    root.reset();
    quorvia::DownLoadControl::resetInstance();
    quorvia::DataBaseControl::resetInstance();
  }
  void send(rt::Node& from, const char* type) {
    quorvia::SendEvent e(type, true);
    from.dispatchEvent(e);
  }
  // Asks for a panel as the controls do: set the order, then "panelChange".
  void open(int order, rt::Node& from) {
    Activity::nowBusy = true;
    Activity::panelOrder = order;
    send(from, quorvia::EventManager::PanelChange);
  }
  // A slide: the panel reaches its place on the fastTween-th frame while the
  // input lock is still held; the tween's finish, one frame later, releases it.
  void expectSlide(rt::Node& panel, double targetX) {
    h.step(Activity::fastTween - 1);
    EXPECT_NE(panel.x, targetX);
    h.step();
    EXPECT_EQ(panel.x, targetX);
    EXPECT_TRUE(Activity::nowBusy);
    h.step();
    EXPECT_FALSE(Activity::nowBusy);
  }
  // Frames until the input lock is released; returns how many it took.
  int framesUntilFree(int max = 50) {
    int n = 0;
    while (Activity::nowBusy && n < max) {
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
  EXPECT_TRUE(Activity::nowBusy);
  // Before the panels exist the platform handles Back itself.
  EXPECT_TRUE(h.back());

  send(*root->introducePanel, quorvia::EventManager::IntroduceEnd);
  ASSERT_TRUE(root->panelsBuilt());
  ASSERT_NE(root->mainPanel, nullptr);
  EXPECT_EQ(Activity::gestureName, "none");
  EXPECT_EQ(Activity::networkType, "wifi");  // the download manager looked at the network
  // The introduction slides away on top of everything, then leaves.
  EXPECT_EQ(root->getChildAt(root->numChildren() - 1), root->introducePanel.get());
  h.step(Activity::slowTween + 1);
  EXPECT_EQ(root->introducePanel, nullptr);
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
  EXPECT_EQ(Activity::viewName, "login");
  EXPECT_FALSE(Activity::nowBusy);  // the login view's entrance released it
}

TEST_F(Root, SlidesTakeFastTweenFramesAndHoldTheLock) {
  start(true);
  Activity::selectedLesson = quorvia::Lesson::create();
  open(1, *root->mainPanel);
  ASSERT_NE(root->detailViewPanel, nullptr);
  EXPECT_TRUE(root->effectMode);
  EXPECT_EQ(root->targetX, 0);
  EXPECT_FALSE(root->mainPanel->maskShown);
  EXPECT_EQ(root->detailViewPanel->x, 640);
  expectSlide(*root->detailViewPanel, 0);
  EXPECT_FALSE(root->mainPanel->visible);
  EXPECT_EQ(Activity::lastPanelOrder, 1);

  // Back to the main panel.
  open(0, *root->detailViewPanel);
  EXPECT_FALSE(root->effectMode);
  EXPECT_TRUE(root->mainPanel->visible);
  EXPECT_TRUE(root->mainPanel->maskShown);
  expectSlide(*root->detailViewPanel, 640);
  EXPECT_FALSE(root->detailViewPanel->visible);

  // A second lesson reuses the panel and slides it in again.
  auto* first = root->detailViewPanel.get();
  auto second = quorvia::Lesson::create();
  Activity::selectedLesson = second;
  open(1, *root->mainPanel);
  EXPECT_EQ(root->detailViewPanel.get(), first);
  EXPECT_EQ(root->detailViewPanel->lesson, second);
  expectSlide(*root->detailViewPanel, 0);
}

TEST_F(Root, BackKeyFollowsItsTable) {
  start(true);
  // Ignored while the lock is set, and never closes the app.
  Activity::nowBusy = true;
  EXPECT_FALSE(h.back());
  EXPECT_FALSE(root->exitPanel->visible);
  Activity::nowBusy = false;

  // A main view asks the exit confirmation, which fades in holding the lock;
  // again changes nothing.
  EXPECT_FALSE(h.back());
  EXPECT_EQ(root->exitPanel->showState, 1);
  EXPECT_EQ(framesUntilFree(), Activity::fastTween + 1);
  EXPECT_FALSE(h.back());
  EXPECT_EQ(root->exitPanel->showState, 1);
  EXPECT_FALSE(Activity::nowBusy);
  Activity::nowBusy = true;
  root->exitPanel->changeState(0);
  framesUntilFree();

  // The courseware manager's edit mode is left without a confirmation.
  Activity::viewName = quorvia::ViewTypeManager::ResourceManage;
  Activity::prepareEdit = true;
  auto item = std::make_shared<quorvia::Resource>();
  item->selected = true;
  Activity::prepareResources = {item};
  h.back();
  EXPECT_FALSE(Activity::prepareEdit);
  EXPECT_FALSE(item->selected);
  EXPECT_FALSE(Activity::nowBusy);
  EXPECT_EQ(root->exitPanel->showState, 0);

  // The detail goes back to panel 0 and resets where viewers return to.
  Activity::selectedLesson = quorvia::Lesson::create();
  open(1, *root->mainPanel);
  framesUntilFree();
  Activity::fromPanelOrder = 1;
  Activity::selectedResource = std::make_shared<quorvia::Resource>();
  open(2, *root->detailViewPanel);
  framesUntilFree();
  EXPECT_EQ(Activity::viewName, "pdfView");
  // A viewer returns to where it was opened from: the detail.
  h.back();
  expectSlide(*root->pdfViewPanel, 640);
  EXPECT_EQ(Activity::panelOrder, 1);
  EXPECT_EQ(Activity::viewName, "detailView");
  EXPECT_TRUE(root->detailViewPanel->visible);
  h.back();
  framesUntilFree();
  EXPECT_EQ(Activity::panelOrder, 0);
  EXPECT_EQ(Activity::fromPanelOrder, 0);
  EXPECT_EQ(Activity::viewName, "login");

  // A viewer opened from the main panel returns to it.
  Activity::fromPanelOrder = 0;
  open(3, *root->mainPanel);
  framesUntilFree();
  EXPECT_FALSE(root->mainPanel->visible);
  h.back();
  framesUntilFree();
  EXPECT_EQ(Activity::panelOrder, 0);
  EXPECT_TRUE(root->mainPanel->visible);
}

TEST_F(Root, BackDuringASlideIsIgnored) {
  start(true);
  Activity::selectedLesson = quorvia::Lesson::create();
  open(1, *root->mainPanel);
  h.step();
  h.back();
  EXPECT_EQ(Activity::panelOrder, 1);
  framesUntilFree();
  EXPECT_EQ(root->detailViewPanel->x, 0);
}

TEST_F(Root, ClockStartPutsTheReminderOverlayOnTop) {
  start(true);
  Activity::selectedLesson = quorvia::Lesson::create();
  open(1, *root->mainPanel);
  framesUntilFree();
  auto& layer = *root->contentLayer;
  EXPECT_NE(layer.getChildAt(layer.numChildren() - 1), root->clockPanel.get());
  root->clockPanel->playClock(1);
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
  Activity::selectedResource = recording;
  open(3, *root->mainPanel);
  framesUntilFree();
  h.tap(*root->soundViewPanel->playButton);
  ASSERT_TRUE(root->soundViewPanel->playState);
  quorvia::SendEvent e(quorvia::EventManager::LoginOut);
  root->mainPanel->dispatchEvent(e);
  // Playback stops; what the player showed and soundResource stay.
  EXPECT_FALSE(root->soundViewPanel->playState);
  EXPECT_EQ(h.app().sound().playingCount(), 0u);
  EXPECT_TRUE(root->soundViewPanel->playButton->visible);
  EXPECT_EQ(Activity::soundResource, recording);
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
  quorvia::SoundViewPanel::stopIfHolding(other);  // no player yet
  Activity::selectedResource = recording;
  open(3, *root->mainPanel);
  framesUntilFree();
  h.tap(*root->soundViewPanel->playButton);
  quorvia::SoundViewPanel::stopIfHolding(other);
  EXPECT_TRUE(root->soundViewPanel->playState);
  quorvia::SoundViewPanel::stopIfHolding(*recording);
  EXPECT_FALSE(root->soundViewPanel->playState);
  EXPECT_EQ(Activity::soundResource, nullptr);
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
