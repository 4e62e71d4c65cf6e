// The reminder overlay on the test clock: which reminder a check shows, delay
// and cancel, the stored cancel across a restart, and who is reminded.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "object/Activity.h"
#include "object/activity/Lesson.h"
#include "object/activity/Teacher.h"
#include "object/activity/lesson/Course.h"
#include "runtime/app/Clock.h"
#include "runtime/display/Graphics.h"
#include "runtime/testing/Harness.h"
#include "util/DataBaseControl.h"
#include "util/DataBaseParse.h"
#include "util/DownLoadControl.h"
#include "util/ReminderSchedule.h"
#include "view/ClockPanel.h"

using quorvia::GestureTypeManager;
using quorvia::ListOrder;
using quorvia::LoadState;
using quorvia::NetworkTypeManager;
using quorvia::PanelOrder;
using quorvia::ViewOrder;
using quorvia::ViewTypeManager;

using quorvia::Activity;
using quorvia::ClockPanel;
using quorvia::DataBaseControl;
using quorvia::Lesson;
using quorvia::ReminderSchedule;

namespace {

// The signed-in user's name, and also the owner under which lesson() stores its rows.
constexpr const char* kUser = "alice";

// The year is fixed, so the cases give only month, day and time; start and current time are then
// compared within one year.
rt::LocalDateTime local(int month, int day, int hour, int minute, int second = 0) {
  rt::LocalDateTime t;
  t.year = 2026;
  t.month = month;
  t.day = day;
  t.hour = hour;
  t.minute = minute;
  t.second = second;
  return t;
}

// Drives the schedule and its overlay frame by frame. A test sets the clock with startAt(), puts
// lessons into the activity's lists, runs check() and replies with answer(). The lists, the
// schedule's watched lessons and the stored rows are then compared.
class Reminders : public ::testing::Test {
 protected:
  // The application state of the panels under test, and the input lock as a
  // control that has started a change holds it.
  quorvia::Activity activity;
  quorvia::InputLock::Token held;

  // Starts signed in and on a view other than the login view, since reminders need both. The
  // database singleton is reset so that rows do not carry over between tests.
  Reminders() {
    activity.nowBusy.release();
    DataBaseControl::resetInstance();
    activity.isLogined = true;
    activity.viewName = ViewTypeManager::LessonArrangement;
    activity.user->name = kUser;
  }
  // The panel was built on a reference to the schedule, so it leaves the stage and is released
  // before the schedule goes.
  ~Reminders() override {
    h.stage().removeChildren();
    panel.reset();
    schedule.reset();
    DataBaseControl::resetInstance();
  }
  // A fresh schedule (as the root makes it) and its overlay.
  void startAt(const rt::LocalDateTime& now) {
    // The clock is set before the schedule and the panel are made. The old panel is released
    // before its schedule is replaced; a test that calls this repeatedly must also empty the stage
    // first, as the stage keeps its own hold on the panel.
    h.clock().setLocalTime(now);
    panel.reset();
    schedule = std::make_unique<ReminderSchedule>(activity);
    panel = h.stage().add(rt::make<ClockPanel>(activity, *schedule, 640, 1136));
  }
  // A lesson of the user, stored, starting at `start`.
  std::shared_ptr<Lesson> lesson(int id, const rt::LocalDateTime& start) {
    // This only creates and stores the lesson. The schedule sees it once the test puts it into
    // activity.hourLessons or activity.dateLessons.
    auto l = Lesson::create();
    l->id = id;
    l->dateDate = start;
    l->duration = 45;
    DataBaseControl::getInstance().insertLesson(*l, kUser);
    return l;
  }
  // Runs one check (24 frames); returns the reminder shown (0 none).
  int check() {
    // The result is 1 for the hour-before reminder and 2 for the day-before one. A panel left open
    // from an earlier check counts as shown too, so it has to be answered before the next check
    // means anything.
    h.step(ReminderSchedule::CheckFrames);
    return panel->visible ? static_cast<int>(schedule->nowType) : 0;
  }
  // Answers the reminder and lets the fade-out end.
  void answer(bool cancel) {
    if (cancel)
      h.tap(*panel->cancelButton);
    else
      h.tap(*panel->delayButton);
    h.step(activity.fastTween + 2);
    // A failed ASSERT leaves only this helper; the calling test carries on.
    ASSERT_FALSE(panel->visible);
  }
  // Reads the stored cancel flags as (hour before, day before). A missing row also gives (false,
  // false), so that result alone does not prove that the lesson is stored. The callback fills r,
  // which is returned straight after the call.
  std::pair<bool, bool> storedClocks(int id) {
    std::pair<bool, bool> r{false, false};
    DataBaseControl::getInstance().addSql(
        "SELECT hourClock, dateClock FROM lessonTable WHERE lessonId = ?", {id},
        [&r](const quorvia::SqlResult& res) {
          if (res.data.empty()) return;
          r = {res.data[0].getBool("hourClock"), res.data[0].getBool("dateClock")};
        });
    return r;
  }
  // Turns the target into a distance from the current clock time, so the target has to lie ahead
  // of the clock.
  void advanceTo(const rt::LocalDateTime& t) { h.advance(t.toEpochMs() - h.clock().epochMs()); }

