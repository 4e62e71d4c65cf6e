#pragma once

#include <memory>

#include "runtime/display/Graphics.h"
#include "runtime/event/Connection.h"
#include "util/Tween.h"
#include "view/mainPanel/viewPanel/resourceManagePanel/ListPanel.h"
#include "view/mainPanel/viewPanel/resourceManagePanel/SubheadPanel.h"

namespace quorvia {
class Activity;
class CoursewareController;
}  // namespace quorvia

namespace quorvia::resourceManagePanel {

// The courseware manager's content: the sub-header and, under it, a window
// onto the two lists side by side (the prepare list at 0, the local list one
// view width to the right, built the first time it is chosen).
class ContentPanel : public rt::Sprite {
 public:
  Activity& activity;
  CoursewareController& courseware;
  ContentPanel(Activity& activity, CoursewareController& courseware, int showWidth, int showHeight);

  int showWidth;
  int showHeight;
  std::shared_ptr<SubheadPanel> subheadPanel;
  // Clips to the lists' area; its horizontal offset chooses the list.
  std::shared_ptr<rt::Sprite> window;
  std::shared_ptr<ListPanel> downingPanel;
  std::shared_ptr<ListPanel> downedPanel;

  // Back to the prepare list, rebuilt, at once.
  void setUI();
  // The list switch that the sub-header asked for (listOrder of Activity).
  void resourcePanelChange();
  // Rebuilds the list in front.
  void resourceRefresh();
  void resourceEditChange();
  // Back from a viewer: the list in front takes up what changed meanwhile,
  // and the local list's playing markers the player's recording.
  void checkListener();
  // The list of the current listOrder (the prepare list when the other is not built).
  ListPanel& listInFront();

  double windowOffset() const { return window->scrollRect ? window->scrollRect->x : 0; }

 private:
  void setWindowOffset(double x);
  std::shared_ptr<Tween> windowTween_;
  rt::Connection windowTweenFinish_;
};

}  // namespace quorvia::resourceManagePanel
