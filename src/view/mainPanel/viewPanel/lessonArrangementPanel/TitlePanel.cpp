#include "view/mainPanel/viewPanel/lessonArrangementPanel/TitlePanel.h"

#include <cmath>

#include "object/Activity.h"
#include "object/EventManager.h"
#include "object/SendEvent.h"

namespace quorvia::lessonArrangementPanel {

TitlePanel::TitlePanel(Activity& activity_, int showWidth_)
    : TitleBar(showWidth_, AssetsManager::titleLessonArrangementClass()), activity(activity_) {
  name = "lessonArrangementTitlePanel";
  logoutButton = rt::make<ShowStatusFixSprite>(std::vector<PictureClass>{
      AssetsManager::logoutClass(), AssetsManager::logoutMouseDownClass()});
  logoutButton->name = "logoutButton";
  logoutButton->x = showWidth - 20 - logoutButton->showWidth;
  logoutButton->y = std::round((showHeight - logoutButton->showHeight) / 2.0);
  addChild(logoutButton);
  auto* button = logoutButton.get();
  connections_.push_back(
      button->on(rt::EventType::Press, [button](rt::Event&) { button->changeShowState(1); }));
  for (const char* type : {rt::EventType::Release, rt::EventType::RollOut}) {
    connections_.push_back(button->on(type, [button](rt::Event&) { button->changeShowState(0); }));
  }
  connections_.push_back(button->on(rt::EventType::Tap, [this](rt::Event&) {
    if (activity.nowBusy) return;
    busy = activity.nowBusy.take();
    activity.isLogined = false;
    activity.viewOrder = ViewOrder::Login;
    SendEvent e(EventManager::NavigatorTabbedChange, true);
    dispatchEvent(e);
  }));
}

}  // namespace quorvia::lessonArrangementPanel
