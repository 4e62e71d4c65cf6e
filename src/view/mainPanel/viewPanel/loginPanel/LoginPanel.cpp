/*
 * Assembles the login view from a title bar and the sign-in form and hands both to the base class
 * through setParts. Each later call is passed on to the form, which does the work.
 * `signInController` is held by reference, so it must outlive the view.
 */
#include "view/mainPanel/viewPanel/loginPanel/LoginPanel.h"

#include "object/Activity.h"
#include "object/EventManager.h"
#include "object/ViewTypeManager.h"
#include "util/SignInController.h"
#include "view/mainPanel/viewPanel/loginPanel/ContentPanel.h"
#include "view/mainPanel/viewPanel/loginPanel/TitlePanel.h"

namespace quorvia {

LoginPanel::LoginPanel(Activity& activity_, SignInController& signInController_, int showWidth,
                       int showHeight, bool directionY)
    : MainView(activity_, showWidth, showHeight, directionY,
               EventManager::NavigatorTabbedChangeStart),
      signInController(signInController_) {
  name = "loginPanel";
  activity.viewName = ViewTypeManager::Login;
  title = rt::make<loginPanel::TitlePanel>(showWidth);
  content = rt::make<loginPanel::ContentPanel>(activity, signInController, showWidth,
                                               showHeight - titleHeight);
  setParts(title, content);
}

// `activity.viewName` is shared with the other main views, so it has to be claimed again each time
// this one returns.
void LoginPanel::setUI() {
  activity.viewName = ViewTypeManager::Login;
  content->setUI();
}

void LoginPanel::hideLoadingIndicator() { content->hideLoadingIndicator(); }

void LoginPanel::showRegistered(const std::string& phone) { content->showRegistered(phone); }

}  // namespace quorvia
