#pragma once

#include <memory>
#include <vector>

#include "object/InputLock.h"
#include "runtime/display/Bitmap.h"
#include "runtime/display/Graphics.h"
#include "runtime/event/Connection.h"
#include "util/ScrollControl.h"
#include "view/comp/ListWindow.h"
#include "view/mainPanel/viewPanel/lessonReviewPanel/MonthlyGatherPanel.h"

namespace quorvia {
class Activity;
}  // namespace quorvia

namespace quorvia::lessonReviewPanel {

// The lesson review below its title bar: the past lessons gathered by month,
// latest first, in one scrolling list, or the empty-list picture. Every month
// has its header; the cards exist only near the part of the list in view.
class ContentPanel : public rt::Sprite {
 public:
  Activity& activity;
  // The input lock while a change that this view started runs.
  InputLock::Token busy;
  // With `cardsLater` the groups are laid out without cards until showCards().
  ContentPanel(Activity& activity, int showWidth, int showHeight, bool cardsLater = false);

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
  // Builds the cards that came near the part in view and drops those far from it.
  void updateVisibleCards();
  // Builds the cards held back by `cardsLater`, as many as `budgetMs` of work
  // allows (one at least); true once all of them are in.
  bool showCards(double budgetMs);

 private:
  rt::Rect scrollRange() const;
  // The rows of the window: a card made in its group with its handlers, or dropped.
  void placeCard(size_t row);
  void dropCard(size_t row);

  ListWindow window_;
  // Each row of the window: its group and its index in the group.
  std::vector<std::pair<size_t, size_t>> rows_;
  std::vector<std::vector<rt::Connection>> cardConnections_;
  double listHeight_ = 0;
};

}  // namespace quorvia::lessonReviewPanel
