/*
 * Checks that passwords stay unreadable in the database files and in error output, yet come back
 * in clear through the database control. A plain query shows the stored form of the column, while
 * the named look-ups work with the clear one. The tests sign users up and then inspect raw file
 * bytes, captured stderr or the key file. Order matters: the log is read before a checkpoint
 * empties it, and the control is dropped before its key is deleted.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>

#include "db_fixture.h"

namespace quorvia::testing {
namespace {

// Compares raw bytes, so it also works on binary files. An empty text would be found in any
// non-empty file.
bool contains(const std::vector<uint8_t>& bytes, const std::string& text) {
  return std::search(bytes.begin(), bytes.end(), text.begin(), text.end()) != bytes.end();
}

class DataBasePassword : public DataBaseTest {
 protected:
  // The umlaut brings non-ASCII text into the round trip.
  const std::string secret = "Pässwort-7781-secret";
  const std::string newSecret = "zweites-Geheimnis-4242";

  // The review count of 30 is a marker: a later test reads it back to see that it got this user's
  // row.
  void signUp(const std::string& name, const std::string& password) {
    User user;
    user.name = name;
    user.password = password;
    user.lessonReviewCount = 30;
    db().replaceUser(user);
  }
  // Gives 1 when name and password belong together and 0 otherwise.
  size_t matches(const std::string& name, const std::string& password) {
    return rowsOf([&](auto fn) { db().selectUserPreferencesByPassword(name, password, fn); })
        .size();
  }
};

TEST_F(DataBasePassword, IsNeverInTheDatabaseFilesOrTraces) {
  ::testing::internal::CaptureStderr();
  signUp("anna", secret);
  db().updateUserLogin("anna", newSecret, true);
  signUp("bert", secret);
  // A failing statement with the password bound: the trace carries no values.
  db().addSql("INSERT INTO userTable (userName, password) VALUES (?, ?)", {"anna", secret});
  std::string err = ::testing::internal::GetCapturedStderr();
  // Finding UNIQUE proves that the statement failed and was traced; without it, the missing
  // password in the next check would prove nothing.
  EXPECT_NE(err.find("UNIQUE"), std::string::npos);
  EXPECT_EQ(err.find(secret), std::string::npos);

  auto stored = query("SELECT password FROM userTable ORDER BY userName");
  ASSERT_EQ(stored.size(), 2u);
  EXPECT_NE(stored[0].getText("password"), newSecret);
  // Sealed with a fresh nonce each time: equal passwords do not look equal.
  EXPECT_NE(stored[0].getText("password"), stored[1].getText("password"));

  // The database and its log are both searched, since committed rows may sit in either.
  for (const char* file : {"Quorvia/database/quorvia.db", "Quorvia/database/quorvia.db-wal"}) {
    SCOPED_TRACE(file);
    auto bytes = files().read(file);
    ASSERT_TRUE(bytes.has_value());
    EXPECT_FALSE(contains(*bytes, secret));
    EXPECT_FALSE(contains(*bytes, newSecret));
  }
  // Before the checkpoint the rows are in the write-ahead log.
  EXPECT_TRUE(contains(*files().read("Quorvia/database/quorvia.db-wal"), "anna"));
  // TRUNCATE moves the rows into the database file and empties the log. The file is then searched
  // again, and finding "anna" shows that the user rows really are in it.
  query("PRAGMA wal_checkpoint(TRUNCATE)");
  auto main = files().read("Quorvia/database/quorvia.db");
  ASSERT_TRUE(main.has_value());
  EXPECT_TRUE(contains(*main, "anna"));
  EXPECT_FALSE(contains(*main, secret));
  EXPECT_FALSE(contains(*main, newSecret));
}

TEST_F(DataBasePassword, ReadsBackInClearAcrossRestartsAndMatchesOnlyTheRightOne) {
  signUp("anna", secret);
  signUp("guest", "guest-password");
  EXPECT_EQ(matches("anna", secret), 1u);
  EXPECT_EQ(matches("anna", secret + "x"), 0u);
  EXPECT_EQ(matches("anna", ""), 0u);
  EXPECT_EQ(matches("bert", secret), 0u);

  // A new start on the same directory drops the control, so the password has to be readable from
  // what was kept on disk.
  start();
  // The guest was written after anna, yet asking with the guest's name returns anna.
  auto last = rowsOf([&](auto fn) { db().selectLastUser("guest", fn); });
  ASSERT_EQ(last.size(), 1u);
  EXPECT_EQ(last[0].getText("userName"), "anna");
  EXPECT_EQ(last[0].getText("password"), secret);
  EXPECT_TRUE(last[0].getBool("rememberPassword"));
  auto prefs = rowsOf([&](auto fn) { db().selectUserPreferencesByPassword("anna", secret, fn); });
  ASSERT_EQ(prefs.size(), 1u);
  EXPECT_EQ(prefs[0].getInt("lessonReviewCount"), 30);
  // The look-up takes the password as a condition but does not hand it back in the row.
  EXPECT_FALSE(prefs[0].has("password"));

  db().updateUserLogin("anna", newSecret, false);
  EXPECT_EQ(matches("anna", secret), 0u);
  EXPECT_EQ(matches("anna", newSecret), 1u);
}

TEST_F(DataBasePassword, DeviceKeyIsPrivateAndOutsideTheStorageFolder) {
  signUp("anna", secret);
  const std::string key = harness->app().settings().resolvedConfigDirectory() + "/device.key";
  ASSERT_TRUE(std::filesystem::exists(key));
  EXPECT_EQ(std::filesystem::file_size(key), 32u);
  auto perms = std::filesystem::status(key).permissions();
  // The mask leaves the nine access bits, of which only read and write for the owner may be set.
  EXPECT_EQ(perms & std::filesystem::perms::all,
            std::filesystem::perms::owner_read | std::filesystem::perms::owner_write);
  // A copy of the storage folder alone must not carry the key along with the database.
  EXPECT_EQ(std::filesystem::path(key).string().find(documents + "/Quorvia"), std::string::npos);

  // Without the key the stored password cannot be read: it comes back empty,
  // and a sign-in look-up does not match.
  DataBaseControl::resetInstance();
  // The control was dropped first, so the next db() call opens the database anew and finds no key
  // file.
  std::filesystem::remove(key);
  ::testing::internal::CaptureStderr();
  auto last = rowsOf([&](auto fn) { db().selectLastUser("guest", fn); });
  EXPECT_EQ(matches("anna", secret), 0u);
  std::string err = ::testing::internal::GetCapturedStderr();
  // Losing the key costs the password only: the user's row is still returned.
  ASSERT_EQ(last.size(), 1u);
  EXPECT_EQ(last[0].getText("password"), "");
  EXPECT_EQ(err.find(secret), std::string::npos);
}

}  // namespace
}  // namespace quorvia::testing
