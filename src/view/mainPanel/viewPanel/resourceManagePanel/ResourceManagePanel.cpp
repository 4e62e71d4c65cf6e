#include "view/mainPanel/viewPanel/resourceManagePanel/ResourceManagePanel.h"

#include "object/Activity.h"
#include "object/EventManager.h"
#include "object/ViewTypeManager.h"
#include "util/DownLoadControl.h"
#include "view/mainPanel/viewPanel/resourceManagePanel/ContentPanel.h"
#include "view/mainPanel/viewPanel/resourceManagePanel/TitlePanel.h"

namespace quorvia {

ResourceManagePanel::ResourceManagePanel(Activity& activity_, DownLoadControl& downLoadControl_,
                                         int width, int height, bool directionY)
    : MainView(activity_, width, height, directionY, EventManager::NavigatorTabbedChangeStart),
      downLoadControl(downLoadControl_) {
  name = "resourceManagePanel";
  activity.viewName = ViewTypeManager::ResourceManage;
  title = std::make_shared<resourceManagePanel::TitlePanel>(activity, width, titleHeight);
  content = std::make_shared<resourceManagePanel::ContentPanel>(activity, downLoadControl, width,
                                                                height - titleHeight);
  setParts(title, content);
}

void ResourceManagePanel::setUI() {
  activity.viewName = ViewTypeManager::ResourceManage;
  title->setUI();
  content->setUI();
}

void ResourceManagePanel::checkListener() { content->checkListener(); }

void ResourceManagePanel::resourceEditChange() {
  title->changeEditState();
  content->resourceEditChange();
}

void ResourceManagePanel::resourcePanelChange() {
  title->resourcePanelChange();
  content->resourcePanelChange();
}

void ResourceManagePanel::resourceRefresh() { content->resourceRefresh(); }

}  // namespace quorvia
