// Offline use: the switch stored with the account (and the migration that
// gives an earlier database its column), the offer under a network failure,
// the lessons opened from storage with the banner, and the quiet sign-in that
// ends it when the service answers again.
#include <gtest/gtest.h>

#include <fstream>
#include <nlohmann/json.hpp>
#include <string>

#include "service/Service.h"
#include "signin_fixture.h"

namespace quorvia::testing {
namespace {

class OfflineUse : public SignInApp {
 protected:
  void SetUp() override {
    dataDir = rt::testing::makeTempDir("quorvia-offline-");
    nlohmann::json fixture = {
        {"accounts",
         {{{"name", "alice"},
           {"password", "secret1"},
           {"lessons",
            {{{"id", 101},
              {"dateDate", "2026-03-11 09:00:00"},
              {"course",
               {{"id", 501},
                {"classTitle", "Unit1 Lesson1 Hello"},
                {"decks", {{{"name", "d101"}, {"pageSizes", {1500, 1200}}}}}}},
              {"recordings", {{{"name", "r101"}, {"size", 30000}}}}},
             {{"id", 102}, {"dateDate", "2026-03-02 09:00:00"}}}}}}}};
    std::ofstream(dataDir + "/fixture.json") << fixture.dump();
    startService(0);
  }
  void TearDown() override {
    stop();
    if (service) service->stop();
    rt::testing::removeTree(dataDir);
  }
  void startService(int port) {
    service::ServiceOptions o;
    o.port = port;
    o.dataDir = dataDir + "/data";
    o.fixture = dataDir + "/fixture.json";
    o.prewarm = false;
    o.renderThreads = 1;
    o.now = static_cast<std::time_t>(now / 1000);
    service = std::make_unique<service::Service>(o);
    std::string err;
    ASSERT_TRUE(service->start(err)) << err;
  }
  void stopService() {
    port = service->port();
    service->stop();
    service.reset();
  }
  bool allowedInStorage(const std::string& name) {
    bool on = false;
    DataBaseControl::getInstance().selectUserPreferences(name, [&on](const SqlResult& r) {
      if (!r.data.empty()) on = r.data[0].getBool("allowOffline");
    });
    return on;
  }
  std::vector<std::string> userColumns() {
    std::vector<std::string> out;
    DataBaseControl::getInstance().addSql("PRAGMA table_info(userTable)", {},
                                          [&out](const SqlResult& r) {
                                            for (const auto& row : r.data)
                                              out.push_back(row.getText("name"));
                                          });
    return out;
  }

  int64_t now = rt::LocalDateTime{2026, 3, 10, 10}.toEpochMs();
  int port = 0;
  std::string dataDir;
  std::unique_ptr<service::Service> service;
};

// A database written before offline use existed: userTable as that version
// made it, with the account it stored. At the next start the column is added
// (off), the account is restored and signs in, and the switch is stored.
TEST_F(OfflineUse, ADatabaseOfTheVersionBeforeGetsTheColumnAndKeepsWorking) {
  start(service->baseUrl(), now);
  signIn("alice", "secret1");
  ASSERT_TRUE(activity().isLogined);
  const int lessons = rows("SELECT lessonId FROM lessonTable");
  ASSERT_EQ(lessons, 2);
  // userTable exactly as the version before made it, with the same rows.
  auto& db = DataBaseControl::getInstance();
  for (const char* sql :
       {"CREATE TABLE userTableBefore (userName TEXT PRIMARY KEY, password TEXT, "
        "rememberPassword Boolean, autoDownUnderWifi Boolean, lessonArrangementCount INTEGER, "
        "lessonReviewCount INTEGER, autoPlayAudioAtBackground Boolean, lastLoginTime Date)",
        "INSERT INTO userTableBefore SELECT userName, password, rememberPassword, "
        "autoDownUnderWifi, lessonArrangementCount, lessonReviewCount, "
        "autoPlayAudioAtBackground, lastLoginTime FROM userTable",
        "DROP TABLE userTable", "ALTER TABLE userTableBefore RENAME TO userTable"}) {
    bool ran = false;
    db.addSql(sql, {}, [&ran](const SqlResult&) { ran = true; });
    ASSERT_TRUE(ran) << sql;
  }
  ASSERT_EQ(userColumns().size(), 8u);

  start(service->baseUrl(), now);
  const auto columns = userColumns();
  EXPECT_NE(std::find(columns.begin(), columns.end(), "allowOffline"), columns.end());
  EXPECT_EQ(nameField().text, "alice");
  EXPECT_FALSE(allowedInStorage("alice"));
  // The password stayed readable: the form shows it and the sign-in works.
  h->tap(*form().loginButton);
  ASSERT_TRUE(settle());
  EXPECT_TRUE(activity().isLogined) << error();
  EXPECT_FALSE(activity().user->allowOffline);
  EXPECT_EQ(rows("SELECT lessonId FROM lessonTable"), lessons);
  DataBaseControl::getInstance().updateUserAllowOffline("alice", true);
  EXPECT_TRUE(allowedInStorage("alice"));

  // A third start finds the column in place and the choice kept.
  start(service->baseUrl(), now);
  EXPECT_EQ(userColumns().size(), 9u);
  signIn("alice", "secret1");
  EXPECT_TRUE(activity().user->allowOffline);
}

}  // namespace
}  // namespace quorvia::testing
