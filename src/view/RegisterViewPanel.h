#pragma once

#include <memory>

#include "view/SlidingPanel.h"
#include "view/registerViewPanel/ContentPanel.h"
#include "view/registerViewPanel/TitlePanel.h"

namespace quorvia {

class Activity;

// The registration form (panel 4): the title bar with its back button and the
// form below it. Sends "panelChangeStart" when it is first added to the
// display and after every refresh by changeRegister.
class RegisterViewPanel : public SlidingPanel {
 public:
  RegisterViewPanel(Activity& activity, int width, int height);
  // Every later opening: the form reset in place, then "panelChangeStart".
  void changeRegister();

  std::shared_ptr<registerViewPanel::TitlePanel> titlePanel;
  std::shared_ptr<registerViewPanel::ContentPanel> contentPanel;
};

}  // namespace quorvia
