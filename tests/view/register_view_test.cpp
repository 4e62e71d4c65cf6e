// The registration form: each field's rule as the student leaves the field,
// and the submission against the reference service with each answer code.
#include <gtest/gtest.h>
#include <httplib.h>
#include <sodium.h>

#include <any>
#include <atomic>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <memory>
#include <nlohmann/json.hpp>
#include <string>
#include <thread>
#include <vector>

#include "object/Activity.h"
#include "runtime/testing/Harness.h"
#include "service/Registration.h"
#include "service/Service.h"
#include "support/ServerThread.h"
#include "view/RegisterViewPanel.h"

using quorvia::GestureTypeManager;
using quorvia::ListOrder;
using quorvia::LoadState;
using quorvia::NetworkTypeManager;
using quorvia::PanelOrder;
using quorvia::ViewOrder;
using quorvia::ViewTypeManager;

using quorvia::Activity;
using quorvia::registerViewPanel::ContentPanel;
using quorvia::registerViewPanel::TextPanel;

namespace {

// A file that does not exist yet gives an empty vector, because the stream fails to open and the
// first getline ends the loop. The wait for followups.jsonl relies on this. A non-empty line that
// is not valid JSON makes parse throw.
std::vector<nlohmann::json> jsonLines(const std::filesystem::path& p) {
  std::vector<nlohmann::json> out;
  std::ifstream in(p);
  for (std::string line; std::getline(in, line);) {
    if (!line.empty()) out.push_back(nlohmann::json::parse(line));
  }
  return out;
}

// The reference service on a free port of 127.0.0.1, and the form on the
// headless stage pointed at it.
class Registration : public ::testing::Test {
 protected:
  // The application state of the panels under test, and the input lock as a
  // control that has started a change holds it.
  quorvia::Activity activity;
  quorvia::InputLock::Token held;

  void SetUp() override {
    dir = rt::testing::makeTempDir("quorvia-register-");
    quorvia::service::ServiceOptions o;
    // Port 0 lets the system choose a free port, so service->port() is read only after start has
    // succeeded.
    o.port = 0;
    o.dataDir = std::filesystem::path(dir) / "data";
    o.prewarm = false;
    // The lowest libsodium costs keep the password hashing short, since nearly every submission in
    // these tests waits for it.
    o.pwhashOpsLimit = crypto_pwhash_OPSLIMIT_MIN;
    o.pwhashMemLimit = crypto_pwhash_MEMLIMIT_MIN;
    service = std::make_unique<quorvia::service::Service>(o);
    std::string error;
    // A fatal failure here ends SetUp before the harness exists. GoogleTest then skips the test
    // body but still runs TearDown, which is why that checks h for null.
    ASSERT_TRUE(service->start(error)) << error;
    start("http://127.0.0.1:" + std::to_string(service->port()) + "/register");
  }
  // Builds a new harness and form for the given address. SetUp calls it once, and a test may call
  // it again to point the form at another server. The URL goes in as a setting of the harness, so
  // changing it means a new harness.
  void start(const std::string& registrationUrl) {
    panel.reset();
    h = std::make_unique<rt::testing::Harness>(
        rt::testing::HarnessOptions{.settings = {{"registrationUrl", registrationUrl}}});
    // The activity belongs to the fixture and outlives each harness, so a lock left by an earlier
    // form would carry over. With the lock still taken, submit could not tell a started request
    // from an old one.
    activity.nowBusy.release();
    activity.gestureName = GestureTypeManager::None;
    panel = h->stage().add(rt::make<quorvia::RegisterViewPanel>(activity, 640, 1136));
    h->step();
  }
  void TearDown() override {
    // The stage is emptied while its harness still exists, then the fixture's own reference to the
    // panel goes, then the harness. The service stops before its data directory is removed. The
    // null checks cover a failed SetUp and the test that has already dropped the service.
    if (h) h->stage().removeChildren();
    panel.reset();
    h.reset();
    if (service) service->stop();
    rt::testing::removeTree(dir);
  }
  ContentPanel& form() { return *panel->contentPanel; }
  // Types into a field and leaves it by tapping an empty spot of the form.
  void enter(TextPanel& field, const std::string& text) {
    h->tap(*field.inputField);
    h->type(text);
    // The point lies near the lower left corner of the 640 by 1136 panel. The tap takes the focus
    // off the field, and that is the moment its rule runs and flag and text are settled.
    h->tapAt(5, 1100);
  }
  // The defaults satisfy all the field rules, so a test names just the value it is about.
  void fill(const std::string& phone, const std::string& password = "secret1",
            const std::string& email = "a.b-c@d-e.f", const std::string& name = "Tom Lee") {
    enter(*form().phoneText, phone);
    enter(*form().passwordText, password);
    enter(*form().emailText, email);
    enter(*form().nameText, name);
  }
  // Taps the register button and runs frames until the answer has arrived.
  bool submit() {
    h->tap(*form().registerButton);
    // The press takes the lock at once when a request starts. If it is still free, the button
    // stayed quiet, and this must be told apart here, because the wait below would otherwise
    // succeed immediately.
    if (!activity.nowBusy) return false;
    return h->runUntil(
        [this] {
          // The answer comes over a real socket, so each round gives up a millisecond of real time
          // for it to arrive.
          std::this_thread::sleep_for(std::chrono::milliseconds(1));
          return !activity.nowBusy;
        },
        4000);
  }
  // Gives the text only when both the form and its message field are visible. Text left in a
  // hidden field therefore counts as no message, and so does the state after a success.
  std::string message() {
    return form().form->visible && form().messageField->visible ? form().messageField->text
                                                                : std::string();
  }
  std::filesystem::path data(const char* file) {
    return std::filesystem::path(dir) / "data" / file;
  }

