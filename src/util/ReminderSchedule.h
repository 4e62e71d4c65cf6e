#pragma once

#include <cstdint>
#include <memory>

#include "runtime/event/Connection.h"

namespace quorvia {

class Activity;
class Lesson;

// A reminder of a lesson: within the hour before it, or on the calendar day before it.
enum class Reminder { None = 0, HourBefore = 1, DayBefore = 2 };

// The reminder schedule. Every CheckFrames display frames it looks at the
// front of the two reminder lists of the state (`hourLessons`, `dateLessons`)
// and, while a user is signed in, rings once within the hour before a lesson
// and once on the calendar day before it: `rang` says which, and `lesson()`
// names the lesson. The student answers with delay (asked again at the first
// check five minutes of the run-time clock later) or cancel (never again,
// stored in the lesson's row); either is announced by `answered`. While a
// reminder is on screen (from `rang` until `closed()`) nothing else rings.
// When the lists are loaded again the lessons watched are watched on as
// their new records (by lesson id), or dropped when their list no longer
// holds them.
class ReminderSchedule {
 public:
  static constexpr int CheckFrames = 24;
  static constexpr int64_t HourMs = 3'600'000;
  static constexpr int64_t DayMs = 86'400'000;
  static constexpr int64_t DelayMs = 300'000;

  explicit ReminderSchedule(Activity& activity);
  ReminderSchedule(const ReminderSchedule&) = delete;
  ReminderSchedule& operator=(const ReminderSchedule&) = delete;

  Activity& activity;

  // Frames since the last check.
  int nowStep = 0;
  // The lesson watched for each reminder, taken off the front of its list.
  std::shared_ptr<Lesson> nowHourLesson;
  std::shared_ptr<Lesson> nowDateLesson;
  // Run-time clock (ms since start) of the last delay; 0 when not delayed.
  int64_t nowHourDate = 0;
  int64_t nowDateDate = 0;
  // The reminder that rang last and is not yet cancelled.
  Reminder nowType = Reminder::None;

  // One check of the two lists (every CheckFrames frames).
  void check();
  // The student's answers to the reminder that rang.
  void delay();
  void cancel();
  // The reminder is off the screen: the next check may ring again.
  void closed();
  // The lesson of a reminder (null when none is watched).
  std::shared_ptr<Lesson> lessonOf(Reminder reminder) const;

  // A reminder is due: the view shows it.
  rt::Signal<Reminder> rang;
  // The student delayed or cancelled: the view lets the reminder go.
  rt::Signal<> answered;

 private:
  void ring(Reminder reminder);
  void drop();
  // The lists were loaded again (Activity::listsLoaded).
  void followReload();
  bool onScreen_ = false;
  rt::Connection frame_;
  rt::Connection reloaded_;
};

}  // namespace quorvia
