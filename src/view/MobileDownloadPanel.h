#pragma once

#include <functional>
#include <memory>

#include "view/DialogPanel.h"

namespace quorvia {

// The question before a download that a tap starts or restarts while the
// network is mobile data: "当前为移动网络，继续下载吗？" with cancel at the
// left and continue at the right. Asked once per run: after a continue, later
// taps download without asking. Automatic downloads never ask (they wait for
// Wi-Fi).
class MobileDownloadPanel : public DialogPanel {
 public:
  static constexpr const char* Question = "当前为移动网络，继续下载吗？";
  // Sent (bubbling) by a view with a shared_ptr<Ask> as payload; whoever
  // shows the question takes it.
  static constexpr const char* AskEvent = "mobileDownloadAsk";
  struct Ask {
    std::function<void()> start;
    bool taken = false;
  };
  // What a tap that starts or restarts a download runs: on mobile data it
  // asks through AskEvent; on any other network, or when nobody takes the
  // question, the download starts at once.
  static void startDownload(const Activity& activity, rt::Node& from, std::function<void()> start);

  MobileDownloadPanel(Activity& activity, int width, int height);
  // Starts at once when continue was chosen earlier in this run; otherwise
  // shows the question and keeps `start` for a continue. A question still
  // open is answered with cancel first.
  void ask(std::function<void()> start);
  // The buttons (and the Back key, which cancels).
  void answer(bool go);
  // Continue was chosen in this run.
  bool confirmed = false;

  std::shared_ptr<rt::TextField> questionField;
  ShowStatusFixSprite& cancelButton() { return *leftButton; }
  ShowStatusFixSprite& continueButton() { return *rightButton; }

 private:
  std::function<void()> pending_;
};

}  // namespace quorvia
