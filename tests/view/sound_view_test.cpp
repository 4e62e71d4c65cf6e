#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "object/Activity.h"
#include "object/EventManager.h"
#include "object/activity/Lesson.h"
#include "object/activity/User.h"
#include "object/activity/lesson/course/Resource.h"
#include "runtime/display/BitmapData.h"
#include "runtime/io/Files.h"
#include "runtime/media/Sound.h"
#include "runtime/testing/Harness.h"
#include "util/Convert.h"
#include "util/DownLoadControl.h"
#include "view/SoundViewPanel.h"

using quorvia::GestureTypeManager;
using quorvia::ListOrder;
using quorvia::LoadState;
using quorvia::NetworkTypeManager;
using quorvia::PanelOrder;
using quorvia::ViewOrder;
using quorvia::ViewTypeManager;

using quorvia::Activity;
using quorvia::Resource;
using quorvia::SoundViewPanel;

namespace {

// The screen as PNG, and a half-size copy beside it (-half.png) for the README.
bool screenshotWithHalf(rt::testing::Harness& h, const std::string& base) {
  if (!h.screenshot(base + ".png")) return false;
  const rt::BitmapData& frame = h.render();
  rt::BitmapData half(frame.width() / 2, frame.height() / 2);
  half.drawBitmap(frame, {0, 0, double(frame.width()), double(frame.height())},
                  {0, 0, double(half.width()), double(half.height())}, true);
  return half.writePng((base + "-half.png").c_str());
}

class SoundView : public ::testing::Test {
 protected:
  // The application state of the panels under test, and the input lock as a
  // control that has started a change holds it.
  quorvia::Activity activity;
  quorvia::InputLock::Token held;

  explicit SoundView(int height = 1136) : h(options(height)) {}
  static rt::testing::HarnessOptions options(int height) {
    rt::testing::HarnessOptions o;
    o.height = height;
    o.width = height >= 1000 ? 640 : 480;
    return o;
  }
  void SetUp() override {
    activity.nowBusy.release();
    activity.gestureName = GestureTypeManager::None;
    activity.viewName = ViewTypeManager::SoundView;
  }
  void TearDown() override {
    h.stage().removeChildren();
    panel.reset();
    player_.reset();
  }
  // The controller the panel shows, made with the application.
  quorvia::SoundPlayer& player() {
    if (!player_) player_ = std::make_unique<quorvia::SoundPlayer>(activity);
    return *player_;
  }
  std::unique_ptr<quorvia::SoundPlayer> player_;
  // A downloaded recording of a lesson on the given day; its file is one of
  // the test tones (2000 ms), or none.
  std::shared_ptr<Resource> recording(const std::string& name, int day, const char* tone) {
    auto lesson = quorvia::Lesson::create();
    lesson->dateDate = rt::LocalDateTime{2026, 3, day, 18, 30, 0};
    lessons.push_back(lesson);
    auto r = std::make_shared<Resource>("audio", lesson);
    r->name = name;
    r->url = "http://127.0.0.1/files/audio/" + name + ".mp3";
    r->loadState = LoadState::Loaded;
    if (tone) {
      auto bytes = rt::Files::readAbsolute(std::string(QUORVIA_TEST_DATA_DIR) + "/" + tone);
      EXPECT_TRUE(bytes);
      EXPECT_TRUE(h.app().files().write(*quorvia::DownLoadControl::storagePath(*r->url), *bytes));
    }
    return r;
  }
  void open(const std::shared_ptr<Resource>& r) {
    activity.viewName = ViewTypeManager::SoundView;
    if (!panel) {
      panel = rt::make<SoundViewPanel>(activity, player(), r, h.stage().stageWidth(),
                                       h.stage().stageHeight());
      h.stage().addChild(panel);
    } else {
      panel->changeResource(r);
    }
    h.step();
  }
  // What the control-state table names: play, pause, stop picture, soundResource.
  struct Look {
    bool play, pause;
    int stop;
    bool held;
  };
  void expectLook(const Look& l, const std::shared_ptr<Resource>& r) {
    EXPECT_EQ(panel->playButton->visible, l.play);
    EXPECT_EQ(panel->pauseButton->visible, l.pause);
    EXPECT_EQ(panel->stopButton->showState, l.stop);
    EXPECT_EQ(activity.soundResource == r, l.held);
  }
  double position() const {
    return panel->player.soundChannel ? panel->player.soundChannel->position() : -1;
  }
  // Taps the time bar at a fraction of its width.
  void tapBar(double fraction) {
    auto& bar = *panel->progressBar;
    rt::Point p = bar.localToGlobal({bar.showWidth * fraction, bar.showHeight / 2.0});
    h.tapAt(p.x, p.y);
  }

