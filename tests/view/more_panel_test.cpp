// The settings view: the steppers over the list counts, the Wi-Fi switch's
// drag rule, what is stored, and the scaled layout.
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "object/Activity.h"
#include "object/activity/User.h"
#include "runtime/testing/Harness.h"
#include "util/DataBaseControl.h"
#include "util/Preferences.h"
#include "view/mainPanel/viewPanel/morePanel/MorePanel.h"

using quorvia::GestureTypeManager;
using quorvia::ListOrder;
using quorvia::LoadState;
using quorvia::NetworkTypeManager;
using quorvia::PanelOrder;
using quorvia::ViewOrder;
using quorvia::ViewTypeManager;

using quorvia::Activity;
using quorvia::DataBaseControl;
using quorvia::MorePanel;
using quorvia::morePanel::ContentPanel;

namespace {

struct Stored {
  bool autoDown = false;
  int arrangement = -1, review = -1;
};

class Settings : public ::testing::Test {
 protected:
  // The application state of the panels under test, and the input lock as a
  // control that has started a change holds it.
  quorvia::Activity activity;
  quorvia::InputLock::Token held;
  quorvia::Preferences preferences{activity};

  void start(const std::string& network = "wifi", int width = 640, int height = 1136,
             const std::string& documents = "") {
    h = std::make_unique<rt::testing::Harness>(rt::testing::HarnessOptions{
        .width = width, .height = height, .networkType = network, .documentsDirectory = documents});
    activity.nowBusy.release();
    activity.gestureName = GestureTypeManager::None;
    DataBaseControl::resetInstance();
    activity.user->name = "alice";
    activity.user->password = "secret1";
    DataBaseControl::getInstance().replaceUser(*activity.user);
    panel = h->stage().add(rt::make<MorePanel>(activity, preferences, width, height - 111, false));
    panel->startMaskEffect(true);
    h->step(activity.slowTween + 2);
  }
  void TearDown() override {
    if (h) h->stage().removeChildren();
    panel.reset();
    DataBaseControl::resetInstance();
  }
  ContentPanel& content() { return *panel->content; }
  Stored stored() {
    Stored s;
    DataBaseControl::getInstance().selectUserPreferences(
        "alice", [&s](const quorvia::SqlResult& r) {
          if (r.data.empty()) return;
          s = {r.data[0].getBool("autoDownUnderWifi"),
               static_cast<int>(r.data[0].getInt("lessonArrangementCount")),
               static_cast<int>(r.data[0].getInt("lessonReviewCount"))};
        });
    return s;
  }
  // Drags the knob by dx logical units (the content is drawn at its scale).
  void dragKnob(double dx) {
    h->drag(*content().switchKnob, dx * content().layoutScale, 0, 4);
    h->step(2);
  }
  double knobRatio() {
    const auto r = content().knobRange();
    return (content().switchKnob->x - r.x) / r.width;
  }

  std::unique_ptr<rt::testing::Harness> h;
  std::shared_ptr<MorePanel> panel;
};

}  // namespace

TEST_F(Settings, SteppersMoveOverTheCountsAndEveryTapIsStored) {
  start();
  struct Case {
    int count;
    bool up;
    int result;
  };
  const Case cases[] = {{10, false, 10}, {99, true, 99}, {90, true, 99}, {99, false, 90},
                        {15, false, 10}, {15, true, 20}, {50, true, 60}, {20, false, 10}};
  for (const auto& c : cases) {
    SCOPED_TRACE(std::to_string(c.count) + (c.up ? " up" : " down"));
    for (bool arrangement : {true, false}) {
      auto& user = *activity.user;
      (arrangement ? user.lessonArrangementCount : user.lessonReviewCount) = c.count;
      // The row holds something else, so that a tap that keeps the count still writes.
      DataBaseControl::getInstance().updateUserLessonArrangementCount("alice", 0);
      DataBaseControl::getInstance().updateUserLessonReviewCount("alice", 0);
      panel->setUI();
      auto& button = arrangement ? (c.up ? *content().arrangementRight : *content().arrangementLeft)
                                 : (c.up ? *content().reviewRight : *content().reviewLeft);
      h->tap(button);
      EXPECT_EQ(arrangement ? user.lessonArrangementCount : user.lessonReviewCount, c.result);
      const auto& field =
          arrangement ? *content().arrangementCountField : *content().reviewCountField;
      EXPECT_EQ(field.text, std::to_string(c.result));
      const Stored s = stored();
      EXPECT_EQ(arrangement ? s.arrangement : s.review, c.result);
      EXPECT_EQ(activity.gestureName, GestureTypeManager::None);
    }
  }
}

