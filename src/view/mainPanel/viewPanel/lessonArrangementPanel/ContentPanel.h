#pragma once

#include <memory>
#include <vector>

#include "object/BitmapScale9Grid.h"
#include "object/InputLock.h"
#include "runtime/display/Bitmap.h"
#include "runtime/display/Graphics.h"
#include "runtime/event/Connection.h"
#include "util/ScrollControl.h"
#include "view/comp/ListWindow.h"
#include "view/comp/TextLabel.h"
#include "view/mainPanel/viewPanel/lessonArrangementPanel/LessonCardPanel.h"

namespace quorvia {
class Activity;
}  // namespace quorvia

namespace quorvia::lessonArrangementPanel {

// The upcoming lessons below the title bar: a header ("近期课程安排") and
// beneath it the scrolling list of cards, or the empty-list picture. Cards
// exist only for the part of the list in view and a margin (ListWindow); the
// list background covers that part, so a long list costs what it shows.
class ContentPanel : public rt::Sprite {
 public:
  Activity& activity;
  // The input lock while a change that this view started runs.
  InputLock::Token busy;
  static constexpr int headerHeight = 98;

  // With `cardsLater` the list is laid out without cards until showCards().
  ContentPanel(Activity& activity, int showWidth, int showHeight, bool cardsLater = false);

  int showWidth = 0;
  int showHeight = 0;
  std::shared_ptr<rt::Sprite> header;
  std::shared_ptr<rt::Sprite> list;
  std::shared_ptr<BitmapScale9Grid> listBackground;
  std::shared_ptr<rt::Bitmap> emptyPicture;
  // The cards that exist, in list order.
  std::vector<std::shared_ptr<LessonCardPanel>> lessonCardPanels;
  // The card pressed last.
  LessonCardPanel* selectedLessonCardPanel = nullptr;
  std::unique_ptr<ScrollControl> scrollControl;

  // Rebuilds the list from the upcoming lessons.
  void setUI();
  // Puts the list back at its resting place under the header.
  void enterUI();
  // A press turned into a scroll: the pressed card returns to normal.
  void lessonCardPanelClickInvalid();
  // Builds the cards that came near the part in view and drops those far from it.
  void updateVisibleCards();
  // Builds the cards held back by `cardsLater`, as many as `budgetMs` of work
  // allows (one at least); true once all of them are in.
  bool showCards(double budgetMs);

 private:
  void buildHeader();
  rt::Rect scrollRange() const;
  // The rows of the window: a card made and put in the list, or dropped.
  void placeCard(size_t index);
  void dropCard(size_t index);
  // The cards that exist changed: lessonCardPanels and the background under them.
  void cardsChanged();

  ListWindow window_;
  // By list index; empty where the card does not exist.
  std::vector<std::shared_ptr<LessonCardPanel>> cards_;
  std::vector<std::vector<rt::Connection>> cardConnections_;
  // The list's height: the cards' total, at least the space below the header.
  double listHeight_ = 0;
};

}  // namespace quorvia::lessonArrangementPanel
