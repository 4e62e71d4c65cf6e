#include "view/mainPanel/viewPanel/morePanel/MorePanel.h"

#include "object/Activity.h"
#include "object/AssetsManager.h"
#include "object/EventManager.h"
#include "object/ViewTypeManager.h"
#include "view/comp/TitleBar.h"

namespace quorvia {

MorePanel::MorePanel(int width, int height, bool directionY)
    : MainView(width, height, directionY, EventManager::NavigatorTabbedChangeStart) {
  name = "morePanel";
  Activity::viewName = ViewTypeManager::MorePanel;
  auto title = rt::make<TitleBar>(width, AssetsManager::titleMoreClass());
  auto content = rt::make<rt::Sprite>();
  content->graphics.beginFill(0xFFFFFF, 0);
  content->graphics.drawRect(0, 0, width, height - titleHeight);
  setParts(title, content);
}

void MorePanel::setUI() { Activity::viewName = ViewTypeManager::MorePanel; }

}  // namespace quorvia
