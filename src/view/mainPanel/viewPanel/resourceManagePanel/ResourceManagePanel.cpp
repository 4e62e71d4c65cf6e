#include "view/mainPanel/viewPanel/resourceManagePanel/ResourceManagePanel.h"

#include "object/Activity.h"
#include "object/AssetsManager.h"
#include "object/EventManager.h"
#include "object/ViewTypeManager.h"
#include "view/comp/TitleBar.h"

namespace quorvia {

ResourceManagePanel::ResourceManagePanel(int width, int height, bool directionY)
    : MainView(width, height, directionY, EventManager::NavigatorTabbedChangeStart) {
  name = "resourceManagePanel";
  Activity::viewName = ViewTypeManager::ResourceManage;
  auto title = rt::make<TitleBar>(width, AssetsManager::titleResourceManageClass());
  auto content = rt::make<rt::Sprite>();
  content->graphics.beginFill(0xFFFFFF, 0);
  content->graphics.drawRect(0, 0, width, height - titleHeight);
  setParts(title, content);
}

void ResourceManagePanel::setUI() { Activity::viewName = ViewTypeManager::ResourceManage; }

void ResourceManagePanel::checkListener() {}

void ResourceManagePanel::resourceEditChange() { Activity::nowBusy = false; }

void ResourceManagePanel::resourcePanelChange() {}

void ResourceManagePanel::resourceRefresh() {}

}  // namespace quorvia
