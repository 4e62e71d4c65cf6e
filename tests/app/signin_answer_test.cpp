/*
 * Drives the application's sign-in form on the headless harness against a local HTTP server whose
 * answer a test can choose. A test sets the status, body, delay or truncation on AnswerServer,
 * starts the application on its address, signs in, and checks the message, the busy lock, the view
 * and the database tables. The handlers run on the server's side and keep what was posted, so the
 * request and the log record can be compared afterwards. Settings must be in place before the tap
 * that sends the request.
 */
#include <gtest/gtest.h>
#include <httplib.h>

#include <atomic>
#include <mutex>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "signin_fixture.h"
#include "support/ServerThread.h"
#include "util/SignInController.h"

namespace quorvia::testing {
namespace {

const char* feed =
    "<?xml version=\"1.0\" encoding=\"UTF-8\"?><Activity><Lessons>"
    "<Lesson type=\"1\"><Id>7001</Id><DateDate>2025-12-30 19:00:00</DateDate>"
    "<Duration>45</Duration><State>1</State><Remark></Remark><Resources></Resources>"
    "<LastUpdateTime>2025-12-20 08:00:00</LastUpdateTime></Lesson>"
    "</Lessons></Activity>";

// A service whose sign-in answer the test chooses; it keeps what it was sent.
class AnswerServer {
 public:
  AnswerServer() {
    server.Post("/consul/local/login", [this](const httplib::Request& req, httplib::Response& res) {
      // The wait comes before the lock is taken, so lastObj() and loginRecords() do not block
      // while an answer is held back; delayMs is atomic because it is read outside the mutex.
      if (delayMs > 0) std::this_thread::sleep_for(std::chrono::milliseconds(delayMs.load()));
      std::lock_guard<std::mutex> lock(m);
      objs.push_back(req.get_param_value("obj"));
      res.status = status;
      if (!cut) {
        res.set_content(answer, contentType);
        return;
      }
      // Announced longer than it is: the connection ends half-way.
      res.set_content_provider(answer.size() * 2, contentType,
                               [text = answer](size_t offset, size_t, httplib::DataSink& sink) {
                                 // For a body of n bytes the header announces 2n. The first call,
                                 // at offset 0, writes n bytes; the next comes at offset n and
                                 // returns false, which makes httplib drop the connection. `text`
                                 // is a copy because this runs after the handler has returned.
                                 if (offset > 0) return false;
                                 sink.write(text.data(), text.size());
                                 return true;
                               });
    });
    server.Post("/phoneApp/recordLog", [this](const httplib::Request& req, httplib::Response& res) {
      std::lock_guard<std::mutex> lock(m);
      records.push_back(req.get_param_value("sendObject"));
      res.set_content("0", "text/plain");
    });
    // httplib tries handlers in the order they were registered, so this catch-all must stay last.
    // It also covers /phoneApp/startLog, the start log address the fixture configures, which keeps
    // start records out of `records`.
    server.Post(".*", [](const httplib::Request&, httplib::Response& res) {
      res.set_content("0", "text/plain");
    });
    port = thread.start(server);
  }
  std::string url() const { return "http://127.0.0.1:" + std::to_string(port); }
  std::vector<std::string> loginRecords() {
    std::lock_guard<std::mutex> lock(m);
    std::vector<std::string> out;
    for (auto& r : records)
      if (r.find("\"login\"") != std::string::npos) out.push_back(r);
    return out;
  }
  std::string lastObj() {
    std::lock_guard<std::mutex> lock(m);
    return objs.empty() ? std::string() : objs.back();
  }

