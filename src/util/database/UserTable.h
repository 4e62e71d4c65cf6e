#pragma once

#include <string>

#include "object/SqlObject.h"

namespace quorvia {

class SqlRunner;
class PasswordSeal;
class User;

// The statements of userTable: the accounts that signed in on this device and
// their preferences. The password column holds the password sealed (see
// PasswordSeal); these operations seal it on write and open it on read, so
// callers only ever see clear text.
class UserTable {
 public:
  // The account that signed in last, other than the guest account. Rows (0 or 1):
  // userName, password (clear text), rememberPassword.
  void selectLastUser(const std::string& guestUserName, ResultFunction resultFunction = {},
                      CancelFunction cancelFunction = {});
  // The preferences of the account when the stored password equals `password`.
  // Rows (0 or 1): autoDownUnderWifi, lessonArrangementCount, lessonReviewCount,
  // autoPlayAudioAtBackground, allowOffline.
  void selectUserPreferencesByPassword(const std::string& userName, const std::string& password,
                                       ResultFunction resultFunction = {},
                                       CancelFunction cancelFunction = {});
  // The same five columns for the account.
  void selectUserPreferences(const std::string& userName, ResultFunction resultFunction = {},
                             CancelFunction cancelFunction = {});
  // Sets password, rememberPassword and lastLoginTime = now.
  void updateUserLogin(const std::string& userName, const std::string& password,
                       bool rememberPassword, ResultFunction resultFunction = {},
                       CancelFunction cancelFunction = {});
  // Inserts or replaces the account's row from the record, lastLoginTime = now.
  void replaceUser(const User& user, ResultFunction resultFunction = {},
                   CancelFunction cancelFunction = {});
  void updateUserAllowOffline(const std::string& userName, bool allowOffline,
                              ResultFunction resultFunction = {},
                              CancelFunction cancelFunction = {});
  void updateUserAutoDownUnderWifi(const std::string& userName, bool autoDownUnderWifi,
                                   ResultFunction resultFunction = {},
                                   CancelFunction cancelFunction = {});
  void updateUserLessonArrangementCount(const std::string& userName, int lessonArrangementCount,
                                        ResultFunction resultFunction = {},
                                        CancelFunction cancelFunction = {});
  void updateUserLessonReviewCount(const std::string& userName, int lessonReviewCount,
                                   ResultFunction resultFunction = {},
                                   CancelFunction cancelFunction = {});

 protected:
  UserTable(SqlRunner& runner, const PasswordSeal& seal) : runner_(runner), seal_(seal) {}

 private:
  SqlRunner& runner_;
  const PasswordSeal& seal_;
};

}  // namespace quorvia
