#include "view/registerViewPanel/TitlePanel.h"

#include "object/Activity.h"
#include "object/AssetsManager.h"
#include "object/EventManager.h"
#include "object/SendEvent.h"
#include "view/comp/PressLook.h"

namespace quorvia::registerViewPanel {

TitlePanel::TitlePanel(Activity& activity_, int width)
    : TitleBar(width, AssetsManager::titleRegisterClass()), activity(activity_) {
  name = "registerTitle";
  backButton = rt::make<ShowStatusFixSprite>(
      std::vector<PictureClass>{AssetsManager::backClass(), AssetsManager::backClickClass()});
  backButton->name = "registerBack";
  backButton->x = 10;
  backButton->y = (showHeight - backButton->showHeight) / 2.0;
  addChild(backButton);
  connections_ = PressLook::attach(*backButton, [this] { backClick(); });
}

void TitlePanel::backClick() {
  if (activity.nowBusy) return;
  busy = activity.nowBusy.take();
  activity.panelOrder = PanelOrder::Main;
  activity.fromPanelOrder = PanelOrder::Main;
  SendEvent e(EventManager::PanelChange, true);
  dispatchEvent(e);
}

}  // namespace quorvia::registerViewPanel