TEST_F(Settings, TheKnobDecidesByWhereItStandsOnRelease) {
  start();
  struct Case {
    bool from;
    double dx;  // logical units; the range is 136 long
    bool result;
  };
  const Case cases[] = {
      {true, 0, true},      // a tap leaves it on
      {false, 0, false},    // and off
      {true, 67, true},     // just left of the middle
      {true, 68, false},    // exactly the middle is off
      {true, 136, false},   // the right end
      {true, 400, false},   // beyond it, held at the end
      {false, -69, true},   // back across the middle
      {false, -30, false},  // not far enough
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::to_string(c.from) + " by " + std::to_string(c.dx));
    activity.user->autoDownUnderWifi = c.from;
    DataBaseControl::getInstance().updateUserAutoDownUnderWifi("alice", !c.from);
    panel->setUI();
    if (c.dx == 0) {
      h->tap(*content().switchKnob);
      h->step(2);
    } else {
      dragKnob(c.dx);
    }
    EXPECT_EQ(activity.user->autoDownUnderWifi, c.result);
    EXPECT_EQ(content().switchKnob->showState, c.result ? 1 : 0);
    EXPECT_DOUBLE_EQ(knobRatio(), c.result ? 0.0 : 1.0);
    EXPECT_EQ(stored().autoDown, c.result);  // written on every release
    EXPECT_EQ(activity.gestureName, GestureTypeManager::None);
  }
}

TEST_F(Settings, TheKnobsPictureChangesAtTheMiddleWhileDragging) {
  start();
  ASSERT_TRUE(activity.user->autoDownUnderWifi);
  auto& knob = *content().switchKnob;
  const auto c = h->centre(knob);
  h->pressAt(c.x, c.y);
  h->step();
  h->moveTo(c.x + 60, c.y);
  h->step();
  EXPECT_EQ(knob.showState, 1);
  h->moveTo(c.x + 80, c.y);
  h->step();
  EXPECT_EQ(knob.showState, 0);
  // A press and release between two frames keeps where the knob stands.
  h->releaseAt(c.x + 80, c.y);
  h->step(2);
  EXPECT_FALSE(activity.user->autoDownUnderWifi);
  h->tap(knob);
  h->step(2);
  EXPECT_FALSE(activity.user->autoDownUnderWifi);
}

TEST_F(Settings, WhereInterfacesCannotBeListedTheSwitchDoesNotMove) {
  start("unsupported");
  activity.user->autoDownUnderWifi = true;
  panel->setUI();
  const double x = content().switchKnob->x;
  dragKnob(136);
  EXPECT_EQ(content().switchKnob->x, x);
  EXPECT_EQ(content().switchKnob->showState, 1);
  EXPECT_TRUE(activity.user->autoDownUnderWifi);
}

TEST_F(Settings, TheAboutBlockAndTheScaledLayoutOnANarrowScreen) {
  start("wifi", 480, 800);
  EXPECT_DOUBLE_EQ(content().layoutScale, 480.0 / 560);
  EXPECT_EQ(content().layoutWidth, 560);
  EXPECT_EQ(content().versionField->text, "1.04");
  EXPECT_EQ(content().phoneField->text, h->app().settings().supportPhoneNumber);
  EXPECT_EQ(content().emailField->text, h->app().settings().supportEmailAddress);
  // Everything lies inside the screen's width.
  const auto b = content().contentSprite->getBounds(&h->stage());
  EXPECT_GE(b.x, 0);
  EXPECT_LE(b.x + b.width, 480.5);
  // The steppers work at the smaller scale too.
  activity.user->lessonArrangementCount = 10;
  h->tap(*content().arrangementRight);
  EXPECT_EQ(activity.user->lessonArrangementCount, 20);
}

