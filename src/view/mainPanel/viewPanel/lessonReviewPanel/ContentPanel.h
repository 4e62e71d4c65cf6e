#pragma once

#include <memory>
#include <vector>

#include "object/InputLock.h"
#include "runtime/display/Bitmap.h"
#include "runtime/display/Graphics.h"
#include "runtime/event/Connection.h"
#include "util/ScrollControl.h"
#include "view/mainPanel/viewPanel/lessonReviewPanel/MonthlyGatherPanel.h"

namespace quorvia {
class Activity;
}  // namespace quorvia

namespace quorvia::lessonReviewPanel {

// The lesson review below its title bar: the past lessons gathered by month,
// latest first, in one scrolling list, or the empty-list picture.
class ContentPanel : public rt::Sprite {
 public:
  Activity& activity;
  // The input lock while a change that this view started runs.
  InputLock::Token busy;
  ContentPanel(Activity& activity, int showWidth, int showHeight);

  int showWidth = 0;
  int showHeight = 0;
  std::shared_ptr<rt::Sprite> list;
  std::shared_ptr<rt::Bitmap> emptyPicture;
  std::vector<std::shared_ptr<MonthlyGatherPanel>> monthlyGatherPanels;
  std::unique_ptr<ScrollControl> scrollControl;

  // Rebuilds the groups from the past lessons, and the scroll range.
  void changeData();
  // Puts the list back at its top.
  void enterUI();

 private:
  rt::Rect scrollRange() const;
  std::vector<rt::Connection> cardConnections_;
};

}  // namespace quorvia::lessonReviewPanel
