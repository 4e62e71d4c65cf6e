/*
 * Adds a back button to the shared title bar. A tap on it first writes the wanted panel into the
 * activity and then sends a bubbling PanelChange, so the switch itself is left to whoever listens
 * further up.
 */
#include "view/detailViewPanel/TitlePanel.h"

#include "object/Activity.h"
#include "object/EventManager.h"
#include "object/SendEvent.h"

namespace quorvia::detailViewPanel {

TitlePanel::TitlePanel(Activity& activity_, int showWidth_)
    : TitleBar(showWidth_, AssetsManager::titleLessonArrangementClass()), activity(activity_) {
  name = "detailTitlePanel";
  backButton = add(rt::make<TitleButton>(AssetsManager::backClass(),
                                         AssetsManager::backClickClass(), activity.nowBusy, [this] {
                                           // Both orders are set before the event goes out, so a
                                           // listener already reads Main.
                                           activity.panelOrder = PanelOrder::Main;
                                           activity.fromPanelOrder = PanelOrder::Main;
                                           SendEvent e(EventManager::PanelChange, true);
                                           dispatchEvent(e);
                                         }));
  backButton->name = "detailBackButton";
  backButton->placeOnBar(false, 16, showWidth, showHeight);
}

}  // namespace quorvia::detailViewPanel