  rt::testing::Harness h;
  std::shared_ptr<SoundViewPanel> panel;
  std::vector<std::shared_ptr<quorvia::Lesson>> lessons;
};

TEST_F(SoundView, ControlStatesFollowTheTable) {
  auto r = recording("a", 5, "tone440.mp3");
  open(r);
  // Just opened: idle, total time at the right, stop disabled.
  EXPECT_EQ(panel->nameField->text, "20260305上课录音");
  EXPECT_EQ(panel->elapsedField->text, "00:00:00");
  EXPECT_EQ(panel->totalField->text, "00:00:02");
  expectLook({true, false, 2, false}, r);
  h.tap(*panel->stopButton);
  expectLook({true, false, 2, false}, r);
  EXPECT_FALSE(panel->player.playState);

  h.tap(*panel->playButton);
  expectLook({false, true, 0, true}, r);
  h.step(12);
  EXPECT_EQ(panel->elapsedField->text, "00:00:00");
  h.step(14);
  EXPECT_EQ(panel->elapsedField->text, "00:00:01");
  EXPECT_GT(panel->progressBar->progress(), 40);
  EXPECT_FALSE(panel->spectrum->graphics.empty());

  h.tap(*panel->pauseButton);
  expectLook({true, false, 0, true}, r);
  const double pausedAt = panel->player.soundChannelPosition;
  EXPECT_GT(pausedAt, 1000);
  h.step(24);
  // Play resumes where it paused.
  h.tap(*panel->playButton);
  EXPECT_NEAR(position(), pausedAt, 1);

  h.tap(*panel->stopButton);
  expectLook({true, false, 2, false}, r);
  EXPECT_EQ(panel->elapsedField->text, "00:00:00");
  EXPECT_EQ(panel->progressBar->progress(), 0);
  EXPECT_TRUE(panel->spectrum->graphics.empty());
  // Stop, then play starts from the beginning.
  h.tap(*panel->playButton);
  EXPECT_NEAR(position(), 0, 1);

  // Played to its end: idle again, nothing repeats.
  ASSERT_TRUE(h.runUntil([&] { return !panel->player.playState; }, 100));
  expectLook({true, false, 2, false}, r);
  EXPECT_EQ(panel->player.soundChannel, nullptr);
  EXPECT_EQ(panel->elapsedField->text, "00:00:00");
  EXPECT_EQ(panel->progressBar->progress(), 0);
  h.step(48);
  EXPECT_EQ(h.app().sound().playingCount(), 0u);

  // stopAudio while playing: play shown, stop and soundResource as they were.
  h.tap(*panel->playButton);
  h.step(5);
  panel->stopAudio();
  expectLook({true, false, 0, true}, r);
  EXPECT_EQ(h.app().sound().playingCount(), 0u);
  EXPECT_EQ(panel->player.soundChannelPosition, 0);
  EXPECT_NE(panel->elapsedField->text, "");
}

// A tap at 50.9 % of the bar starts at 50 % of the length, also while idle.
TEST_F(SoundView, SeekTruncatesToWholePercents) {
  auto r = recording("a", 5, "tone440.mp3");
  open(r);
  const double length = panel->player.soundLength;
  ASSERT_GT(length, 1900);
  struct Case {
    double fraction;
    int percent;
  };
  for (const Case& c : {Case{0.509, 50}, Case{0.2, 20}, Case{0.999, 99}, Case{0.0, 0}}) {
    SCOPED_TRACE(c.fraction);
    tapBar(c.fraction);
    EXPECT_TRUE(panel->player.playState);
    EXPECT_EQ(panel->progressBar->progress(), c.percent);
    EXPECT_NEAR(position(), c.percent * length / 100, 0.1);
    EXPECT_EQ(panel->stopButton->showState, 0);
    EXPECT_TRUE(panel->pauseButton->visible);
  }
  // A tap on the position icon itself seeks as well.
  tapBar(0.99);
  ASSERT_EQ(panel->progressBar->progress(), 99);
  rt::Point icon = h.centre(*panel->playerIcon);
  h.tapAt(icon.x + 2, icon.y);
  EXPECT_EQ(panel->progressBar->progress(), 99);
  tapBar(0.3);
  icon = h.centre(*panel->playerIcon);
  h.tapAt(icon.x - 3, icon.y + 10);
  EXPECT_EQ(panel->progressBar->progress(), 29);
  // From a pause, a seek does not use the stored position.
  h.tap(*panel->pauseButton);
  tapBar(0.75);
  EXPECT_NEAR(position(), 0.75 * length, 0.1);
}

// A press that moves along the bar drags: the time and the icon follow the
// finger while playback goes on, and it plays from where the finger lifts,
// on the bar or off it.
TEST_F(SoundView, DragAlongTheBarFollowsTheFingerAndPlaysFromWhereItLifts) {
  auto r = recording("long", 6, "tone440_untagged.mp3");
  open(r);
  const double length = panel->player.soundLength;
  ASSERT_GT(length, 19000);
  auto& bar = *panel->progressBar;
  auto at = [&](double fraction) {
    return bar.localToGlobal({bar.showWidth * fraction, bar.showHeight / 2.0});
  };
  h.tap(*panel->playButton);
  h.step(2);
  struct Case {
    double from, to;
    bool liftOffTheBar;
  };
  for (const Case& c : {Case{0.1, 0.6, false}, Case{0.8, 0.25, true}}) {
    SCOPED_TRACE(c.to);
    const double before = position();
    rt::Point p0 = at(c.from), p1 = at(c.to);
    h.pressAt(p0.x, p0.y);
    for (int i = 1; i <= 6; ++i) {
      h.moveTo(p0.x + (p1.x - p0.x) * i / 6, p0.y);
      h.step();
    }
    // Following the finger; the recording still plays where it was.
    EXPECT_EQ(panel->elapsedField->text,
              quorvia::Convert::convertTimeToString(static_cast<int64_t>(c.to * length)));
    EXPECT_NEAR(h.centre(*panel->playerIcon).x, p1.x, 1.5);
    EXPECT_LT(std::abs(position() - before), 1000);
    if (c.liftOffTheBar) {
      h.moveTo(p1.x, p1.y - 300);
      h.step();
      h.releaseAt(p1.x, p1.y - 300);
    } else {
      h.releaseAt(p1.x, p1.y);
    }
    h.step();
    EXPECT_TRUE(panel->player.playState);
    EXPECT_NEAR(position(), c.to * length, 400);
    EXPECT_FALSE(panel->dragging);
  }
  // A plain tap still seeks in whole percents.
  tapBar(0.509);
  EXPECT_NEAR(position(), 0.5 * length, 0.1);
}

// Two recordings of one lesson are told apart; the stored names stay.
TEST_F(SoundView, ASecondRecordingOfALessonIsNumbered) {
  auto first = recording("r1", 7, "tone440.mp3");
  auto lesson = first->lesson.lock();
  auto second = std::make_shared<Resource>("audio", lesson);
  second->name = "r2";
  lesson->resources = {first, second};
  EXPECT_EQ(SoundViewPanel::recordingName(*first), "20260307上课录音");
  EXPECT_EQ(SoundViewPanel::recordingName(*second), "20260307上课录音 (2)");
  EXPECT_EQ(second->name, "r2");
  open(second);
  EXPECT_EQ(panel->nameField->text, "20260307上课录音 (2)");
}

// The controller holds what plays without any panel: the recording, its
// position, the state's soundResource; a recording being deleted is let go.
TEST_F(SoundView, ThePlayerPlaysWithoutAPanelAndLetsGoOfADeletedRecording) {
  auto r = recording("a", 5, "tone440.mp3");
  auto& p = player();
  int stops = 0;
  auto heard = p.stopped.connect([&] { ++stops; });
  EXPECT_TRUE(p.open(r));
  EXPECT_FALSE(p.open(r));  // the one held goes on as it was
  EXPECT_NEAR(p.soundLength, 2000, 60);
  p.play();
  h.step(12);
  EXPECT_TRUE(p.playState);
  EXPECT_EQ(activity.soundResource, r);
  EXPECT_GT(p.position(), 0);
  p.pause();
  EXPECT_GT(p.soundChannelPosition, 0);
  p.seekTo(1500);
  EXPECT_NEAR(p.position(), 1500, 1);
  quorvia::Resource other("audio");
  activity.resourceDeleting.emit(other);
  EXPECT_TRUE(p.playState);
  activity.resourceDeleting.emit(*r);
  EXPECT_FALSE(p.playState);
  EXPECT_EQ(activity.soundResource, nullptr);
  EXPECT_EQ(stops, 1);
  EXPECT_EQ(h.app().sound().playingCount(), 0u);
}

TEST_F(SoundView, BackgroundPausesOnlyWithTheSettingOff) {
  auto r = recording("a", 5, "tone440.mp3");
  open(r);
  h.tap(*panel->playButton);
  h.step(6);
  activity.user->autoPlayAudioAtBackground = true;
  h.app().sendDeactivate();
  EXPECT_TRUE(panel->player.playState);
  activity.user->autoPlayAudioAtBackground = false;
  h.app().sendDeactivate();
  EXPECT_FALSE(panel->player.playState);
  EXPECT_TRUE(panel->playButton->visible);
  EXPECT_GT(panel->player.soundChannelPosition, 200);
  EXPECT_EQ(activity.soundResource, r);
  // Nothing resumes it; it is handled with another view in front too.
  h.step(10);
  EXPECT_FALSE(panel->player.playState);
  h.tap(*panel->playButton);
  activity.viewName = ViewTypeManager::ResourceManage;
  h.app().sendDeactivate();
  EXPECT_FALSE(panel->player.playState);
}

TEST_F(SoundView, ReopeningKeepsTheRecordingAndAnotherStopsIt) {
  auto a = recording("a", 5, "tone440.mp3");
  auto b = recording("b", 17, "tone1k_stereo.mp3");
  open(a);
  h.tap(*panel->playButton);
  h.step(10);
  // Away and back: the same recording goes on playing.
  activity.viewName = ViewTypeManager::ResourceManage;
  h.step(10);
  open(a);
  EXPECT_TRUE(panel->player.playState);
  h.step();
  EXPECT_EQ(panel->elapsedField->text, "00:00:00");
  h.step(5);
  EXPECT_EQ(panel->elapsedField->text, "00:00:01");
  // Another recording: the first stops, the name keeps the rows' form.
  open(b);
  EXPECT_FALSE(panel->player.playState);
  EXPECT_EQ(h.app().sound().playingCount(), 0u);
  EXPECT_EQ(panel->nameField->text, "20260317上课录音");
  EXPECT_NEAR(panel->nameField->x + panel->nameField->width() / 2, 320, 1);
  EXPECT_EQ(panel->totalField->text, "00:00:01");
  EXPECT_EQ(panel->stopButton->showState, 2);
  // The stop for a deleted recording leaves the player idle.
  h.tap(*panel->playButton);
  ASSERT_EQ(activity.soundResource, b);
  panel->stopSound();
  EXPECT_EQ(activity.soundResource, nullptr);
  EXPECT_FALSE(panel->player.playState);
  EXPECT_EQ(panel->stopButton->showState, 2);
}

// A missing file and one that holds no sound: the panel stays usable and
// Back returns.
TEST_F(SoundView, MissingOrUndecodableFileLeavesThePanelUsable) {
  auto missing = recording("gone", 5, nullptr);
  auto garbage = recording("bad", 6, nullptr);
  ASSERT_TRUE(h.app().files().write(*quorvia::DownLoadControl::storagePath(*garbage->url),
                                    std::string(4000, 'x')));
  for (const auto& r : {missing, garbage}) {
    SCOPED_TRACE(r->name);
    open(r);
    EXPECT_EQ(panel->totalField->text, "00:00:00");
    h.tap(*panel->playButton);
    tapBar(0.5);
    EXPECT_FALSE(panel->player.playState);
    EXPECT_EQ(activity.soundResource, nullptr);
    expectLook({true, false, 2, false}, r);
    h.step(5);

    int changes = 0;
    auto c = panel->on(quorvia::EventManager::PanelChange, [&](rt::Event&) { ++changes; });
    activity.fromPanelOrder = PanelOrder::Main;
    activity.panelOrder = PanelOrder::SoundView;
    activity.nowBusy.release();
    h.tap(*panel->backButton);
    EXPECT_EQ(changes, 1);
    EXPECT_EQ(activity.panelOrder, PanelOrder::Main);
    EXPECT_TRUE(activity.nowBusy);
  }
}

TEST_F(SoundView, Screenshot) {
  auto r = recording("a", 5, "tone1k_stereo.mp3");
  open(r);
  tapBar(0.3);
  h.step(6);
  EXPECT_TRUE(screenshotWithHalf(h, std::string(QUORVIA_TEST_DATA_DIR) + "/shots/player"));
}

// Short screens: the spacing is what is left, never below 0, and without
// room for 80 px no spectrum is built; stop and the end still work.
class ShortSoundView : public SoundView, public ::testing::WithParamInterface<int> {
 protected:
  ShortSoundView() : SoundView(GetParam()) {}
};

TEST_P(ShortSoundView, LayoutRule) {
  auto r = recording("a", 5, "tone1k_stereo.mp3");
  open(r);
  const int H = GetParam();
  const int F = static_cast<int>(H - 88 - 30 - panel->nameField->height() - 138 - 270);
  if (F < 80) {
    EXPECT_EQ(panel->spectrum, nullptr);
    EXPECT_EQ(panel->waveBackground, nullptr);
    EXPECT_EQ(panel->spacing, std::max(0, F));
  } else {
    ASSERT_NE(panel->spectrum, nullptr);
    EXPECT_EQ(panel->spacing, (F - 80) / 4);
    EXPECT_EQ(panel->waveBackground->height(), F - panel->spacing - 23);
    EXPECT_LE(panel->waveBackground->y + panel->waveBackground->height(), H);
  }
  EXPECT_GE(panel->spacing, 0);
  h.tap(*panel->playButton);
  h.step(5);
  h.tap(*panel->stopButton);
  EXPECT_EQ(panel->stopButton->showState, 2);
  h.tap(*panel->playButton);
  ASSERT_TRUE(h.runUntil([&] { return !panel->player.playState; }, 100));
  EXPECT_EQ(activity.soundResource, nullptr);
  EXPECT_TRUE(screenshotWithHalf(
      h, std::string(QUORVIA_TEST_DATA_DIR) + "/shots/player_" + std::to_string(H)));
}

INSTANTIATE_TEST_SUITE_P(Heights, ShortSoundView, ::testing::Values(800, 640, 500));

}  // namespace
