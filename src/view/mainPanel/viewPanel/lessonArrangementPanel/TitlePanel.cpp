/*
 * Puts a sign-out button on the title bar. A tap changes the shared Activity state and then sends
 * a bubbling event; the view change itself is left to whoever listens.
 */
#include "view/mainPanel/viewPanel/lessonArrangementPanel/TitlePanel.h"

#include "object/Activity.h"
#include "object/EventManager.h"
#include "object/SendEvent.h"

namespace quorvia::lessonArrangementPanel {

TitlePanel::TitlePanel(Activity& activity_, int showWidth_)
    : TitleBar(showWidth_, AssetsManager::titleLessonArrangementClass()), activity(activity_) {
  name = "lessonArrangementTitlePanel";
  logoutButton =
      add(rt::make<TitleButton>(AssetsManager::logoutClass(), AssetsManager::logoutMouseDownClass(),
                                activity.nowBusy, [this] {
                                  // Both fields are set before the dispatch, so a listener that
                                  // reads them already finds the user signed out and the login
                                  // view requested.
                                  activity.isLogined = false;
                                  activity.viewOrder = ViewOrder::Login;
                                  SendEvent e(EventManager::NavigatorTabbedChange, true);
                                  dispatchEvent(e);
                                }));
  logoutButton->name = "logoutButton";
  logoutButton->placeOnBar(true, 20, showWidth, showHeight);
}

}  // namespace quorvia::lessonArrangementPanel
