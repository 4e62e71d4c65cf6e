/*
 * Reads and writes userTable through runner_, with the password column kept sealed. Writes pass
 * the password through seal_ before binding it; the two reads that fetch it wrap the caller's
 * callback in one that first opens or compares the stored value and then passes on a changed
 * result. Those wrappers reach seal_ through this, so the table and its seal must still exist when
 * a result arrives.
 */
#include "util/database/UserTable.h"

#include "object/activity/User.h"
#include "runtime/app/Application.h"
#include "util/database/PasswordSeal.h"
#include "util/database/SqlRunner.h"

namespace quorvia {
namespace {

namespace sql {
// lastLoginTime is written by SQLite's datetime as text that runs from year down to second, so
// descending text order puts the newest login first.
constexpr const char* selectLastUser =
    "SELECT userName, password, rememberPassword FROM userTable WHERE userName <> ? "
    "ORDER BY lastLoginTime DESC LIMIT 1";
constexpr const char* selectUserPreferencesWithPassword =
    "SELECT autoDownUnderWifi, lessonArrangementCount, lessonReviewCount, "
    "autoPlayAudioAtBackground, allowOffline, password FROM userTable WHERE userName = ?";
constexpr const char* selectUserPreferences =
    "SELECT autoDownUnderWifi, lessonArrangementCount, lessonReviewCount, "
    "autoPlayAudioAtBackground, allowOffline FROM userTable WHERE userName = ?";
constexpr const char* updateUserLogin =
    "UPDATE userTable SET password = ?, rememberPassword = ?, "
    "lastLoginTime = datetime('now', 'localtime') WHERE userName = ?";
// A replace in SQLite deletes the conflicting row and inserts a new one, so a column left out of
// this list would fall back to its default instead of keeping its value.
constexpr const char* replaceUser =
    "INSERT OR REPLACE INTO userTable (userName, password, rememberPassword, autoDownUnderWifi, "
    "lessonArrangementCount, lessonReviewCount, autoPlayAudioAtBackground, allowOffline, "
    "lastLoginTime) VALUES (?, ?, ?, ?, ?, ?, ?, ?, datetime('now', 'localtime'))";
constexpr const char* updateUserAllowOffline =
    "UPDATE userTable SET allowOffline = ? WHERE userName = ?";
constexpr const char* updateUserAutoDownUnderWifi =
    "UPDATE userTable SET autoDownUnderWifi = ? WHERE userName = ?";
constexpr const char* updateUserLessonArrangementCount =
    "UPDATE userTable SET lessonArrangementCount = ? WHERE userName = ?";
constexpr const char* updateUserLessonReviewCount =
    "UPDATE userTable SET lessonReviewCount = ? WHERE userName = ?";
}  // namespace sql

}  // namespace

void UserTable::selectLastUser(const std::string& guestUserName, ResultFunction r,
                               CancelFunction c) {
  ResultFunction reveal = [this, r = std::move(r)](const SqlResult& stored) {
    SqlResult clear = stored;
    for (auto& row : clear.data) {
      if (SqlValue* password = row.find("password")) {
        // A password that opens becomes clear text. One that doesn't becomes an empty string, with
        // a trace only if something was stored, since a null is no failure. The rest of the row
        // reaches the caller either way.
        auto opened = seal_.open(*password);
        if (!opened && !password->isNull()) {
          rt::trace("DataBaseControl: a stored password cannot be read; it is left empty");
        }
        *password = SqlValue(opened.value_or(std::string()));
      }
    }
    // The callback is optional and defaults to empty, so it is tested before the call.
    if (r) r(clear);
  };
  runner_.addSql(sql::selectLastUser, {guestUserName}, std::move(reveal), std::move(c));
}

void UserTable::selectUserPreferencesByPassword(const std::string& userName,
                                                const std::string& password, ResultFunction r,
                                                CancelFunction c) {
  // The sealed form differs on every write, so the password is compared here
  // rather than in the statement.
  ResultFunction match = [this, password, r = std::move(r)](const SqlResult& stored) {
    // Only rows whose password matches are added, so an unknown user and a wrong password look the
    // same to the caller: no rows.
    SqlResult matching;
    for (const auto& row : stored.data) {
      if (!seal_.matches(row["password"], password)) continue;
      SqlRow out;
      for (const auto& column : row.columns) {
        // The password is needed for the comparison alone and is dropped here, which leaves the
        // same five columns that selectUserPreferences returns.
        if (column.first != "password") out.columns.push_back(column);
      }
      matching.data.push_back(std::move(out));
    }
    if (r) r(matching);
  };
  runner_.addSql(sql::selectUserPreferencesWithPassword, {userName}, std::move(match),
                 std::move(c));
}

void UserTable::selectUserPreferences(const std::string& userName, ResultFunction r,
                                      CancelFunction c) {
  runner_.addSql(sql::selectUserPreferences, {userName}, std::move(r), std::move(c));
}

void UserTable::updateUserLogin(const std::string& userName, const std::string& password,
                                bool rememberPassword, ResultFunction r, CancelFunction c) {
  // The values follow the placeholders: password, flag, then userName for the WHERE clause. The
  // statement sets the time itself, and an account without a row is not created.
  runner_.addSql(sql::updateUserLogin, {seal_.seal(password), rememberPassword, userName},
                 std::move(r), std::move(c));
}

void UserTable::replaceUser(const User& user, ResultFunction r, CancelFunction c) {
  runner_.addSql(sql::replaceUser,
                 {user.name, seal_.seal(user.password), user.rememberPassword,
                  user.autoDownUnderWifi, user.lessonArrangementCount, user.lessonReviewCount,
                  user.autoPlayAudioAtBackground, user.allowOffline},
                 std::move(r), std::move(c));
}

void UserTable::updateUserAllowOffline(const std::string& userName, bool allowOffline,
                                       ResultFunction r, CancelFunction c) {
  runner_.addSql(sql::updateUserAllowOffline, {allowOffline, userName}, std::move(r), std::move(c));
}

void UserTable::updateUserAutoDownUnderWifi(const std::string& userName, bool autoDownUnderWifi,
                                            ResultFunction r, CancelFunction c) {
  runner_.addSql(sql::updateUserAutoDownUnderWifi, {autoDownUnderWifi, userName}, std::move(r),
                 std::move(c));
}

void UserTable::updateUserLessonArrangementCount(const std::string& userName,
                                                 int lessonArrangementCount, ResultFunction r,
                                                 CancelFunction c) {
  runner_.addSql(sql::updateUserLessonArrangementCount, {lessonArrangementCount, userName},
                 std::move(r), std::move(c));
}

void UserTable::updateUserLessonReviewCount(const std::string& userName, int lessonReviewCount,
                                            ResultFunction r, CancelFunction c) {
  runner_.addSql(sql::updateUserLessonReviewCount, {lessonReviewCount, userName}, std::move(r),
                 std::move(c));
}

}  // namespace quorvia