  std::string dir;
  std::unique_ptr<quorvia::service::Service> service;
  std::unique_ptr<rt::testing::Harness> h;
  std::shared_ptr<quorvia::RegisterViewPanel> panel;
};

}  // namespace

TEST_F(Registration, EachFieldKeepsItsRuleWhenItIsLeft) {
  struct Case {
    int field;  // 0 phone, 1 password, 2 e-mail, 3 English name
    const char* text;
    bool valid;
  };
  // Most of the invalid rows miss a rule narrowly. Ten and twelve digits surround the valid
  // eleven, and the five-character Chinese password has fifteen bytes, so a minimum of six counted
  // in bytes would wrongly accept it. In the last part of an e-mail address an underscore passes
  // and a hyphen does not.
  const Case cases[] = {
      {0, "13800138000", true},
      {0, "1380013800", false},
      {0, "138001380001", false},
      {0, "1380013800a", false},
      {0, "1380013 800", false},
      {0, "１３８００１３８０００", false},  // full-width digits
      {1, "123456", true},
      {1, "12345", false},
      {1, "密码一二三四", true},  // six characters, eighteen bytes
      {1, "密码一二三", false},
      {2, "a.b-c@d-e.f", true},
      {2, "user@example.com", true},
      {2, "a@b.c.d_e", true},
      {2, "a@b.c-d", false},
      {2, "user@example", false},
      {2, "a@.b", false},
      {2, "us er@example.com", false},
      {2, "user+tag@example.com", false},
      {2, "a@b@c.d", false},
      {3, "Tom Lee", true},
      {3, "Tom", true},
      {3, "Jean-Luc", false},
      {3, "José", false},
      {3, "Tom2", false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    // The order in the vector must match the numbers in Case::field. The vector is a temporary,
    // but the reference stays good because the form holds the panels too.
    auto& f = *std::vector<std::shared_ptr<TextPanel>>{form().phoneText, form().passwordText,
                                                       form().emailText, form().nameText}[c.field];
    // All rows share one form, so the field is cleared of the text and flag of the row before.
    f.setClear();
    enter(f, c.text);
    EXPECT_EQ(f.flag, c.valid);
    // The error text replaces what was typed in the same input, so the rejected value can no
    // longer be read from the field.
    EXPECT_EQ(f.getContent(), c.valid ? std::string(c.text) : f.errorText);
    // The password shows masked while valid, its error text readable.
    if (c.field == 1) {
      EXPECT_EQ(f.inputField->displayAsPassword, c.valid);
    }
  }
}

TEST_F(Registration, EmptyOrPlaceholderCountsAsEmptyAndFocusEmptiesTheField) {
  auto& password = *form().passwordText;
  EXPECT_EQ(password.getContent(), "请输入密码");
  h->tap(*password.inputField);
  EXPECT_EQ(password.getContent(), "");
  EXPECT_TRUE(password.inputField->displayAsPassword);
  h->tapAt(5, 1100);
  EXPECT_EQ(password.getContent(), "请输入密码");
  EXPECT_FALSE(password.inputField->displayAsPassword);
  EXPECT_FALSE(password.flag);

  auto& phone = *form().phoneText;
  // The placeholder is ordinary text in the input, so typing exactly that text counts as having
  // entered nothing.
  enter(phone, "请输入您的手机号");
  EXPECT_EQ(phone.getContent(), "请输入您的手机号");
  EXPECT_FALSE(phone.flag);
  // The error text is emptied too when the field is entered again.
  enter(phone, "12");
  h->tap(*phone.inputField);
  EXPECT_EQ(phone.getContent(), "");
}

TEST_F(Registration, AnInvalidFieldKeepsTheButtonQuiet) {
  fill("13800138000", "12345");
  h->tap(*form().registerButton);
  EXPECT_FALSE(activity.nowBusy);
  EXPECT_EQ(message(), "");
  // A few more frames give a request sent by mistake the chance to go out before the file is
  // looked for.
  h->step(10);
  EXPECT_FALSE(std::filesystem::exists(data("registrations.jsonl")));
}

TEST_F(Registration, SuccessSendsEveryFieldEncodedAndTheFollowUp) {
  // The last field is still being typed in when the button is pressed: the
  // press takes the focus off it, so it is checked before the tap.
  enter(*form().phoneText, "13800138001");
  // The password holds characters with a meaning in a form-encoded body: ampersand, equals, plus,
  // percent and spaces. Without encoding it would arrive cut or changed, and the check against the
  // stored hash would fail.
  enter(*form().passwordText, "pa& = + %ss");
  enter(*form().emailText, "a.b-c@d-e.f");
  // Typed without enter, which would tap elsewhere afterwards, so the name field still has the
  // focus when submit presses the button.
  h->tap(*form().nameText->inputField);
  h->type("Tom Lee");
  ASSERT_TRUE(submit());
  EXPECT_FALSE(form().form->visible);
  EXPECT_TRUE(form().successView->visible);
  EXPECT_FALSE(form().loading->visible);

  auto regs = jsonLines(data("registrations.jsonl"));
  ASSERT_EQ(regs.size(), 1u);
  EXPECT_EQ(regs[0]["telphone"], "13800138001");
  EXPECT_EQ(regs[0]["email"], "a.b-c@d-e.f");
  EXPECT_EQ(regs[0]["ename"], "Tom Lee");
  EXPECT_TRUE(
      quorvia::service::Registration::verifyPassword(regs[0]["passwordHash"], "pa& = + %ss"));
  // The follow-up is not covered by the wait in submit, so its file is polled until it has a line.
  ASSERT_TRUE(h->runUntil(
      [&] {
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
        return !jsonLines(data("followups.jsonl")).empty();
      },
      2000));

  // Opened again: four empty fields, none valid, the form in place.
  panel->changeRegister();
  EXPECT_TRUE(form().form->visible);
  EXPECT_FALSE(form().successView->visible);
  EXPECT_EQ(form().phoneText->getContent(), "请输入您的手机号");
  EXPECT_FALSE(form().phoneText->flag || form().passwordText->flag || form().emailText->flag ||
               form().nameText->flag);
}

TEST_F(Registration, EachAnswerCodeHasItsMessage) {
  struct Case {
    const char* forced;  // the service's answer, "" for its own rules
    const char* phone;
    const char* password;
    const char* shown;
    bool success;
  };
  // Declared before the table and kept to the end of the test, because a row stores only the
  // pointer from c_str().
  const std::string tooLong(300, 'x');  // the form's rule takes it, the service's does not
  // The order of the rows matters: the second repeats the number the first has registered and so
  // gets the real duplicate answer. White space around an answer is ignored, so " -1 \r\n" counts
  // as -1. In "-5\n-1" a line break remains inside, so neither code is taken and the general
  // failure message appears. A single line of plain text is shown as it is, a single line of HTML
  // is not.
  const Case cases[] = {
      {"", "13900139000", "secret1", "", true},
      {"", "13900139000", "secret1", "您已经注册过，可以直接登录。", false},
      {"", "13900139001", tooLong.c_str(), "提交数据有误!", false},
      {"-3", "13900139002", "secret1", "你是从哪里访问本页的呀？", false},
      {"-4", "13900139002", "secret1", "授权已经过期。请退出页面后重新进入!", false},
      {"-5", "13900139002", "secret1", "提交数据有误!", false},
      {"系统维护中，请稍后再试", "13900139002", "secret1", "系统维护中，请稍后再试", false},
      {"0\n", "13900139003", "secret1", "", true},
      {" -1 \r\n", "13900139004", "secret1", "您已经注册过，可以直接登录。", false},
      // What is no answer of the registration: a service page, nothing, several lines.
      {"<!DOCTYPE html>\n<html><body><h1>502 Bad Gateway</h1></body></html>", "13900139005",
       "secret1", "注册失败，请稍后再试", false},
      {"<html><body>Service Unavailable</body></html>", "13900139005", "secret1",
       "注册失败，请稍后再试", false},
      {" \r\n", "13900139005", "secret1", "注册失败，请稍后再试", false},
      {"-5\n-1", "13900139005", "secret1", "注册失败，请稍后再试", false},
      {"Error\r\nat line 3", "13900139005", "secret1", "注册失败，请稍后再试", false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.forced) + " " + c.phone);
    service->forceRegistrationAnswer(c.forced);
    // Reopening brings the form back after a row that ended in the success view, and fill needs
    // its fields.
    panel->changeRegister();
    fill(c.phone, c.password);
    ASSERT_TRUE(submit());
    EXPECT_EQ(form().successView->visible, c.success);
    EXPECT_EQ(message(), c.shown);
    if (std::string(c.shown) == "您已经注册过，可以直接登录。") {
      // The phone field is reset, so the button waits for a new number.
      EXPECT_EQ(form().phoneText->getContent(), "请输入您的手机号");
      EXPECT_FALSE(form().phoneText->flag);
    } else if (!c.success) {
      EXPECT_EQ(form().phoneText->getContent(), c.phone);
    }
  }
  // A message goes away after 3000 ms.
  h->advance(2900);
  EXPECT_NE(message(), "");
  // The last row ends in a failure, so its message is the one being timed: still there after 2900
  // ms, gone at 3100 ms.
  h->advance(200);
  EXPECT_EQ(message(), "");
}

