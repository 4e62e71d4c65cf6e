/*
 * Shows two courseware lists side by side behind one clipping window and slides between them by
 * moving the window's scrollRect. The list being downloaded stands at 0 and the local list one
 * view width to the right. `activity.listOrder` decides which is in front, so it must be set
 * before resourcePanelChange runs. Refreshing and editing go to the list in front.
 */
#include "view/mainPanel/viewPanel/resourceManagePanel/ContentPanel.h"

#include <algorithm>

#include "object/Activity.h"
#include "object/DownLoadTypeManager.h"
#include "object/TweenEvent.h"
#include "util/CoursewareController.h"

namespace quorvia::resourceManagePanel {

namespace {
constexpr int SubheadHeight = 70;
}

ContentPanel::ContentPanel(Activity& activity_, CoursewareController& courseware_, int showWidth_,
                           int showHeight_)
    : activity(activity_), courseware(courseware_), showWidth(showWidth_), showHeight(showHeight_) {
  subheadPanel = add(std::make_shared<SubheadPanel>(activity, showWidth, SubheadHeight));
  window = add(std::make_shared<rt::Sprite>());
  window->y = SubheadHeight;
  const int listHeight = std::max(0, showHeight - SubheadHeight);
  window->scrollRect =
      rt::Rect{0, 0, static_cast<double>(showWidth), static_cast<double>(listHeight)};
  downingPanel = std::make_shared<ListPanel>(activity, courseware, showWidth, listHeight,
                                             DownLoadTypeManager::Downing);
  window->addChild(downingPanel);
}

// Falls back to `downingPanel` until the local list has been built.
ListPanel& ContentPanel::listInFront() {
  return activity.listOrder == ListOrder::Local && downedPanel ? *downedPanel : *downingPanel;
}

void ContentPanel::setWindowOffset(double x) {
  if (window->scrollRect) window->scrollRect->x = x;
}

void ContentPanel::setUI() {
  subheadPanel->setUI();
  // The old slide is disconnected and stopped first, otherwise it could move the window again
  // after the reset to 0.
  windowTweenFinish_.disconnect();
  if (windowTween_) windowTween_->stop();
  windowTween_.reset();
  downingPanel->changeData();
  setWindowOffset(0);
}

void ContentPanel::resourcePanelChange() {
  subheadPanel->changeListOrderState();
  ListPanel* hidden = nullptr;
  double target = 0;
  if (activity.listOrder == ListOrder::Local) {
    // The local list is built on its first showing; later showings only refresh its data.
    if (!downedPanel) {
      downedPanel = std::make_shared<ListPanel>(activity, courseware, showWidth,
                                                static_cast<int>(window->scrollRect->height),
                                                DownLoadTypeManager::Downed);
      downedPanel->x = showWidth;
      window->addChild(downedPanel);
    } else {
      downedPanel->changeData();
    }
    hidden = downingPanel.get();
    target = showWidth;
  } else {
    downingPanel->changeData();
    hidden = downedPanel.get();
  }
  windowTweenFinish_.disconnect();
  if (windowTween_) windowTween_->stop();
  // Starts from the present offset, so a slide cut short continues from where the window stands.
  windowTween_ = std::make_shared<Tween>(
      TweenObject(
          TweenObject::Setter([this](const std::string&, double v) { setWindowOffset(v); })),
      "x", &Tween::linear, windowOffset(), target, activity.slowTween);
  windowTweenFinish_ = windowTween_->on(TweenEvent::MOTION_FINISH, [this, hidden](rt::Event&) {
    windowTweenFinish_.disconnect();
    // The lock is released only when the slide ends; this method does not take it.
    activity.nowBusy.release();
    // The list that went out of sight leaves edit mode at once.
    if (hidden) hidden->changeEditState(false);
  });
}

void ContentPanel::resourceRefresh() { listInFront().resourceRefresh(); }

void ContentPanel::resourceEditChange() { listInFront().changeEditState(true); }

void ContentPanel::checkListener() {
  listInFront().catchUp();
  // The local list is also checked while out of sight.
  if (downedPanel) downedPanel->checkListener();
}

}  // namespace quorvia::resourceManagePanel
