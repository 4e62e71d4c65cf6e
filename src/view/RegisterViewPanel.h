#pragma once

#include "view/SlidingPanel.h"

namespace quorvia {

// The registration form.
class RegisterViewPanel : public SlidingPanel {
 public:
  RegisterViewPanel(int width, int height);
  // Clears the form in place and announces that it is ready to slide in.
  void changeRegister();
};

}  // namespace quorvia
