#include "util/ReminderSchedule.h"

#include <algorithm>

#include "object/Activity.h"
#include "object/ViewTypeManager.h"
#include "object/activity/Lesson.h"
#include "runtime/app/Application.h"
#include "util/DataBaseControl.h"

namespace quorvia {

namespace {

rt::Application* application() {
  return rt::Application::exists() ? &rt::Application::current() : nullptr;
}

}  // namespace

ReminderSchedule::ReminderSchedule(Activity& activity_) : activity(activity_) {
  reloaded_ = activity.listsLoaded.connect([this] { followReload(); });
  if (auto* app = application()) {
    frame_ = app->onFrame([this] {
      if (++nowStep < CheckFrames) return;
      nowStep = 0;
      check();
    });
  }
}

void ReminderSchedule::drop() {
  nowHourLesson.reset();
  nowDateLesson.reset();
  nowHourDate = 0;
  nowDateDate = 0;
  nowType = Reminder::None;
}

void ReminderSchedule::followReload() {
  // The lesson watched is watched on as its new record, taken off its list
  // as it was before (else a cancel would leave the new record to ring
  // again). One that its list no longer holds (removed, answered, begun) is
  // dropped, unless its reminder is on screen: that one stays until answered.
  auto follow = [this](std::shared_ptr<Lesson>& watched, int64_t& delayedAt, Reminder kind,
                       std::vector<std::shared_ptr<Lesson>>& list) {
    if (!watched) return;
    const int id = watched->id;
    auto at =
        std::find_if(list.begin(), list.end(), [id](const auto& l) { return l && l->id == id; });
    if (at != list.end()) {
      watched = *at;
      list.erase(at);
      return;
    }
    if (onScreen_ && nowType == kind) return;
    watched.reset();
    delayedAt = 0;
    if (nowType == kind) nowType = Reminder::None;
  };
  follow(nowHourLesson, nowHourDate, Reminder::HourBefore, activity.hourLessons);
  follow(nowDateLesson, nowDateDate, Reminder::DayBefore, activity.dateLessons);
}

void ReminderSchedule::check() {
  // Only a signed-in user is reminded: after a sign-out one account's lessons
  // are not announced to whoever uses the device next.
  if (!activity.isLogined || activity.viewName == ViewTypeManager::None ||
      activity.viewName == ViewTypeManager::Login) {
    drop();
    return;
  }
  if (onScreen_) return;
  if (!nowHourLesson && !activity.hourLessons.empty()) {
    nowHourLesson = activity.hourLessons.front();
    activity.hourLessons.erase(activity.hourLessons.begin());
  }
  if (!nowDateLesson && !activity.dateLessons.empty()) {
    nowDateLesson = activity.dateLessons.front();
    activity.dateLessons.erase(activity.dateLessons.begin());
  }
  auto* app = application();
  if (!app) return;
  const int64_t now = app->clock().epochMs();
  const int64_t runMs = app->clock().nowMs();

  if (nowHourLesson && (nowHourDate == 0 || runMs - nowHourDate > DelayMs)) {
    // A lesson without a start can never be due: it is dropped like one that has begun.
    const auto& start = nowHourLesson->dateDate;
    if (!start || start->toEpochMs() < now) {
      nowHourLesson.reset();
      nowHourDate = 0;
      nowType = Reminder::None;
    } else if (start->toEpochMs() - now < HourMs) {
      ring(Reminder::HourBefore);
      return;
    }
  }
  if (nowDateLesson && (nowDateDate == 0 || runMs - nowDateDate > DelayMs)) {
    const auto& start = nowDateLesson->dateDate;
    const int64_t t = now + DayMs;
    if (start && start->sameDay(rt::LocalDateTime::fromEpochMs(t))) {
      ring(Reminder::DayBefore);
      return;
    }
    if (!start || start->toEpochMs() < t) {
      nowDateLesson.reset();
      nowDateDate = 0;
      nowType = Reminder::None;
    }
  }
}

void ReminderSchedule::ring(Reminder reminder) {
  nowType = reminder;
  onScreen_ = true;
  rang.emit(reminder);
}

void ReminderSchedule::delay() {
  // Never 0, which would read as "not delayed".
  auto* app = application();
  const int64_t at = std::max<int64_t>(1, app ? app->clock().nowMs() : 0);
  if (nowType == Reminder::HourBefore) nowHourDate = at;
  if (nowType == Reminder::DayBefore) nowDateDate = at;
  answered.emit();
}

void ReminderSchedule::cancel() {
  if (nowType == Reminder::HourBefore && nowHourLesson) {
    nowHourLesson->hourClock = true;
    DataBaseControl::getInstance().updateLessonHourClock(nowHourLesson->id);
    nowHourDate = 0;
    nowHourLesson.reset();
  } else if (nowType == Reminder::DayBefore && nowDateLesson) {
    nowDateLesson->dateClock = true;
    DataBaseControl::getInstance().updateLessonDateClock(nowDateLesson->id);
    nowDateDate = 0;
    nowDateLesson.reset();
  }
  nowType = Reminder::None;
  answered.emit();
}

void ReminderSchedule::closed() { onScreen_ = false; }

std::shared_ptr<Lesson> ReminderSchedule::lessonOf(Reminder reminder) const {
  switch (reminder) {
    case Reminder::HourBefore:
      return nowHourLesson;
    case Reminder::DayBefore:
      return nowDateLesson;
    case Reminder::None:
      break;
  }
  return nullptr;
}

}  // namespace quorvia
