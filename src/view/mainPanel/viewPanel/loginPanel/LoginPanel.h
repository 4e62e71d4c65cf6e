#pragma once

#include <memory>
#include <string>

#include "view/mainPanel/viewPanel/MainView.h"

namespace quorvia {

class Activity;
class SignInController;

namespace loginPanel {
class ContentPanel;
class TitlePanel;
}  // namespace loginPanel

// The login view (viewOrder -1), the whole screen high: the title bar and the
// sign-in form. Sends "navigatorTabbedChangeStart" when it first shows.
class LoginPanel : public MainView {
 public:
  SignInController& signInController;
  LoginPanel(Activity& activity, SignInController& signInController, int showWidth, int showHeight,
             bool directionY = true);

  std::shared_ptr<loginPanel::TitlePanel> title;
  std::shared_ptr<loginPanel::ContentPanel> content;

  // Entry operation: the view becomes current again (after a sign-out).
  void setUI();
  void hideLoadingIndicator();
  // A registration was accepted: its phone number in the name field, the
  // password field empty.
  void showRegistered(const std::string& phone);
};

}  // namespace quorvia
