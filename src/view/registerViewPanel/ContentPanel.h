#pragma once

#include <memory>
#include <string>
#include <vector>

#include "object/InputLock.h"
#include "runtime/display/Bitmap.h"
#include "runtime/display/Graphics.h"
#include "runtime/display/TextField.h"
#include "runtime/event/Connection.h"
#include "view/comp/Loading.h"
#include "view/comp/ShowStatusStretchSprite.h"
#include "view/registerViewPanel/TextPanel.h"

namespace rt {
class HttpTransfer;
}

namespace quorvia {
class Activity;
}  // namespace quorvia

namespace quorvia::registerViewPanel {

// The registration form: the four fields, the register button, the spinner
// and the message line; and the success view in place of the form after a
// registration was accepted.
class ContentPanel : public rt::Sprite {
 public:
  Activity& activity;
  // The input lock while a change that this view started runs.
  InputLock::Token busy;
  static constexpr int MessageMs = 3000;
  static constexpr const char* NetworkError = "网络连接失败";
  // The service refuses more registrations from here for a while (HTTP 429).
  static constexpr const char* TooManyAttempts = "尝试次数过多，请稍后再试";
  // Shown for an answer that is not a one-line code or text: a service page,
  // an empty body, several lines.
  static constexpr const char* FailedMessage = "注册失败，请稍后再试";
  // A longer answer is taken for a page rather than a message.
  static constexpr size_t MaxAnswerBytes = 200;
  // Sent (bubbling, the phone number as payload) by the success view's login
  // button before it closes the panel.
  static constexpr const char* RegisteredLogin = "registeredLogin";

  ContentPanel(Activity& activity, int width, int height);
  ~ContentPanel() override;

  int showWidth = 0;
  int showHeight = 0;

  std::shared_ptr<rt::Sprite> form;
  std::shared_ptr<TextPanel> phoneText, passwordText, emailText, nameText;
  std::shared_ptr<ShowStatusStretchSprite> registerButton;
  std::shared_ptr<Loading> loading;
  std::shared_ptr<rt::TextField> messageField;
  std::shared_ptr<rt::Sprite> successView;
  // The success view's "去登录": back to the login view with the new number.
  std::shared_ptr<ShowStatusStretchSprite> loginButton;
  // The phone number of the registration that was accepted.
  std::string registeredPhone;

  // Every field back to its placeholder, the form shown, the success view hidden.
  void reset();
  // The register button's tap.
  void registerClick();
  // The answer to the registration (the body as text) and a transport failure.
  void registerComplete(const std::string& body);
  void registerError(const std::string& reason);
  // Shows a message for MessageMs.
  void showMessage(const std::string& text);
  // The message for an answer (the body as it came); "" for success.
  static std::string messageFor(const std::string& answer);
  // Whether the body is a short one-line answer rather than a page or nothing.
  static bool plainAnswer(const std::string& answer);
  // The success view's login button: back to the login view.
  void loginClick();

 private:
  std::vector<std::shared_ptr<TextPanel>> fields() const;
  std::vector<rt::Connection> connections_;
  rt::Connection messageTimer_;
  double messageY_ = 0;  // the message line's place below the spinner
  std::shared_ptr<rt::HttpTransfer> request_;
  // The HTTP status of the registration's answer (0 before one arrives).
  int answerStatus_ = 0;
};

}  // namespace quorvia::registerViewPanel