TEST_F(Registration, TheSuccessViewLeadsToTheLoginWithTheNewNumber) {
  std::string sent;
  auto listening = panel->on(ContentPanel::RegisteredLogin, [&](rt::Event& e) {
    // The pointer form of any_cast gives null for a payload of another type, so sent stays empty
    // and the comparison below fails instead of an exception ending the test.
    if (const auto* phone = std::any_cast<std::string>(&e.payload)) sent = *phone;
  });
  bool closed = false;
  auto closing = panel->on("panelChange", [&](rt::Event&) { closed = true; });
  EXPECT_FALSE(form().loginButton->visible);
  fill("13900139010");
  ASSERT_TRUE(submit());
  ASSERT_TRUE(form().successView->visible);
  ASSERT_TRUE(form().loginButton->visible);
  h->tap(*form().loginButton);
  EXPECT_EQ(sent, "13900139010");
  EXPECT_TRUE(closed);
  EXPECT_EQ(activity.panelOrder, PanelOrder::Main);
  // The next opening shows the form again, without the button.
  activity.nowBusy.release();
  panel->changeRegister();
  EXPECT_FALSE(form().loginButton->visible);
  EXPECT_TRUE(form().form->visible);
}

TEST_F(Registration, TooManyAttemptsAndOtherStatusesHaveTheirMessages) {
  httplib::Server other;
  // One request per connection, so no idle connection from a finished round keeps the server
  // occupied.
  other.set_keep_alive_max_count(1);
  // Atomic because the handler reads it on the server's side while the loop below changes it.
  // Server and status are declared before the ServerThread, so they are destroyed after it.
  std::atomic<int> status{429};
  other.Post(".*", [&](const httplib::Request&, httplib::Response& res) {
    res.status = status;
    if (status == 429) res.set_header("Retry-After", "60");
    // The body is the code for success in all three rounds. Only the status can therefore cause
    // the failure, and 202 shows that another status of the 2xx range is not taken as success
    // either.
    res.set_content("0", "text/plain");
  });
  quorvia::testsupport::ServerThread thread;
  const int port = thread.start(other);
  ASSERT_GT(port, 0);
  for (int s : {429, 500, 202}) {
    SCOPED_TRACE(s);
    status = s;
    start("http://127.0.0.1:" + std::to_string(port) + "/register");
    fill("13800138001");
    ASSERT_TRUE(submit());
    EXPECT_EQ(message(), s == 429 ? "尝试次数过多，请稍后再试" : "网络连接失败");
    EXPECT_TRUE(form().form->visible);
    EXPECT_FALSE(form().successView->visible);
    EXPECT_EQ(form().phoneText->getContent(), "13800138001");
  }
}

TEST_F(Registration, ATransportFailureShowsTheNetworkMessageAndKeepsTheForm) {
  // The port is read while the service still exists. After the stop nothing listens there, so the
  // request fails without any HTTP answer.
  const int port = service->port();
  service->stop();
  service.reset();
  start("http://127.0.0.1:" + std::to_string(port) + "/register");
  fill("13800138000");
  ASSERT_TRUE(submit());
  EXPECT_EQ(message(), "网络连接失败");
  EXPECT_TRUE(form().form->visible);
  EXPECT_EQ(form().phoneText->getContent(), "13800138000");
  // The field stays valid as well as filled, so the student can press the button again without
  // typing anything anew.
  EXPECT_TRUE(form().phoneText->flag);
}
