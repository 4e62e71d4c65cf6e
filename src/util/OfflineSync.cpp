#include "util/OfflineSync.h"

#include <optional>

#include "object/Activity.h"
#include "runtime/app/Application.h"
#include "runtime/net/HttpClient.h"
#include "runtime/net/NetworkInfo.h"
#include "util/DataBaseControl.h"
#include "util/DownLoadControl.h"

namespace quorvia {

namespace {

rt::Application& app() { return rt::Application::current(); }

// The stored preferences of the account when `password` matches its sealed
// copy and it allows offline use.
std::optional<SqlRow> storedAccount(const std::string& name, const std::string& password) {
  std::optional<SqlRow> found;
  DataBaseControl::getInstance().selectUserPreferencesByPassword(
      name, password, [&found](const SqlResult& r) {
        if (!r.data.empty() && r.data.front().getBool("allowOffline")) found = r.data.front();
      });
  return found;
}

}  // namespace

OfflineSync::OfflineSync(Activity& activity_, SignInController& signInController_,
                         DownLoadControl& downLoadControl_)
    : activity(activity_),
      signInController(signInController_),
      downLoadControl(downLoadControl_),
      quiet_(activity_, downLoadControl_) {
  quiet_.quiet = true;
  quietConnections_.push_back(quiet_.succeeded.connect([this] { quietSucceeded(); }));
  quietConnections_.push_back(
      quiet_.failed.connect([this](const std::string& message) { quietFailed(message); }));
}

OfflineSync::~OfflineSync() {
  if (quiet_.request) quiet_.request->cancel();
}

bool OfflineSync::offer(const std::string& name, const std::string& password, bool guest) {
  withdraw();
  if (guest || name.empty() || name == app().settings().guestUserName) return false;
  if (!storedAccount(name, password)) return false;
  offeredName_ = name;
  offeredPassword_ = password;
  return true;
}

void OfflineSync::withdraw() {
  offeredName_.clear();
  offeredPassword_.clear();
}

bool OfflineSync::open(InputLock::Token token, bool rememberPassword) {
  const std::string name = offeredName_;
  const std::string password = offeredPassword_;
  withdraw();
  // Read again: the account may have changed since the offer was shown.
  auto stored = name.empty() ? std::nullopt : storedAccount(name, password);
  if (!stored) return false;
  activity.probation = false;
  activity.user = std::make_shared<User>();
  auto& user = *activity.user;
  user.name = name;
  user.password = password;
  user.rememberPassword = rememberPassword;
  user.autoDownUnderWifi = stored->getBool("autoDownUnderWifi");
  user.lessonArrangementCount = static_cast<int>(stored->getInt("lessonArrangementCount"));
  user.lessonReviewCount = static_cast<int>(stored->getInt("lessonReviewCount"));
  user.autoPlayAudioAtBackground = stored->getBool("autoPlayAudioAtBackground");
  user.allowOffline = true;
  rememberPassword_ = rememberPassword;
  activity.isLogined = true;
  activity.offline = true;
  activity.offlinePasswordChanged = false;
  rt::trace("login: offline use of the stored account");
  // The stored account takes the place of the service's answer: the lists
  // load and the sign-in ends as it does online.
  signInController.busy = std::move(token);
  signInController.loadLists();
  startRetries();
  activity.offlineChanged.emit();
  signInController.succeed();
  return true;
}

void OfflineSync::startRetries() {
  timer_ = app().clock().setInterval(retryMs, [this] { retryNow(); });
  networkChange_ = app().network().onChange([this] { retryNow(); });
}

void OfflineSync::stopRetries() {
  timer_.disconnect();
  networkChange_.disconnect();
}

void OfflineSync::retryNow() {
  if (!activity.offline || activity.offlinePasswordChanged || retrying_) return;
  const auto& user = *activity.user;
  retrying_ = true;
  quiet_.signIn(InputLock::Token{}, user.name, user.password, rememberPassword_);
}

void OfflineSync::quietSucceeded() {
  retrying_ = false;
  if (!activity.offline) return;  // signed out meanwhile
  activity.offline = false;
  stopRetries();
  rt::trace("login: the service answers again; offline use ends");
  activity.offlineChanged.emit();
  synced.emit();
}

void OfflineSync::quietFailed(const std::string& message) {
  retrying_ = false;
  if (!activity.offline) return;  // signed out meanwhile
  // Still signed in from storage, whatever the attempt left behind.
  activity.isLogined = true;
  if (message != SignInController::refusedMessage) return;
  rt::trace("login: the service refuses the stored password; offline use stays");
  activity.offlinePasswordChanged = true;
  stopRetries();
  activity.offlineChanged.emit();
}

void OfflineSync::end() {
  stopRetries();
  // Nothing of the session signed out acts any more: a quiet sign-in waiting
  // for its answer or importing it ends here, and the next sign-in finds the
  // database free and the lists as they were.
  quiet_.cancel();
  retrying_ = false;
  withdraw();
  if (!activity.offline && !activity.offlinePasswordChanged) return;
  activity.offline = false;
  activity.offlinePasswordChanged = false;
  activity.offlineChanged.emit();
}

}  // namespace quorvia
