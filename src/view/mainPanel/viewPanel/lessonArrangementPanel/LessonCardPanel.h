#pragma once

#include <memory>

#include "object/BitmapScale9Grid.h"
#include "object/activity/Lesson.h"
#include "runtime/display/Bitmap.h"
#include "runtime/display/Graphics.h"
#include "view/comp/ShowStatusFixSprite.h"
#include "view/comp/TextLabel.h"

namespace quorvia::lessonArrangementPanel {

// One card of the upcoming lessons: the calendar box with the date and the
// day label, the course title, the first two words of the class title and
// the arrow; a separator below unless it is the last card. Laid out at least
// 560 wide and scaled down as a whole on narrower lists. The labels and the
// today pictures are fixed when the card is built.
class LessonCardPanel : public rt::Sprite {
 public:
  static constexpr int referenceWidth = 560;

  LessonCardPanel(std::shared_ptr<Lesson> lesson, int width, bool hideLine);

  // The height a card of this lesson takes in the list (its showHeight at its
  // scale), without building it.
  static double listHeight(const Lesson& lesson, int width, bool hideLine);

  std::shared_ptr<Lesson> lesson;
  int showWidth = 0;
  int showHeight = 0;
  double scale = 1;
  bool hideLine = false;
  // The lesson starts today (the card shows the today pictures).
  bool today = false;

  std::shared_ptr<BitmapScale9Grid> selectedBackground;
  std::shared_ptr<rt::Bitmap> calendarBox;
  std::shared_ptr<TextLabel> dateLabel, dayLabel, courseTitleLabel, classTitleLabel;
  std::shared_ptr<ShowStatusFixSprite> arrow;
  std::shared_ptr<BitmapScale9Grid> line;

  // Pressed look (true) or normal.
  void changeState(bool selected);

 private:
  double cardHeight_ = 0;
};

}  // namespace quorvia::lessonArrangementPanel
