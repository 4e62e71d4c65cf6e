#pragma once

#include <memory>
#include <string>
#include <vector>

#include "object/InputLock.h"

#include "object/SqlObject.h"
#include "runtime/app/LocalDateTime.h"
#include "runtime/display/Bitmap.h"
#include "runtime/display/Graphics.h"
#include "runtime/display/TextField.h"
#include "runtime/event/Connection.h"

namespace rt {
class HttpTransfer;
}

namespace quorvia {

class Activity;
class SignInController;
class BitmapScale9Grid;
class Loading;
class ShowStatusFixSprite;
class ShowStatusStretchSprite;
}  // namespace quorvia

namespace quorvia::loginPanel {

// The sign-in form of the login view: the two fields in their box, the
// remember-password box, the error line and the spinner, the register and
// login buttons, the guest link and the logo. The sign-in itself is the
// controller's; the form asks for it with the input lock taken, shows the
// spinner while it runs, and its message when it fails. When it succeeds the
// form sends "loginStart" (bubbling); the lock and the spinner stay until the
// main panel has the lesson views in place.
class ContentPanel : public rt::Sprite {
 public:
  Activity& activity;
  // The input lock while a change that this view started runs.
  InputLock::Token busy;
  SignInController& signInController;
  static constexpr const char* namePlaceholder = "请输入您的用户名";
  static constexpr const char* passwordPlaceholder = "请输入密码";
  static constexpr const char* emptyFieldsMessage = "用户名密码不能为空";
  // The text button under a network failure that opens the stored lessons.
  static constexpr const char* offlineOffer = "离线使用";

  ContentPanel(Activity& activity, SignInController& signInController, int showWidth,
               int showHeight);
  ~ContentPanel() override;

  int showWidth = 0;
  int showHeight = 0;

  std::shared_ptr<BitmapScale9Grid> textBackground;
  std::shared_ptr<rt::TextField> userNameTextField;
  std::shared_ptr<rt::TextField> passwordTextField;
  std::shared_ptr<ShowStatusFixSprite> rememberPasswordButton;
  std::shared_ptr<rt::TextField> rememberPasswordTextField;
  std::shared_ptr<rt::Bitmap> errorBitmap;
  std::shared_ptr<rt::TextField> errorTextField;
  std::shared_ptr<Loading> loading;
  std::shared_ptr<ShowStatusStretchSprite> registerButton;
  std::shared_ptr<ShowStatusStretchSprite> loginButton;
  std::shared_ptr<rt::TextField> offlineButton;
  std::shared_ptr<rt::TextField> probationTextField;
  std::shared_ptr<rt::Bitmap> logo;

  // What the fields show again after a guest has signed out: the account
  // that signed in (or was restored) last, and whether its owner chose to
  // have the password remembered.
  std::string lastName = namePlaceholder;
  std::string lastPassword = passwordPlaceholder;
  bool lastRememberPassword = true;

  // Refreshes the fields from the state; hides the error line and the spinner.
  void setUI();
  void hideLoadingIndicator();
  // Puts a message into the error line and shows it.
  void showMessage(const std::string& message);
  bool rememberPasswordTicked() const;
  // A registration was accepted: its phone number in the name field, the
  // password field empty.
  void showRegistered(const std::string& phone);

  // The student's intents: sign in with the form's account, or as the guest.
  void loginButtonClick();
  void probationTextFieldClick();
  // "离线使用": the stored lessons without the service.
  void offlineButtonClick();
  // What the form shows when the sign-in ends.
  void loginSuccess();
  void loginError(const std::string& message);

 private:
  void build();
  void layout();
  void listen();
  void showName(const std::string& name);
  void showPassword(const std::string& password);
  void setTicked(bool ticked);
  void loginStart(bool guest);
  // Hides the error line and the offline offer.
  void hideMessage();
  // Shows or hides the offer; the buttons below make room for it.
  void showOffer(bool shown);
  // The account and password of the sign-in under way, shown again after a
  // guest visit once the account is stored.
  std::string signInName_;
  std::string signInPassword_;
  std::vector<rt::Connection> connections_;
};

}  // namespace quorvia::loginPanel
