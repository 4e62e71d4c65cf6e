/*
 * Joins the title bar and the content into one view and passes the main panel's operations on to
 * them. Title and content do not call each other here; both read the shared Activity state, such
 * as listOrder and prepareEdit, so that state must be set before these methods run.
 */
#include "view/mainPanel/viewPanel/resourceManagePanel/ResourceManagePanel.h"

#include "object/Activity.h"
#include "object/EventManager.h"
#include "object/ViewTypeManager.h"
#include "util/CoursewareController.h"
#include "view/mainPanel/viewPanel/resourceManagePanel/ContentPanel.h"
#include "view/mainPanel/viewPanel/resourceManagePanel/TitlePanel.h"

namespace quorvia {

ResourceManagePanel::ResourceManagePanel(Activity& activity_, CoursewareController& courseware_,
                                         int width, int height, bool directionY)
    : MainView(activity_, width, height, directionY, EventManager::NavigatorTabbedChangeStart),
      courseware(courseware_) {
  name = "resourceManagePanel";
  activity.viewName = ViewTypeManager::ResourceManage;
  title = std::make_shared<resourceManagePanel::TitlePanel>(activity, width, titleHeight);
  content = std::make_shared<resourceManagePanel::ContentPanel>(activity, courseware, width,
                                                                height - titleHeight);
  setParts(title, content);
  // The title listens to the controller itself, so it follows list changes whichever list is in
  // front.
  connections.push_back(courseware.listsChanged.connect([this] { title->prepareListChanged(); }));
}

void ResourceManagePanel::setUI() {
  // Set first, because the lists ignore controller signals while another view is current.
  activity.viewName = ViewTypeManager::ResourceManage;
  title->setUI();
  content->setUI();
}

void ResourceManagePanel::checkListener() { content->checkListener(); }

// The title switches at once, while the list may slide and releases the input lock when done.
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
