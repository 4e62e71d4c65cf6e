#pragma once

#include <memory>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>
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
class DownLoadControl;
class BitmapScale9Grid;
class Loading;
class ShowStatusFixSprite;
class ShowStatusStretchSprite;
}  // namespace quorvia

namespace quorvia::loginPanel {

// The sign-in form of the login view and the sign-in behind it: the two
// fields in their box, the remember-password box, the error line and the
// spinner, the register and login buttons, the guest link and the logo.
//
// A sign-in reads the account's stored preferences and known lessons, posts
// them with the name and password, and on an accepted answer sends the login
// usage record, writes the account's row, imports the feed, rebuilds the lists
// and sends "loginStart" (bubbling). The input lock is held from the start of
// a sign-in; a failed one releases it and shows its message.
class ContentPanel : public rt::Sprite {
 public:
  Activity& activity;
  // The input lock while a change that this view started runs.
  InputLock::Token busy;
  DownLoadControl& downLoadControl;
  static constexpr const char* namePlaceholder = "请输入您的用户名";
  static constexpr const char* passwordPlaceholder = "请输入密码";
  static constexpr const char* emptyFieldsMessage = "用户名密码不能为空";
  static constexpr const char* refusedMessage = "用户名或密码错误";
  static constexpr const char* networkMessage = "网络连接失败";
  // The answer was accepted but the device could not store the account.
  static constexpr const char* storageMessage = "数据保存失败";

  ContentPanel(Activity& activity, DownLoadControl& downLoadControl, int showWidth, int showHeight);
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
  std::shared_ptr<rt::TextField> probationTextField;
  std::shared_ptr<rt::Bitmap> logo;

  // What the fields show again after a guest has signed out: the account
  // that signed in (or was restored) last, and whether its owner chose to
  // have the password remembered.
  std::string lastName = namePlaceholder;
  std::string lastPassword = passwordPlaceholder;
  bool lastRememberPassword = true;
  // The known-lessons list of the request being prepared.
  nlohmann::json lessons = nlohmann::json::array();
  // The sign-in request while it runs.
  std::shared_ptr<rt::HttpTransfer> request;

  // Refreshes the fields from the state; hides the error line and the spinner.
  void setUI();
  void hideLoadingIndicator();
  // Puts a message into the error line and shows it.
  void showMessage(const std::string& message);
  bool rememberPasswordTicked() const;
  // A registration was accepted: its phone number in the name field, the
  // password field empty.
  void showRegistered(const std::string& phone);

  // The sign-in (steps in the order they run).
  void getUserInfoBeforeLogin(const SqlResult& result);
  void loginButtonClick();
  void probationTextFieldClick();
  void loginStart();
  void getUserInfoAtLogin(const SqlResult& result);
  void getLessonArrangementInfo(const SqlResult& result);
  void lessonReviewCount(const SqlResult& result);
  void getDataURLLoaderComplete(const std::string& answer);
  void getDataURLLoaderIoError(const std::string& reason);
  void getUserInfoAfterLogin(const SqlResult& result);
  void sendLog();
  void loginSuccess();
  void loginError(const std::string& message);

  // Whether an answer refuses the sign-in: a text that, read as a number with
  // surrounding white space ignored, is -1.
  static bool isRefusal(const std::string& answer);

 private:
  void build();
  void layout();
  void listen();
  void showName(const std::string& name);
  void showPassword(const std::string& password);
  void setTicked(bool ticked);
  void addKnownLessons(const SqlResult& result);
  void sendLoginStart();
  std::string signInName_;
  std::string signInPassword_;
  bool rowWritten_ = false;
  std::vector<rt::Connection> connections_;
};

}  // namespace quorvia::loginPanel
