#include "view/mainPanel/viewPanel/loginPanel/LoginPanel.h"

#include "object/Activity.h"
#include "object/EventManager.h"
#include "object/ViewTypeManager.h"
#include "view/mainPanel/viewPanel/loginPanel/ContentPanel.h"
#include "view/mainPanel/viewPanel/loginPanel/TitlePanel.h"

namespace quorvia {

LoginPanel::LoginPanel(int showWidth, int showHeight, bool directionY)
    : MainView(showWidth, showHeight, directionY, EventManager::NavigatorTabbedChangeStart) {
  name = "loginPanel";
  Activity::viewName = ViewTypeManager::Login;
  title = rt::make<loginPanel::TitlePanel>(showWidth);
  content = rt::make<loginPanel::ContentPanel>(showWidth, showHeight - titleHeight);
  setParts(title, content);
}

void LoginPanel::setUI() {
  Activity::viewName = ViewTypeManager::Login;
  content->setUI();
}

void LoginPanel::hideLoadingIndicator() { content->hideLoadingIndicator(); }

void LoginPanel::showRegistered(const std::string& phone) { content->showRegistered(phone); }

}  // namespace quorvia
