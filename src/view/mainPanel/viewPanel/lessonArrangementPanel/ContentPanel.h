#pragma once

#include <memory>
#include <vector>

#include "object/BitmapScale9Grid.h"
#include "object/InputLock.h"
#include "runtime/display/Bitmap.h"
#include "runtime/display/Graphics.h"
#include "runtime/event/Connection.h"
#include "util/ScrollControl.h"
#include "view/comp/TextLabel.h"
#include "view/mainPanel/viewPanel/lessonArrangementPanel/LessonCardPanel.h"

namespace quorvia {
class Activity;
}  // namespace quorvia

namespace quorvia::lessonArrangementPanel {

// The upcoming lessons below the title bar: a header ("近期课程安排") and
// beneath it the scrolling list of cards, or the empty-list picture.
class ContentPanel : public rt::Sprite {
 public:
  Activity& activity;
  // The input lock while a change that this view started runs.
  InputLock::Token busy;
  static constexpr int headerHeight = 98;

  ContentPanel(Activity& activity, int showWidth, int showHeight);

  int showWidth = 0;
  int showHeight = 0;
  std::shared_ptr<rt::Sprite> header;
  std::shared_ptr<rt::Sprite> list;
  std::shared_ptr<BitmapScale9Grid> listBackground;
  std::shared_ptr<rt::Bitmap> emptyPicture;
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

 private:
  void buildHeader();
  rt::Rect scrollRange() const;
  std::vector<rt::Connection> cardConnections_;
};

}  // namespace quorvia::lessonArrangementPanel
