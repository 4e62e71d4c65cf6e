/*
 * Keeps the user's choices in memory and in the database in step: a setter changes the user object
 * first, then writes that one value under the user's name. The first-run record goes by the app
 * version instead and needs no user.
 */
#include "util/Preferences.h"

#include "object/Activity.h"
#include "util/DataBaseControl.h"

namespace quorvia {

Preferences::Preferences(Activity& activity_) : activity(activity_) {}

bool Preferences::firstRunDone() const {
  // The first statement of a start also creates the database and its tables.
  bool found = false;
  DataBaseControl::getInstance().selectVersion(
      activity.version, [&found](const SqlResult& r) { found = !r.data.empty(); });
  // Relies on selectVersion running the callback before it returns; a later answer would leave
  // this false.
  return found;
}

void Preferences::storeFirstRun() {
  DataBaseControl::getInstance().replaceVersion(activity.version);
}

void Preferences::setAutoDownUnderWifi(bool on) {
  // activity.user must be set before any of these setters is called.
  auto& user = *activity.user;
  user.autoDownUnderWifi = on;
  DataBaseControl::getInstance().updateUserAutoDownUnderWifi(user.name, on);
}

void Preferences::setAllowOffline(bool on) {
  auto& user = *activity.user;
  user.allowOffline = on;
  DataBaseControl::getInstance().updateUserAllowOffline(user.name, on);
}

void Preferences::setLessonArrangementCount(int count) {
  auto& user = *activity.user;
  user.lessonArrangementCount = count;
  DataBaseControl::getInstance().updateUserLessonArrangementCount(user.name, count);
}

void Preferences::setLessonReviewCount(int count) {
  auto& user = *activity.user;
  user.lessonReviewCount = count;
  DataBaseControl::getInstance().updateUserLessonReviewCount(user.name, count);
}

}  // namespace quorvia
