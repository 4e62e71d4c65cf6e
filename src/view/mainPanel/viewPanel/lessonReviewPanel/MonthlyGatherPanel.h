#pragma once

#include <memory>
#include <vector>

#include "object/BitmapScale9Grid.h"
#include "object/activity/Lesson.h"
#include "runtime/display/Graphics.h"
#include "view/comp/ShowStatusFixSprite.h"
#include "view/comp/TextLabel.h"
#include "view/mainPanel/viewPanel/lessonReviewPanel/LessonCardPanel.h"

namespace quorvia::lessonReviewPanel {

// The past lessons of one calendar month: a header with the year and month
// of its first (latest) lesson and a badge with the count, then one card per
// lesson. Lessons are added first; setUI builds the header once they are all
// in and sizes the group for all its cards, which the list makes (showCard)
// only while they are near the part in view.
class MonthlyGatherPanel : public rt::Sprite {
 public:
  static constexpr int headerHeight = 61;

  MonthlyGatherPanel(std::shared_ptr<Lesson> firstLesson, int width);

  std::vector<std::shared_ptr<Lesson>> lessons;
  int count = 0;
  int showWidth = 0;
  int showHeight = headerHeight;

  std::shared_ptr<TextLabel> monthLabel;
  std::shared_ptr<ShowStatusFixSprite> countBadge;
  // The cards that exist, in list order.
  std::vector<std::shared_ptr<LessonCardPanel>> lessonCardPanels;

  void addLesson(std::shared_ptr<Lesson> lesson);
  void setUI();
  // The top of the card of lessons[index] in the group.
  double cardTop(size_t index) const;
  // Makes the card of lessons[index] (its handlers come from the list), or drops it.
  std::shared_ptr<LessonCardPanel> showCard(size_t index);
  void dropCard(size_t index);

 private:
  void collectCards();
  std::vector<std::shared_ptr<LessonCardPanel>> cards_;
};

}  // namespace quorvia::lessonReviewPanel
