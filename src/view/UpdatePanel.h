#pragma once

#include <memory>
#include <string>

#include "runtime/event/Connection.h"
#include "view/DialogPanel.h"

namespace quorvia {

class Activity;

// What the update check announced (the first `version` and `url` of the answer).
struct UpdateInfo {
  std::string version;
  std::string url;
};

// The new-version notice: "更新提示", the message naming the version, and the
// no and yes buttons; yes opens the installer's address outside the application.
//
// The notice never releases an input lock that something else holds: asked
// to change while the lock is set by another party (a slide, the login
// view's entrance), it waits for the lock's release, takes it in the frame
// in which it was released if it is still clear then, and later releases
// only the lock it took.
class UpdatePanel : public DialogPanel {
 public:
  UpdatePanel(Activity& activity, int width, int height);
  // With an answer, first takes url and version from it; then shows (1) or
  // hides (0) the notice.
  void changeState(int showState);
  void changeState(int showState, const UpdateInfo& answer);

  UpdateInfo answer;
  std::string url;
  std::string version;

  std::shared_ptr<rt::TextField> messageField;
  ShowStatusFixSprite& noButton() { return *leftButton; }
  ShowStatusFixSprite& yesButton() { return *rightButton; }

  // The address to open, trimmed, when it is an http:// or https:// address
  // with something after the scheme; empty otherwise (such as "javascript:",
  // "file:" or "-x", which are never handed to the browser).
  static std::string openableUrl(const std::string& url);
  // The message for a version text.
  static std::string messageFor(const std::string& version);

 private:
  void apply(int showState);
  void fadeEnd();
  void onButton(bool open);
  void lockFreed();
  // The state asked for while another party held the lock.
  int pendingState_ = -1;
  // The wait for the lock's release, and the look at it in that frame's frame signal.
  rt::Connection waitForLock_;
  rt::Connection lockFreeThisFrame_;
};

}  // namespace quorvia
