#include "view/registerViewPanel/TitlePanel.h"

#include "object/Activity.h"
#include "object/AssetsManager.h"
#include "object/EventManager.h"
#include "object/SendEvent.h"
#include "view/comp/PressLook.h"

namespace quorvia::registerViewPanel {

TitlePanel::TitlePanel(int width) : TitleBar(width, AssetsManager::titleRegisterClass()) {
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
  if (Activity::nowBusy) return;
  Activity::nowBusy = true;
  Activity::panelOrder = 0;
  Activity::fromPanelOrder = 0;
  SendEvent e(EventManager::PanelChange, true);
  dispatchEvent(e);
}

}  // namespace quorvia::registerViewPanel