TEST_F(Settings, APressOnAStepperDoesNotScrollAndOneElsewhereDoes) {
  start("wifi", 480, 600);  // content taller than the view
  auto& scroll = *content().contentSprite;
  auto& right = *content().reviewRight;
  const auto c = h->centre(right);
  h->pressAt(c.x, c.y);
  h->step();
  h->moveTo(c.x, c.y - 120);
  h->step(3);
  h->releaseAt(c.x, c.y - 120);
  h->step(15);
  EXPECT_EQ(scroll.y, 0);
  // Between the boxes.
  h->pressAt(240, 300);
  h->step();
  for (int i = 1; i <= 6; ++i) {
    h->moveTo(240, 300 - 20 * i);
    h->step();
  }
  h->releaseAt(240, 180);
  h->step(15);
  EXPECT_LT(scroll.y, -50);
  panel->setUI();
  EXPECT_EQ(scroll.y, 0);
}

// "显示大小": a tap chooses standard, larger or largest for this device; the
// choice is stored at once, marked, kept for another account, and changes
// the density only at the next start.
TEST_F(Settings, TheDisplaySizeIsChosenForTheDeviceAndAppliesAtTheNextStart) {
  const std::string docs = rt::testing::makeTempDir("quorvia-display-size-");
  start("wifi", 640, 1136, docs);
  auto& fields = content().displaySizeFields;
  ASSERT_EQ(fields[0]->text, "标准");
  ASSERT_EQ(fields[1]->text, "较大");
  ASSERT_EQ(fields[2]->text, "最大");
  EXPECT_TRUE(fields[0]->format.bold);
  h->tap(*fields[1]);
  h->step();
  EXPECT_EQ(h->app().storedDisplaySize(), 1);
  EXPECT_DOUBLE_EQ(h->app().density(), 1) << "the running app keeps its density";
  EXPECT_TRUE(fields[1]->format.bold);
  EXPECT_FALSE(fields[0]->format.bold);
  // Another account sees the device's choice.
  activity.user->name = "bob";
  content().setUI();
  EXPECT_TRUE(fields[1]->format.bold);
  // The next start on this device is drawn larger.
  TearDown();
  h.reset();
  start("wifi", 640, 1136, docs);
  EXPECT_DOUBLE_EQ(h->app().density(), 1.15);
  EXPECT_EQ(h->stage().stageWidth(), 557);
  EXPECT_TRUE(content().displaySizeFields[1]->format.bold);
  TearDown();
  h.reset();
  rt::testing::removeTree(docs);
}

// "允许离线使用": off for a new account; a tap on the switch or on the row's
// text turns it and stores it; the guest's switch stays off.
TEST_F(Settings, TheOfflineSwitchTurnsOnATapOfItOrItsTextAndIsStored) {
  start();
  auto allowed = [] {
    bool on = false;
    DataBaseControl::getInstance().selectUserPreferences("alice",
                                                         [&on](const quorvia::SqlResult& r) {
                                                           if (!r.data.empty())
                                                             on = r.data[0].getBool("allowOffline");
                                                         });
    return on;
  };
  EXPECT_FALSE(activity.user->allowOffline);
  EXPECT_FALSE(allowed());
  EXPECT_EQ(content().offlineSwitch->showState, 0);
  EXPECT_EQ(content().offlineLabel->text, "允许离线使用");
  // The row is the last one: scrolled into view as a student does.
  h->pressAt(320, 700);
  h->step();
  for (int i = 1; i <= 8; ++i) {
    h->moveTo(320, 700 - 40 * i);
    h->step();
  }
  h->releaseAt(320, 380);
  h->step(20);
  ASSERT_LT(content().contentSprite->y, 0);
  for (rt::Node* target : {static_cast<rt::Node*>(content().offlineSwitch.get()),
                           static_cast<rt::Node*>(content().offlineLabel.get()),
                           static_cast<rt::Node*>(content().offlineLabel.get())}) {
    const bool before = activity.user->allowOffline;
    h->tap(*target);
    h->step(2);
    EXPECT_EQ(activity.user->allowOffline, !before);
    EXPECT_EQ(allowed(), !before);
    EXPECT_EQ(content().offlineSwitch->showState, before ? 0 : 1);
  }
  // Shown as stored when the view comes again.
  panel->setUI();
  EXPECT_EQ(content().offlineSwitch->showState, 1);

  // The guest has no offline use: its switch stays off whatever is tapped.
  activity.probation = true;
  activity.user->allowOffline = false;
  panel->setUI();
  h->tap(*content().offlineLabel);
  h->tap(*content().offlineSwitch);
  h->step(2);
  EXPECT_FALSE(activity.user->allowOffline);
  EXPECT_EQ(content().offlineSwitch->showState, 0);
}
