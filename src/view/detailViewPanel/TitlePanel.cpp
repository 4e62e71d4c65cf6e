#include "view/detailViewPanel/TitlePanel.h"

#include <cmath>

#include "object/Activity.h"
#include "object/EventManager.h"
#include "object/SendEvent.h"

namespace quorvia::detailViewPanel {

TitlePanel::TitlePanel(Activity& activity_, int showWidth_)
    : TitleBar(showWidth_, AssetsManager::titleLessonArrangementClass()), activity(activity_) {
  name = "detailTitlePanel";
  backButton = rt::make<ShowStatusFixSprite>(
      std::vector<PictureClass>{AssetsManager::backClass(), AssetsManager::backClickClass()});
  backButton->name = "detailBackButton";
  backButton->x = 16;
  backButton->y = std::round((showHeight - backButton->showHeight) / 2.0);
  addChild(backButton);
  auto* button = backButton.get();
  connections_.push_back(
      button->on(rt::EventType::Press, [button](rt::Event&) { button->changeShowState(1); }));
  for (const char* type : {rt::EventType::Release, rt::EventType::RollOut}) {
    connections_.push_back(button->on(type, [button](rt::Event&) { button->changeShowState(0); }));
  }
  connections_.push_back(button->on(rt::EventType::Tap, [this](rt::Event&) {
    if (activity.nowBusy) return;
    busy = activity.nowBusy.take();
    activity.panelOrder = PanelOrder::Main;
    activity.fromPanelOrder = PanelOrder::Main;
    SendEvent e(EventManager::PanelChange, true);
    dispatchEvent(e);
  }));
}

}  // namespace quorvia::detailViewPanel
