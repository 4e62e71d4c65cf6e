#include "view/mainPanel/viewPanel/morePanel/MorePanel.h"

#include "object/Activity.h"
#include "object/EventManager.h"
#include "object/ViewTypeManager.h"

namespace quorvia {

MorePanel::MorePanel(int width, int height, bool directionY)
    : MainView(width, height, directionY, EventManager::NavigatorTabbedChangeStart) {
  name = "morePanel";
  Activity::viewName = ViewTypeManager::MorePanel;
  title = rt::make<morePanel::TitlePanel>(width);
  content = rt::make<morePanel::ContentPanel>(width, height - titleHeight);
  setParts(title, content);
}

void MorePanel::setUI() {
  Activity::viewName = ViewTypeManager::MorePanel;
  content->setUI();
}

}  // namespace quorvia
