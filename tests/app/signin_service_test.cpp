#include <gtest/gtest.h>
#include <httplib.h>
#include <sqlite3.h>

#include <filesystem>
#include <fstream>
#include <nlohmann/json.hpp>
#include <string>

#include "fixture_service.h"
#include "service/Service.h"
#include "signin_fixture.h"
#include "util/SignInController.h"

namespace quorvia::testing {
namespace {

// The reference service with two accounts and the guest, every lesson days
// away from now so that no reminder comes up.
class SignInService : public SignInApp {
 protected:
  void SetUp() override {
    dataDir = rt::testing::makeTempDir("quorvia-signin-service-");
    auto lesson = [](int id, int startsInDays) {
      return nlohmann::json{{"id", id}, {"startsIn", startsInDays * 24 * 60}, {"updatedAgo", 600}};
    };
    nlohmann::json fixture = {
        {"accounts",
         {{{"name", "alice"},
           {"password", "secret1"},
           {"lessons", {lesson(101, 5), lesson(102, 8), lesson(90, -5), lesson(91, -9)}}},
          {{"name", "bob"}, {"password", "secret2"}, {"lessons", {lesson(201, 6)}}},
          {{"guest", true}, {"lessons", {lesson(301, 7)}}}}}};
    std::ofstream(dataDir + "/fixture.json") << fixture.dump();
    auto o = fixtureServiceOptions(dataDir, now);
    startFixtureService(service, o);
  }
  void TearDown() override {
    stop();
    if (service) service->stop();
    rt::testing::removeTree(dataDir);
  }
  // Each start a minute after the one before, as on a real device.
  void startApp() {
    start(service->baseUrl(), now + starts * 60000);
    ++starts;
  }
  std::vector<int> storedLessons(const std::string& user) {
    std::vector<int> ids;
    DataBaseControl::getInstance().addSql(
        "SELECT lessonId FROM lessonTable WHERE userName = ? ORDER BY lessonId", {user},
        [&](const SqlResult& r) {
          for (auto& row : r.data) ids.push_back(static_cast<int>(row.getInt("lessonId")));
        });
    return ids;
  }