  rt::testing::Harness h;
  std::unique_ptr<ReminderSchedule> schedule;
  std::shared_ptr<ClockPanel> panel;
};

}  // namespace

// Each case gets a new schedule and panel, and one check decides whether the lesson is shown, kept
// for later or dropped.
TEST_F(Reminders, TheFirstCheckShowsWhatIsDue) {
  struct Case {
    const char* what;
    rt::LocalDateTime now, start;
    bool inHourList, inDateList;
    int shown;
    bool hourWatched, dateWatched;  // still watched after the check
  };
  // The day-before reminder goes by the calendar day, not by 24 hours: at 00:00:30 a lesson almost
  // 42 hours away is shown because it is tomorrow, while one 11 hours away on the same day is
  // dropped. The hour-before reminder goes by minutes: 50 ahead is shown, 61 ahead is only
  // watched.
  const Case cases[] = {
      {"lesson at 10:00, open at 09:10", local(3, 4, 9, 10), local(3, 4, 10, 0), true, false, 1,
       true, false},
      {"tomorrow 18:00, just after midnight", local(3, 4, 0, 0, 30), local(3, 5, 18, 0), true, true,
       2, true, true},
      {"tomorrow 18:00, late in the evening", local(3, 4, 23, 0), local(3, 5, 18, 0), true, true, 2,
       true, true},
      {"23:30 with a lesson at 00:15: hour-before first", local(3, 4, 23, 30), local(3, 5, 0, 15),
       true, true, 1, true, true},
      {"less than 24 hours ahead but today: dropped", local(3, 5, 9, 0), local(3, 5, 20, 0), false,
       true, 0, false, false},
      {"in two days: watched, not shown", local(3, 4, 9, 0), local(3, 6, 9, 0), true, true, 0, true,
       true},
      {"begun five minutes ago: dropped", local(3, 4, 10, 5), local(3, 4, 10, 0), true, false, 0,
       false, false},
      {"61 minutes ahead: watched, not shown", local(3, 4, 8, 59), local(3, 4, 10, 0), true, false,
       0, true, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    activity.hourLessons.clear();
    activity.dateLessons.clear();
    h.stage().removeChildren();
    startAt(c.now);
    auto l = Lesson::create();
    l->dateDate = c.start;
    // Both lists may hold the same lesson object; the schedule watches it separately for each kind
    // of reminder.
    if (c.inHourList) activity.hourLessons = {l};
    if (c.inDateList) activity.dateLessons = {l};
    EXPECT_EQ(check(), c.shown);
    // Taken off the front of the lists.
    EXPECT_TRUE(activity.hourLessons.empty());
    EXPECT_TRUE(activity.dateLessons.empty());
    EXPECT_EQ(schedule->nowHourLesson != nullptr, c.hourWatched);
    EXPECT_EQ(schedule->nowDateLesson != nullptr, c.dateWatched);
    // Called directly instead of tapped, because in some cases the panel is not visible.
    panel->cancelClick();
    h.step(activity.fastTween + 2);
  }
}

TEST_F(Reminders, DelayAsksAgainAfterFiveMinutesAndCancelIsStoredForGood) {
  startAt(local(3, 4, 9, 10));
  auto l = lesson(501, local(3, 4, 10, 0));
  activity.hourLessons = {l};
  ASSERT_EQ(check(), 1);
  EXPECT_EQ(panel->messageField->text, "就要上课了，快去下载课件吧。");
  EXPECT_TRUE(panel->ringing());

  // The panel stays open for a minute first, so the delay counts from the answer and not from the
  // moment the reminder appeared.
  advanceTo(local(3, 4, 9, 11));
  answer(false);
  EXPECT_FALSE(panel->ringing());
  EXPECT_EQ(schedule->nowHourLesson, l);  // still watched
  // Not asked again before five minutes of the run-time clock have passed;
  // the first check after that shows it.
  const int64_t delayedAt = schedule->nowHourDate;
  // Stops 3 seconds short of the delay, so that several checks must pass without a reminder before
  // it returns. The limit of 10 checks ends the loop if it never does.
  h.advance(ReminderSchedule::DelayMs - 3000);
  int checks = 0;
  while (check() == 0 && checks < 10) {
    ++checks;
    EXPECT_LE(h.clock().nowMs() - 1000 / 24, delayedAt + ReminderSchedule::DelayMs + 1000);
  }
  EXPECT_GT(checks, 1);
  // The reminder must return after the full delay, but no more than 2.1 seconds late.
  EXPECT_GT(h.clock().nowMs(), delayedAt + ReminderSchedule::DelayMs);
  EXPECT_LE(h.clock().nowMs(), delayedAt + ReminderSchedule::DelayMs + 2100);
  ASSERT_TRUE(panel->visible);

  answer(true);
  EXPECT_TRUE(l->hourClock);
  // Cancelling the hour-before reminder leaves the day-before flag alone.
  EXPECT_EQ(storedClocks(501), std::make_pair(true, false));
  for (int i = 0; i < 5; ++i) EXPECT_EQ(check(), 0);

  // After a restart the loader leaves the lesson out of the hour-before list.
  h.stage().removeChildren();
  DataBaseControl::resetInstance();
  activity.user->name = kUser;
  quorvia::DownLoadControl downloads(activity);
  quorvia::DataBaseParse(activity, downloads).parseDataBase();
  // The lesson itself is loaded, so the empty hour-before list comes from the stored cancel and
  // not from an empty database. The clock is at about 09:16, still before the 10:00 start.
  ASSERT_EQ(activity.arrangementLessons.size(), 1u);
  EXPECT_TRUE(activity.hourLessons.empty());
}

TEST_F(Reminders, ADelayThatEndsAfterTheStartDropsTheLessonUnseen) {
  startAt(local(3, 4, 9, 58));
  activity.hourLessons = {lesson(502, local(3, 4, 10, 0))};
  ASSERT_EQ(check(), 1);
  answer(false);
  // The delay began at about 09:58 and ends at about 10:03. At 10:02 the lesson has begun but the
  // delay still runs, so it stays watched; at 10:03:30 the next look finds it begun and drops it.
  advanceTo(local(3, 4, 10, 2));
  EXPECT_EQ(check(), 0);
  EXPECT_NE(schedule->nowHourLesson, nullptr);  // not looked at while delayed
  advanceTo(local(3, 4, 10, 3, 30));
  EXPECT_EQ(check(), 0);
  EXPECT_EQ(schedule->nowHourLesson, nullptr);
}

// Under the message: the class title and the start, one line each, a long
// title cut with "..."; the buttons stand below them on the grown sheet.
TEST_F(Reminders, TheSheetNamesTheLessonAndItsStart) {
  struct Case {
    const char* what;
    rt::LocalDateTime now, start;
    const char* title;
    int shown;
    const char* when;
  };
  // The cases keep a bare pointer into this string, so it must outlive them.
  const std::string longTitle = "Unit12 Lesson7 " + std::string(40, 'W') + " and more";
  // The day word follows the start's date, not the kind of reminder: at 23:30 a lesson at 00:15
  // gets the hour-before reminder, yet its line says tomorrow.
  const Case cases[] = {
      {"within the hour", local(3, 4, 13, 20), local(3, 4, 14, 0), "Unit1 Lesson1 Hello", 1,
       "今天 14:00"},
      {"the day before", local(3, 4, 9, 0), local(3, 5, 9, 30), "Unit1 Lesson2 Colors", 2,
       "明天 09:30"},
      {"just before midnight", local(3, 4, 23, 30), local(3, 5, 0, 15), longTitle.c_str(), 1,
       "明天 00:15"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    h.stage().removeChildren();
    startAt(c.now);
    auto l = Lesson::create();
    l->dateDate = c.start;
    l->course = std::make_shared<quorvia::Course>();
    l->course->classTitle = c.title;
    // In both lists, the lesson shows whichever reminder is due, and the hour-before one where
    // both are.
    activity.hourLessons = {l};
    activity.dateLessons = {l};
    ASSERT_EQ(check(), c.shown);
    EXPECT_EQ(panel->timeField->text, c.when);
    const auto& title = panel->titleField->text;
    if (std::string(c.title) == longTitle) {
      EXPECT_EQ(title.substr(title.size() - 3), "...");
      EXPECT_LE(panel->titleField->width(), 640 - 80);
    } else {
      EXPECT_EQ(title, c.title);
    }
    // One line each, below the message, and the buttons below both.
    EXPECT_LT(panel->titleField->height(), 50);
    EXPECT_GE(panel->titleField->y, panel->messageField->y + panel->messageField->height());
    EXPECT_GE(panel->timeField->y, panel->titleField->y + panel->titleField->height());
    EXPECT_GE(panel->delayButton->y, panel->timeField->y + panel->timeField->height());
    // The sheet's height follows the buttons: it ends 60 units below the delay button.
    EXPECT_NEAR(panel->background->height(),
                panel->delayButton->y + panel->delayButton->showHeight + 60, 1);
    panel->cancelClick();
    h.step(activity.fastTween + 2);
    activity.hourLessons.clear();
    activity.dateLessons.clear();
  }
}

TEST_F(Reminders, HourBeforeFirstThenTheDayBeforeForTheSameLesson) {
  // At 23:30 the start 45 minutes later falls on the next day, so both reminders are due at once.
  // Cancelling the first must not silence the second, which the next check brings up.
  startAt(local(3, 4, 23, 30));
  auto l = lesson(503, local(3, 5, 0, 15));
  activity.hourLessons = {l};
  activity.dateLessons = {l};
  ASSERT_EQ(check(), 1);
  answer(true);
  EXPECT_EQ(check(), 2);
  EXPECT_EQ(panel->messageField->text, "明天就要上课了，快去下载课件吧。");
  answer(true);
  EXPECT_EQ(storedClocks(503), std::make_pair(true, true));
  EXPECT_EQ(check(), 0);
}

TEST_F(Reminders, CancelDuringTheFadeOutAfterDelayCancelsAndASecondCancelWritesNothing) {
  startAt(local(3, 4, 9, 10));
  activity.hourLessons = {lesson(504, local(3, 4, 10, 0))};
  ASSERT_EQ(check(), 1);
  // Tapped directly because answer() would wait until the fade-out had ended, and the cancel has
  // to arrive during it.
  h.tap(*panel->delayButton);
  h.step();
  ASSERT_TRUE(panel->visible);  // fading out
  h.tap(*panel->cancelButton);
  EXPECT_EQ(storedClocks(504), std::make_pair(true, false));
  // Put the row back: a second cancel has nothing to write.
  DataBaseControl::getInstance().addSql("UPDATE lessonTable SET hourClock = 0 WHERE lessonId = ?",
                                        {504});
  h.tap(*panel->cancelButton);
  EXPECT_EQ(storedClocks(504), std::make_pair(false, false));
  h.step(activity.fastTween + 2);
  EXPECT_FALSE(panel->visible);
}

TEST_F(Reminders, OnlyASignedInUserIsReminded) {
  struct Case {
    bool isLogined;
    const char* what;
    ViewTypeManager viewName;
    bool reminded;
  };
  // Both conditions count: being signed in is not enough on the login view, and leaving the login
  // view is not enough when signed out.
  const Case cases[] = {{true, "lessonArrangement", ViewTypeManager::LessonArrangement, true},
                        {true, "registerView", ViewTypeManager::RegisterView, true},
                        {true, "login", ViewTypeManager::Login, false},
                        {false, "login", ViewTypeManager::Login, false},
                        // After a sign-out, on the registration panel opened from the login view.
                        {false, "registerView", ViewTypeManager::RegisterView, false},
                        {false, "none", ViewTypeManager::None, false}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    h.stage().removeChildren();
    startAt(local(3, 4, 9, 10));
    auto l = Lesson::create();
    l->dateDate = local(3, 4, 10, 0);
    activity.hourLessons = {l};
    activity.isLogined = c.isLogined;
    activity.viewName = c.viewName;
    EXPECT_EQ(check(), c.reminded ? 1 : 0);
    if (!c.reminded) {
      // Nothing is watched; the next sign-in fills the lists afresh.
      EXPECT_EQ(schedule->nowHourLesson, nullptr);
      EXPECT_EQ(activity.hourLessons.size(), 1u);
    }
    panel->cancelClick();
    h.step(activity.fastTween + 2);
  }
}

TEST_F(Reminders, TheOverlayTakesEveryTouchAndTheChimeLoops) {
  // Something beneath that would count taps.
  auto beneath = h.stage().add(rt::make<rt::Sprite>());
  beneath->graphics.beginFill(0xFFFFFF);
  beneath->graphics.drawRect(0, 0, 640, 1136);
  int taps = 0;
  auto c = beneath->on(rt::EventType::Tap, [&taps](rt::Event&) { ++taps; });
  startAt(local(3, 4, 9, 10));
  activity.hourLessons = {lesson(505, local(3, 4, 10, 0))};
  ASSERT_EQ(check(), 1);
  h.step(activity.fastTween + 1);
  h.tapAt(320, 900);
  h.tapAt(320, 20);
  EXPECT_EQ(taps, 0);
  EXPECT_TRUE(panel->visible);
  // The chime lasts about two seconds; it is still playing well after that.
  h.step(24 * 5);
  EXPECT_TRUE(panel->ringing());
  answer(true);
  EXPECT_FALSE(panel->ringing());
  // The same point now reaches the sprite below, which shows that the overlay was what held back
  // the earlier taps.
  h.tapAt(320, 900);
  EXPECT_EQ(taps, 1);
}
