#pragma once

#include <memory>
#include <string>

#include "object/InputLock.h"
#include "runtime/event/Connection.h"
#include "util/SignInController.h"

namespace quorvia {

class Activity;
class DownLoadControl;

// Offline use, by the student's choice ("允许离线使用", stored with the
// account): when a sign-in fails for want of the service, an account of this
// device whose password matches its sealed copy, and that allows it, may open
// its stored lessons and courseware (never the guest).
//
// While the app is used so (`activity.offline`), the sign-in is tried again
// quietly every 60 s, on a network change and on request, by a sign-in of its
// own that holds no input lock and leaves the current view as it is. When it
// succeeds the lists are loaded again in place and offline use ends
// (`synced`). A refusal ("-1") means the password was changed on the service:
// the app stays offline with `activity.offlinePasswordChanged` set and stops
// trying. Any other failure changes nothing until the next try. Every change
// of the two flags is announced by `activity.offlineChanged`.
class OfflineSync {
 public:
  static constexpr int64_t retryMs = 60000;

  OfflineSync(Activity& activity, SignInController& signInController,
              DownLoadControl& downLoadControl);
  ~OfflineSync();
  OfflineSync(const OfflineSync&) = delete;
  OfflineSync& operator=(const OfflineSync&) = delete;

  Activity& activity;
  SignInController& signInController;
  DownLoadControl& downLoadControl;

  // After a sign-in of `name` failed with the network message: whether the
  // stored account may be opened offline. The account is kept for open()
  // until withdraw().
  bool offer(const std::string& name, const std::string& password, bool guest);
  // The offer is no longer shown.
  void withdraw();
  bool offered() const { return !offeredName_.empty(); }

  // Opens the offered account from storage with `token` (the input lock of
  // whoever asked): the lists are loaded, the view is the upcoming lessons,
  // and the lock goes to the sign-in controller, from which the main panel
  // takes it over as after a sign-in. False (the lock released) when the
  // stored account no longer allows it.
  bool open(InputLock::Token token, bool rememberPassword);

  // Tries the sign-in now unless one is under way (or the password was refused).
  void retryNow();
  // The student signed out: the retries end and offline use with them. A
  // quiet sign-in under way ends without an outcome: its request is
  // cancelled, its import rolled back, and no list is loaded for it.
  void end();
  // A quiet sign-in runs.
  bool retrying() const { return retrying_; }
  // The quiet sign-in itself.
  SignInController& quietSignIn() { return quiet_; }

  // The quiet sign-in succeeded: the lists are loaded again.
  rt::Signal<> synced;

 private:
  void startRetries();
  void stopRetries();
  void quietSucceeded();
  void quietFailed(const std::string& message);

  SignInController quiet_;
  std::string offeredName_;
  std::string offeredPassword_;
  bool rememberPassword_ = true;
  // From the request until the quiet sign-in ends (its import runs over frames).
  bool retrying_ = false;
  std::vector<rt::Connection> quietConnections_;
  rt::Connection timer_;
  rt::Connection networkChange_;
};

}  // namespace quorvia
