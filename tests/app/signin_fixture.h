#pragma once

#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "QuorviaForAndroid.h"
#include "object/Activity.h"
#include "object/SqlObject.h"
#include "runtime/display/Stage.h"
#include "runtime/testing/Harness.h"
#include "util/DataBaseControl.h"
#include "util/DownLoadControl.h"
#include "view/MainPanel.h"
#include "view/comp/Loading.h"
#include "view/comp/ShowStatusFixSprite.h"
#include "view/comp/ShowStatusStretchSprite.h"
#include "view/mainPanel/NavigatorPanel.h"
#include "view/mainPanel/ViewPanel.h"
#include "view/mainPanel/viewPanel/loginPanel/ContentPanel.h"
#include "view/mainPanel/viewPanel/loginPanel/LoginPanel.h"

namespace quorvia::testing {

// The application started on the headless harness (first run done), pointed
// at a service, with the login view in place; and what a student does on it.
class SignInApp : public ::testing::Test {
 protected:
  void TearDown() override { stop(); }

  // Starts (or starts again, on the same documents folder) the application.
  // Without `firstRunDone` the introduction is shown first.
  void start(const std::string& baseUrl, int64_t epochMs = 0, int width = 640, int height = 1136,
             bool firstRunDone = true) {
    stop();
    state_ = std::make_unique<Activity>();  // a fresh start has a fresh state
    rt::testing::HarnessOptions o;
    o.width = width;
    o.height = height;
    o.networkType = "mobile";  // nothing downloads on its own
    if (documents.empty()) documents = rt::testing::makeTempDir("quorvia-signin-");
    o.documentsDirectory = documents;
    o.settings = {{"serviceBaseUrl", baseUrl},
                  {"startLogUrl", baseUrl + "/phoneApp/startLog"},
                  {"registrationUrl", baseUrl + "/register"}};
    h = std::make_unique<rt::testing::Harness>(o);
    if (epochMs) h->clock().setEpochMs(epochMs);
    if (firstRunDone) DataBaseControl::getInstance().replaceVersion(activity().version);
    root = rt::make<QuorviaForAndroid>(activity());
    h->stage().addChild(root);
    if (firstRunDone) {
      ASSERT_TRUE(h->waitUntil([this] { return !activity().nowBusy; }, 100));
    }
  }
  void stop() {
    if (!h) return;
    h->stage().removeChildren();
    root.reset();
    DataBaseControl::resetInstance();
    h.reset();
  }
  void removeDocuments() {
    stop();
    rt::testing::removeTree(documents);
    documents.clear();
  }
  ~SignInApp() override { removeDocuments(); }

  // The state of the running application.
  Activity& activity() { return *state_; }
  MainPanel& mainPanel() { return *root->mainPanel; }
  LoginPanel& login() { return *mainPanel().viewPanel->loginPanel; }
  loginPanel::ContentPanel& form() { return *login().content; }
  rt::TextField& nameField() { return *form().userNameTextField; }
  rt::TextField& passwordField() { return *form().passwordTextField; }
  bool ticked() { return form().rememberPasswordTicked(); }
  bool errorShown() { return form().errorTextField->visible; }
  std::string error() { return errorShown() ? form().errorTextField->text : std::string(); }
  bool spinning() { return form().loading->visible; }

  // Frames with real time passing, until the condition holds (bounded).
  bool pump(const std::function<bool()>& done, int maxMs = 30000) {
    auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(maxMs);
    while (!done()) {
      if (std::chrono::steady_clock::now() > end) return false;
      h->step();
      std::this_thread::sleep_for(std::chrono::microseconds(500));
    }
    return true;
  }
  bool settle() {
    return pump([this] { return !activity().nowBusy; });
  }

  // Types into a field as a student does: tap it, clear it, type.
  void fill(rt::TextField& field, const std::string& text) {
    h->tap(field);
    h->backspace(static_cast<int>(field.text.size()) + 1);
    h->type(text);
  }
  void setTicked(bool on) {
    if (ticked() != on) h->tap(*form().rememberPasswordButton);
  }
  // Fills the form and taps the login button; waits until the sign-in has ended.
  void signIn(const std::string& name, const std::string& password, bool remember = true) {
    fill(nameField(), name);
    fill(passwordField(), password);
    setTicked(remember);
    h->tap(*form().loginButton);
    ASSERT_TRUE(settle());
  }
  void signInAsGuest() {
    h->tap(*form().probationTextField);
    ASSERT_TRUE(settle());
  }
  void signOut() {
    rt::Node* button = h->find("logoutButton");
    ASSERT_NE(button, nullptr);
    h->tap(*button);
    ASSERT_TRUE(settle());
  }
  bool onLoginView() {
    return activity().viewOrder == ViewOrder::Login &&
           activity().lastViewOrder == ViewOrder::Login &&
           activity().viewName == ViewTypeManager::Login;
  }
  int rows(const std::string& sql, std::vector<SqlValue> values = {}) {
    int n = -1;
    DataBaseControl::getInstance().addSql(
        sql, std::move(values), [&](const SqlResult& r) { n = static_cast<int>(r.data.size()); });
    return n;
  }

  std::string documents;
  std::unique_ptr<Activity> state_ = std::make_unique<Activity>();
  // The input lock as a control that has started a change holds it.
  InputLock::Token held;
  std::unique_ptr<rt::testing::Harness> h;
  std::shared_ptr<QuorviaForAndroid> root;
};

}  // namespace quorvia::testing
