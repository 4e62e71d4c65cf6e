#pragma once

#include <memory>

#include "view/mainPanel/viewPanel/MainView.h"

namespace quorvia {

class Activity;
class CoursewareController;

namespace resourceManagePanel {
class TitlePanel;
class ContentPanel;
}  // namespace resourceManagePanel

// The courseware manager (viewOrder 2): the prepare list and the local list,
// switched with a sub-header, with an edit mode for deleting items. Sends
// "navigatorTabbedChangeStart" when it first shows.
class ResourceManagePanel : public MainView {
 public:
  CoursewareController& courseware;
  ResourceManagePanel(Activity& activity, CoursewareController& courseware, int width, int height,
                      bool directionY = true);

  std::shared_ptr<resourceManagePanel::TitlePanel> title;
  std::shared_ptr<resourceManagePanel::ContentPanel> content;

  // Entry operation: the view becomes current again, on the prepare list at its top.
  void setUI();
  // The main panel is uncovered again while this view is current: the local
  // list's playing marker follows the player again.
  void checkListener();
  // Edit mode switched (prepareEdit): the title's buttons, and the list in
  // front slides; the input lock is released when it has moved.
  void resourceEditChange();
  // The other list was chosen in the sub-header.
  void resourcePanelChange();
  // The list in front is rebuilt.
  void resourceRefresh();
};

}  // namespace quorvia
