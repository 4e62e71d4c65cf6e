#pragma once

#include <memory>

#include "view/DialogPanel.h"

namespace quorvia {

class Activity;

// The exit confirmation: "退出" and "您是否要退出岚栖语坊？" with cancel at
// the left and confirm at the right. The only way the application ends itself.
class ExitPanel : public DialogPanel {
 public:
  ExitPanel(Activity& activity, int width, int height);
  // 1 shows it, 0 hides it, each with a fade. The caller has set the input
  // lock; the overlay releases it when the fade ends, or at once when it
  // already is in that state.
  void changeState(int showState);
  // The user has confirmed: the application ends when the fade-out is over.
  bool close = false;

  std::shared_ptr<rt::TextField> questionField;
  ShowStatusFixSprite& cancelButton() { return *leftButton; }
  ShowStatusFixSprite& confirmButton() { return *rightButton; }

 private:
  void fadeEnd();
};

}  // namespace quorvia