  int64_t now = rt::LocalDateTime{2026, 3, 4, 9, 30}.toEpochMs();
  int starts = 0;
  std::string dataDir;
  std::unique_ptr<service::Service> service;
};

TEST_F(SignInService, ADemoAccountSignsInAndOutAndTheGuestLeavesTheFormAsItWas) {
  startApp();
  // The login view dropped in; the tab bar is below the screen.
  EXPECT_TRUE(onLoginView());
  auto& nav = *mainPanel().navigatorPanel;
  EXPECT_EQ(nav.y, 1136);

  signIn("alice", "wrong");
  EXPECT_EQ(error(), "用户名或密码错误");
  EXPECT_FALSE(activity().nowBusy);

  signIn("alice", "secret1");
  EXPECT_TRUE(activity().isLogined);
  EXPECT_EQ(activity().viewOrder, ViewOrder::LessonArrangement);
  EXPECT_EQ(activity().viewName, ViewTypeManager::LessonArrangement);
  EXPECT_FALSE(spinning());
  EXPECT_EQ(nav.y, mainPanel().viewPanelHeight());
  EXPECT_EQ(nav.tabs[0]->showState, 1);
  for (int i = 1; i < 4; ++i) EXPECT_EQ(nav.tabs[i]->showState, 0);
  EXPECT_EQ(storedLessons("alice"), (std::vector<int>{90, 91, 101, 102}));
  EXPECT_EQ(activity().arrangementLessons.size(), 2u);
  EXPECT_EQ(activity().reviewLessons.size(), 2u);

  signOut();
  EXPECT_TRUE(onLoginView());
  EXPECT_FALSE(activity().isLogined);
  EXPECT_EQ(nav.y, 1136);
  EXPECT_EQ(nameField().text, "alice");
  EXPECT_EQ(passwordField().text, "secret1");
  EXPECT_TRUE(passwordField().displayAsPassword);
  EXPECT_TRUE(ticked());

  signInAsGuest();
  EXPECT_TRUE(activity().isLogined);
  EXPECT_TRUE(activity().probation);
  EXPECT_EQ(storedLessons("guest"), (std::vector<int>{301}));
  signOut();
  EXPECT_EQ(nameField().text, "alice");
  EXPECT_EQ(passwordField().text, "secret1");
  EXPECT_TRUE(passwordField().displayAsPassword);
  EXPECT_TRUE(ticked());
}

TEST_F(SignInService, ASecondSignInSendsTheKnownLessonsAndGetsOnlyWhatChanged) {
  startApp();
  signIn("alice", "secret1");
  signOut();
  ASSERT_TRUE(service->touchLesson("alice", 102, std::string("新的评语")));
  ASSERT_TRUE(service->removeLesson("alice", 91));
  h->tap(*form().loginButton);  // name and remembered password are in the form
  ASSERT_TRUE(settle());
  ASSERT_TRUE(activity().isLogined);

  // The request carried the stored lessons, upcoming first, with their times.
  const auto& known = root->signInController()->lessons;
  ASSERT_EQ(known.size(), 4u);
  std::vector<int> ids;
  for (const auto& l : known) ids.push_back(l["id"].get<int>());
  EXPECT_EQ(ids, (std::vector<int>{101, 102, 90, 91}));
  auto when = rt::LocalDateTime::fromSignInText(known[0]["lastUpdateTime"].get<std::string>());
  ASSERT_TRUE(when.has_value());
  // The removed lesson is gone, the touched one carries its new remark.
  EXPECT_EQ(storedLessons("alice"), (std::vector<int>{90, 101, 102}));
  std::string remark;
  DataBaseControl::getInstance().addSql("SELECT remark FROM lessonTable WHERE lessonId = 102", {},
                                        [&](const SqlResult& r) {
                                          if (!r.data.empty()) remark = r.data[0].getText("remark");
                                        });
  EXPECT_EQ(remark, "新的评语");

  // What the service answered to that list: the changed lesson and the
  // removal, nothing of the two that did not change.
  nlohmann::json obj = {{"user",
                         {{"name", "alice"},
                          {"password", "secret1"},
                          {"lessonArrangementCount", 10},
                          {"lessonReviewCount", 20}}},
                        {"lessons", known}};
  httplib::Client client("127.0.0.1", service->port());
  auto res = client.Post("/consul/local/login", httplib::Params{{"obj", obj.dump()}});
  ASSERT_TRUE(res);
  const std::string& answer = res->body;
  EXPECT_NE(answer.find("<Lesson type=\"2\"><Id>102</Id>"), std::string::npos) << answer;
  EXPECT_NE(answer.find("<Lesson type=\"3\"><Id>91</Id>"), std::string::npos) << answer;
  EXPECT_EQ(answer.find("type=\"1\""), std::string::npos) << answer;
  EXPECT_EQ(answer.find("<Id>101</Id>"), std::string::npos) << answer;
  EXPECT_EQ(answer.find("<Id>90</Id>"), std::string::npos) << answer;
}

// Lessons of `user` in the database file alone, without its write-ahead log:
// what the file keeps of them should the log be lost.
int lessonsInFileAlone(const std::string& documents, const std::string& user) {
  const std::string copy = documents + "/alone.db";
  std::filesystem::copy_file(DataBaseControl::getInstance().filePath(), copy,
                             std::filesystem::copy_options::overwrite_existing);
  sqlite3* db = nullptr;
  sqlite3_stmt* st = nullptr;
  int n = -1;
  if (sqlite3_open_v2(copy.c_str(), &db, SQLITE_OPEN_READWRITE, nullptr) == SQLITE_OK &&
      sqlite3_prepare_v2(db, "SELECT COUNT(*) FROM lessonTable WHERE userName = ?", -1, &st,
                         nullptr) == SQLITE_OK &&
      sqlite3_bind_text(st, 1, user.c_str(), -1, SQLITE_TRANSIENT) == SQLITE_OK &&
      sqlite3_step(st) == SQLITE_ROW) {
    n = sqlite3_column_int(st, 0);
  }
  sqlite3_finalize(st);
  sqlite3_close(db);
  for (const char* end : {"", "-wal", "-shm"}) std::filesystem::remove(copy + end);
  return n;
}

TEST_F(SignInService, TheFeedIsCopiedIntoTheDatabaseFileOnceTheLessonViewsStand) {
  startApp();
  signIn("alice", "secret1");
  ASSERT_TRUE(activity().isLogined);
  EXPECT_EQ(storedLessons("alice").size(), 4u);
  EXPECT_EQ(lessonsInFileAlone(documents, "alice"), 4);
}

TEST_F(SignInService, RememberedPasswordsFollowTheBoxOfTheirOwner) {
  startApp();
  // Without the box: the next start shows the name and the password's placeholder.
  signIn("alice", "secret1", false);
  signOut();
  EXPECT_EQ(nameField().text, "alice");
  EXPECT_EQ(passwordField().text, "请输入密码");
  EXPECT_FALSE(passwordField().displayAsPassword);
  EXPECT_FALSE(ticked());
  // A guest visit does not bring it back either.
  signInAsGuest();
  signOut();
  EXPECT_EQ(nameField().text, "alice");
  EXPECT_EQ(passwordField().text, "请输入密码");
  EXPECT_FALSE(passwordField().displayAsPassword);
  EXPECT_FALSE(ticked());
  startApp();
  EXPECT_EQ(nameField().text, "alice");
  EXPECT_EQ(passwordField().text, "请输入密码");
  EXPECT_FALSE(ticked());

  // With the box: filled in, masked, at the next start too; the guest, who
  // signed in last, never becomes the remembered account.
  signIn("bob", "secret2", true);
  signOut();
  signInAsGuest();
  signOut();
  startApp();
  EXPECT_EQ(nameField().text, "bob");
  EXPECT_EQ(passwordField().text, "secret2");
  EXPECT_TRUE(passwordField().displayAsPassword);
  EXPECT_TRUE(ticked());
}

TEST_F(SignInService, GuestOnAFreshDeviceLeavesBothFieldsEmpty) {
  startApp();
  signInAsGuest();
  ASSERT_TRUE(activity().isLogined);
  signOut();
  EXPECT_EQ(nameField().text, "");
  EXPECT_EQ(passwordField().text, "");
  EXPECT_TRUE(passwordField().displayAsPassword);
}

TEST_F(SignInService, WithTheServiceStoppedTheSignInFailsAndTheLockIsFree) {
  std::string url = service->baseUrl();
  service->stop();
  service.reset();
  start(url, now);
  signIn("alice", "secret1");
  EXPECT_EQ(error(), "网络连接失败");
  EXPECT_FALSE(activity().nowBusy);
  EXPECT_FALSE(activity().isLogined);
  EXPECT_EQ(rows("SELECT * FROM userTable"), 0);
}

}  // namespace
}  // namespace quorvia::testing
