#pragma once

#include <memory>
#include <string>

#include <nlohmann/json.hpp>

#include "util/XmlParse.h"

#include "object/InputLock.h"
#include "object/SqlObject.h"
#include "runtime/event/Connection.h"

namespace pugi {
class xml_document;
}

namespace rt {
class HttpTransfer;
}

namespace quorvia {

class Activity;
class DownLoadControl;
class OfflineSync;

// The sign-in and the sync behind it, apart from the form that asks for it.
//
// A sign-in runs in steps, each a member of its own so that another way to
// reach an account (or another way to import) can take the place of one:
//   request   reads the account's stored preferences and known lessons and
//             posts them with the name and password;
//   answer    reads the service's answer: a refusal, or a feed that is parsed
//             before anything is sent or written;
//   store     sends the login usage record and writes the account's row;
//   import    stores the feed, whole or not at all;
//   load      rebuilds every list of the state from the database.
// It ends in `succeeded` (the lists are loaded, the input lock is still held:
// whoever shows the lessons hands it on and releases it) or in `failed` with
// the message to show (the lock is released).
//
// The input lock is held from the start of a sign-in in `busy`.
class SignInController {
 public:
  static constexpr const char* refusedMessage = "用户名或密码错误";
  static constexpr const char* networkMessage = "网络连接失败";
  // The service refuses more attempts for a while (HTTP 429).
  static constexpr const char* tooManyAttemptsMessage = "尝试次数过多，请稍后再试";
  // The whole sign-in, from the post to the last byte of the answer.
  static constexpr int64_t signInDeadlineMs = 60000;
  // The deadline in use (real time, kept by the transport).
  int64_t deadlineMs = signInDeadlineMs;
  // The answer was accepted but the device could not store the account.
  static constexpr const char* storageMessage = "数据保存失败";

  SignInController(Activity& activity, DownLoadControl& downLoadControl);
  ~SignInController();
  SignInController(const SignInController&) = delete;
  SignInController& operator=(const SignInController&) = delete;

  Activity& activity;
  DownLoadControl& downLoadControl;
  // Offline use beside the sign-in, when the root has made it.
  OfflineSync* offlineSync = nullptr;

  // The last account that signed in here (not the guest): into activity.user.
  // True when there was one.
  bool restoreLastUser();

  // Starts a sign-in with these credentials, holding `token` (the input lock
  // taken by whoever asked). With `guest` the guest account of the settings
  // signs in instead and the name and password are not used.
  void signIn(InputLock::Token token, const std::string& name, const std::string& password,
              bool rememberPassword, bool guest = false);

  // A sign-in is under way.
  bool running() const { return static_cast<bool>(request) || busy.holds(); }
  // The lock of the sign-in that succeeded, handed to whoever shows the
  // lessons (it then releases it when they are in place).
  InputLock::Token handOverLock() { return std::move(busy); }

  // The name and password of the sign-in under way (or the last one).
  const std::string& signInName() const { return signInName_; }

  // Whether an answer refuses the sign-in: a text that, read as a number with
  // surrounding white space ignored, is -1.
  static bool isRefusal(const std::string& answer);
  // Whether a well-formed answer is a page of another server (a captive
  // portal's HTML) rather than the feed.
  static bool isWebPage(const std::string& answer, const pugi::xml_document& parsed);

  // The steps, in the order they run.
  void sendRequest();
  void answerArrived(const std::string& answer);
  void requestFailed(const std::string& reason);
  // The account's row written; false when it could not be.
  bool storeAccount();
  // The feed stored; false (after `failed`) when it could not be.
  bool importFeed(const pugi::xml_document& feed);
  void loadLists();
  void succeed();
  void fail(const std::string& message);
  // Ends the sign-in under way without an outcome (the student signed out):
  // the request is cancelled, an import under way keeps nothing of the feed,
  // the lists are not loaded, neither signal follows and the lock is
  // released. Whatever the import already committed stays whole.
  void cancel();
  // An answer is being imported or the lists loaded after it.
  bool importing() const { return steps_.connected(); }

  // The account's row is written (before its feed is imported).
  rt::Signal<> accountStored;
  // The lists are loaded; the lock is still held (handOverLock).
  rt::Signal<> succeeded;
  // The sign-in ended without an account: the message to show.
  rt::Signal<const std::string&> failed;

  // A sign-in in the background (offline use's retry): the lists load where
  // the student is, the current view stays.
  bool quiet = false;
  // The import's work a display frame, in milliseconds (at least one lesson
  // a frame whatever it is).
  double importSliceMs = 16;

  // The known-lessons list of the last request.
  nlohmann::json lessons = nlohmann::json::array();
  // The sign-in request while it runs.
  std::shared_ptr<rt::HttpTransfer> request;
  // The input lock while the sign-in runs.
  InputLock::Token busy;

 private:
  void addKnownLessons(const SqlResult& result);
  void readPreferencesAtStart(const SqlResult& result);
  void writeAccount(const SqlResult& result);
  // The accepted answer's import, the loading of the lists and the success,
  // each in display frames of their own, the import in slices of about one
  // frame's work, so that no frame stalls and the spinner keeps turning.
  void continueSignIn();
  bool importEnded(XmlParse::ImportResult result);
  std::unique_ptr<pugi::xml_document> feed_;
  std::unique_ptr<XmlParse> import_;
  bool listsLoaded_ = false;
  rt::Connection steps_;
  std::string signInName_;
  std::string signInPassword_;
  bool rememberPassword_ = true;
  bool rowWritten_ = false;
  // The HTTP status of the answer (0 before one arrives).
  int answerStatus_ = 0;
};

}  // namespace quorvia