  std::mutex m;
  std::atomic<int> delayMs{0};
  std::string answer = "-1";
  int status = 200;
  std::string contentType = "text/plain";
  bool cut = false;
  std::vector<std::string> objs, records;
  // Members are destroyed in reverse order: the thread goes before the server, and the mutex and
  // data the handlers use go after both.
  httplib::Server server;
  testsupport::ServerThread thread;
  int port = 0;
};

class SignInAnswers : public SignInApp {
 protected:
  AnswerServer service;
};

// The answers all go to one running application, so each failure must leave the form usable for
// the next. Whitespace around -1 and the form -1.0 still mean a wrong password, while -1abc, an
// empty body and broken markup are network failures.
TEST_F(SignInAnswers, RefusalsAndAnswersThatAreNoFeedEndTheSignInWithNothingWritten) {
  struct Case {
    std::string answer;
    const char* message;
  } cases[] = {
      {" -1\r\n", "用户名或密码错误"}, {"-1", "用户名或密码错误"},
      {"-1.0", "用户名或密码错误"},    {"", "网络连接失败"},
      {"-1abc", "网络连接失败"},       {"<a", "网络连接失败"},
  };
  start(service.url());
  for (const auto& c : cases) {
    SCOPED_TRACE("answer \"" + c.answer + "\"");
    service.answer = c.answer;
    signIn("alice", "secret1");
    EXPECT_EQ(error(), c.message);
    EXPECT_FALSE(spinning());
    EXPECT_FALSE(activity().nowBusy);
    EXPECT_FALSE(activity().isLogined);
    EXPECT_TRUE(onLoginView());
    // rows() returns -1 if its callback never runs, so 0 proves that the query ran and found
    // nothing.
    EXPECT_EQ(rows("SELECT * FROM userTable"), 0);
    EXPECT_EQ(rows("SELECT * FROM lessonTable"), 0);
    // Let a stray record arrive if one was sent.
    pump([] { return false; }, 30);
    EXPECT_TRUE(service.loginRecords().empty());
  }

  // An accepted feed: the record, the row, the lessons, the main panel.
  service.answer = feed;
  signIn("alice", "secret1");
  EXPECT_TRUE(activity().isLogined);
  EXPECT_EQ(activity().viewOrder, ViewOrder::LessonArrangement);
  EXPECT_EQ(activity().lastViewOrder, ViewOrder::LessonArrangement);
  EXPECT_EQ(rows("SELECT * FROM userTable WHERE userName = ?", {"alice"}), 1);
  EXPECT_EQ(rows("SELECT * FROM lessonTable WHERE lessonId = 7001"), 1);
  // The record is a separate request that may arrive after signIn() has returned. front() belongs
  // to this sign-in because the loop left no records.
  ASSERT_TRUE(pump([&] { return !service.loginRecords().empty(); }));
  auto record = nlohmann::json::parse(service.loginRecords().front());
  EXPECT_EQ(record, (nlohmann::json{{"user", "alice"},
                                    {"operation", "login"},
                                    {"platform", "android"},
                                    {"version", "1.04"}}));
  // The request carried the form's name and password and the defaults' counts.
  auto obj = nlohmann::json::parse(service.lastObj());
  EXPECT_EQ(obj["user"]["name"], "alice");
  EXPECT_EQ(obj["user"]["password"], "secret1");
  EXPECT_EQ(obj["user"]["lessonArrangementCount"], 10);
  EXPECT_EQ(obj["user"]["lessonReviewCount"], 20);
  EXPECT_EQ(obj["lessons"], nlohmann::json::array());
}

// Status and body are set against each other: 404 with -1 is not a wrong password, 203 with a
// whole feed is not a sign-in, and 429 shows its own message with either body. An HTML page is
// refused even around an Activity element.
TEST_F(SignInAnswers, OnlyTheServicesAnswerIsASignIn) {
  struct Case {
    int status;
    std::string answer;
    const char* contentType;
    bool cut;
    const char* message;
  };
  const std::string portal =
      "<html><head><title>Wi-Fi</title></head><body><form>请先登录</form></body></html>";
  const Case cases[] = {
      {429, "-1", "text/plain", false, "尝试次数过多，请稍后再试"},
      {429, feed, "text/xml", false, "尝试次数过多，请稍后再试"},
      {500, feed, "text/xml", false, "网络连接失败"},
      {503, "", "text/plain", false, "网络连接失败"},
      {404, "-1", "text/plain", false, "网络连接失败"},
      {203, feed, "text/xml", false, "网络连接失败"},
      {200, portal, "text/html", false, "网络连接失败"},
      {200, "<!DOCTYPE html><html lang=\"zh\"><body><p>登录</p></body></html>", "text/html", false,
       "网络连接失败"},
      {200, "<HTML><BODY>Redirecting</BODY></HTML>", "text/html", false, "网络连接失败"},
      {200, "<!doctype html><Activity><Lessons/></Activity>", "text/html", false, "网络连接失败"},
      {200, feed, "text/xml", true, "网络连接失败"},
  };
  start(service.url());
  for (const auto& c : cases) {
    SCOPED_TRACE(std::to_string(c.status) + " \"" + c.answer.substr(0, 40) + "\"" +
                 (c.cut ? " cut" : ""));
    service.status = c.status;
    service.answer = c.answer;
    service.contentType = c.contentType;
    service.cut = c.cut;
    signIn("alice", "secret1");
    EXPECT_EQ(error(), c.message);
    EXPECT_FALSE(activity().nowBusy);
    EXPECT_FALSE(activity().isLogined);
    EXPECT_TRUE(onLoginView());
    EXPECT_EQ(rows("SELECT * FROM userTable"), 0);
    EXPECT_EQ(rows("SELECT * FROM lessonTable"), 0);
    pump([] { return false; }, 30);
    EXPECT_TRUE(service.loginRecords().empty());
  }
  // The same service's feed with status 200 is a sign-in.
  service.status = 200;
  // contentType is still text/xml from the last row, so only the missing cut separates this answer
  // from the one just refused.
  service.cut = false;
  service.answer = feed;
  signIn("alice", "secret1");
  EXPECT_TRUE(activity().isLogined);
  EXPECT_EQ(rows("SELECT * FROM lessonTable WHERE lessonId = 7001"), 1);
}

TEST_F(SignInAnswers, AnAnswerPastTheDeadlineIsANetworkFailure) {
  start(service.url());
  EXPECT_EQ(root->signInController()->deadlineMs, 60000);
  // The same rule on a shorter deadline: the service holds its answer longer.
  root->signInController()->deadlineMs = 800;
  service.answer = feed;
  // The feed itself is acceptable, so a client that ignored the 800 ms would be signed in after
  // 2500 ms and fail the checks below.
  service.delayMs = 2500;
  fill(nameField(), "alice");
  fill(passwordField(), "secret1");
  const auto started = std::chrono::steady_clock::now();
  h->tap(*form().loginButton);
  ASSERT_TRUE(pump([this] { return !activity().nowBusy; }));
  EXPECT_GE(std::chrono::steady_clock::now() - started, std::chrono::milliseconds(700));
  EXPECT_EQ(error(), "网络连接失败");
  EXPECT_FALSE(activity().isLogined);
  EXPECT_EQ(rows("SELECT * FROM userTable"), 0);
  EXPECT_EQ(rows("SELECT * FROM lessonTable"), 0);
  EXPECT_TRUE(onLoginView());
}

// start() gets no time here, so past and upcoming follow the harness's own clock, which must lie
// between 2025-12-20 10:00 and 2026-01-02 10:00 for lessons 1 and 4 to fall on their sides.
TEST_F(SignInAnswers, KnownLessonsGoUpcomingFirstWithTheirTimesAndWithoutOneNoEntry) {
  start(service.url());
  auto lesson = [](int id, const char* start, const char* updated) {
    DataBaseControl::getInstance().addSql(
        "INSERT INTO lessonTable (lessonId, duration, dateDate, state, remark, userName, "
        "dateClock, hourClock, courseId, teacherId, lastUpdateTime) VALUES (?, 45, "
        "strftime('%J', ?), 1, '', 'alice', 0, 0, 0, 0, strftime('%J', ?))",
        {id, start, updated ? SqlValue(updated) : SqlValue()});
  };
  lesson(1, "2025-12-20 10:00:00", "2025-12-19 07:04:09");  // past
  lesson(2, "2026-01-05 10:00:00", "2025-12-21 00:30:00");  // upcoming
  lesson(3, "2026-01-06 10:00:00", nullptr);                // upcoming, no time
  lesson(4, "2026-01-02 10:00:00", "2025-12-22 12:00:00");  // upcoming, earliest
  signIn("alice", "secret1");
  auto obj = nlohmann::json::parse(service.lastObj());
  // Upcoming lessons come by rising date, 4 then 2, followed by the past lesson 1; lesson 3 is
  // left out for lack of a time. Hours use a 12-hour clock without a leading zero: 00:30 becomes
  // 12:30:00 AM, 07:04:09 becomes 7:04:09 AM.
  EXPECT_EQ(obj["lessons"],
            (nlohmann::json{{{"id", 4}, {"lastUpdateTime", "Mon Dec 22 2025 12:00:00 PM"}},
                            {{"id", 2}, {"lastUpdateTime", "Sun Dec 21 2025 12:30:00 AM"}},
                            {{"id", 1}, {"lastUpdateTime", "Fri Dec 19 2025 7:04:09 AM"}}}));
}

// The placeholders are the fields' actual text, so the form must tell them from typed input;
// otherwise the first tap would send them as name and password.
TEST_F(SignInAnswers, EmptyFieldsAreRefusedByTheFormAndFocusHidesTheMessage) {
  start(service.url());
  EXPECT_EQ(nameField().text, "请输入您的用户名");
  EXPECT_EQ(passwordField().text, "请输入密码");
  EXPECT_FALSE(passwordField().displayAsPassword);
  h->tap(*form().loginButton);
  EXPECT_EQ(error(), "用户名密码不能为空");
  EXPECT_FALSE(activity().nowBusy);
  h->tap(passwordField());
  EXPECT_FALSE(errorShown());
  EXPECT_EQ(passwordField().text, "");
  EXPECT_TRUE(passwordField().displayAsPassword);
  h->type("pw");
  h->tap(*form().loginButton);  // the name still shows its placeholder
  EXPECT_EQ(error(), "用户名密码不能为空");
  h->tap(nameField());
  EXPECT_FALSE(errorShown());
  EXPECT_EQ(nameField().text, "");
  // Leaving a field empty puts its placeholder back, unmasked for the password.
  fill(passwordField(), "");
  h->tap(nameField());
  EXPECT_EQ(passwordField().text, "请输入密码");
  EXPECT_FALSE(passwordField().displayAsPassword);
  pump([] { return false; }, 50);
  EXPECT_EQ(service.lastObj(), "");
}

// The 300 ms delay keeps the request open while the other controls are tapped; the running sign-in
// must still end with its own message.
TEST_F(SignInAnswers, ControlsDoNothingWhileASignInRuns) {
  service.delayMs = 300;
  start(service.url());
  fill(nameField(), "alice");
  fill(passwordField(), "secret1");
  h->tap(*form().loginButton);
  EXPECT_TRUE(activity().nowBusy);
  EXPECT_TRUE(spinning());
  h->tap(*form().probationTextField);
  h->tap(*form().registerButton);
  EXPECT_FALSE(activity().probation);
  EXPECT_EQ(activity().panelOrder, PanelOrder::Main);
  ASSERT_TRUE(settle());
  EXPECT_EQ(error(), "用户名或密码错误");
  EXPECT_EQ(root->registerViewPanel, nullptr);
}

TEST_F(SignInAnswers, AStatementOfTheChainThatFailsStillEndsTheSignIn) {
  start(service.url());
  // The account's row cannot be read or written.
  DataBaseControl::getInstance().addSql("DROP TABLE userTable");
  service.answer = feed;
  // signIn() waits for nowBusy to drop, so a chain that stopped at the failing statement would
  // show up here as a timeout.
  signIn("alice", "secret1");
  EXPECT_EQ(error(), "数据保存失败");
  EXPECT_FALSE(activity().nowBusy);
  EXPECT_FALSE(spinning());
  EXPECT_FALSE(activity().isLogined);
  EXPECT_TRUE(onLoginView());
}

TEST_F(SignInAnswers, TheServiceUnreachableShowsTheNetworkFailure) {
  service.thread.stop();
  start(service.url());
  signIn("alice", "secret1");
  EXPECT_EQ(error(), "网络连接失败");
  EXPECT_FALSE(activity().nowBusy);
  EXPECT_FALSE(spinning());
  // The lock is free: the form works again at once.
  h->tap(*form().loginButton);
  EXPECT_TRUE(activity().nowBusy);
  ASSERT_TRUE(settle());
}

}  // namespace
}  // namespace quorvia::testing
