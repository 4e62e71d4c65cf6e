#include "view/detailViewPanel/TitlePanel.h"

#include <cmath>

#include "object/Activity.h"
#include "object/EventManager.h"
#include "object/SendEvent.h"

namespace quorvia::detailViewPanel {

TitlePanel::TitlePanel(int showWidth_)
    : TitleBar(showWidth_, AssetsManager::titleLessonArrangementClass()) {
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
    if (Activity::nowBusy) return;
    Activity::nowBusy = true;
    Activity::panelOrder = 0;
    Activity::fromPanelOrder = 0;
    SendEvent e(EventManager::PanelChange, true);
    dispatchEvent(e);
  }));
}

}  // namespace quorvia::detailViewPanel
