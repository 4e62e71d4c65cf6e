/*
 * Builds the registration title bar and, on a tap of its back button, asks for the main panel
 * through the shared activity and an event.
 */
#include "view/registerViewPanel/TitlePanel.h"

#include "object/Activity.h"
#include "object/AssetsManager.h"
#include "object/EventManager.h"
#include "object/SendEvent.h"

namespace quorvia::registerViewPanel {

TitlePanel::TitlePanel(Activity& activity_, int width)
    : TitleBar(width, AssetsManager::titleRegisterClass()), activity(activity_) {
  name = "registerTitle";
  backButton =
      add(rt::make<TitleButton>(AssetsManager::backClass(), AssetsManager::backClickClass(),
                                activity.nowBusy, [this] { backClick(); }));
  backButton->name = "registerBack";
  backButton->placeOnBar(false, 10, showWidth, showHeight);
}

void TitlePanel::backClick() {
  // Both orders are set before the event goes out, so a PanelChange listener that reads them finds
  // Main already.
  activity.panelOrder = PanelOrder::Main;
  activity.fromPanelOrder = PanelOrder::Main;
  SendEvent e(EventManager::PanelChange, true);
  dispatchEvent(e);
}

}  // namespace quorvia::registerViewPanel
