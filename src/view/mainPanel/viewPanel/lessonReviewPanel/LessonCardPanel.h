#pragma once

#include <memory>
#include <optional>
#include <string>

#include "object/AssetsManager.h"
#include "object/BitmapScale9Grid.h"
#include "object/activity/Lesson.h"
#include "runtime/display/Graphics.h"
#include "view/comp/ShowStatusFixSprite.h"
#include "view/comp/TextLabel.h"

namespace quorvia::lessonReviewPanel {

// One past lesson: weekday and day of the month on the left; course title,
// the first two words of the class title, the time span and the attendance
// badge in the right-hand block; the arrow at the right. On a card narrower
// than 600 only the right-hand block is drawn smaller, as one piece.
class LessonCardPanel : public rt::Sprite {
 public:
  static constexpr int cardHeight = 141;
  static constexpr int blockReferenceWidth = 600;

  LessonCardPanel(std::shared_ptr<Lesson> lesson, int width);

  std::shared_ptr<Lesson> lesson;
  int showWidth = 0;
  int showHeight = cardHeight;
  int rightShowSpriteWidthOffsetX = 0;
  double rightShowSpriteScale = 1;

  std::shared_ptr<BitmapScale9Grid> background, selectedBackground;
  std::shared_ptr<TextLabel> weekdayLabel, dayLabel;
  std::shared_ptr<rt::Node> rightShowSprite;
  std::shared_ptr<TextLabel> courseTitleLabel, classTitleLabel, timeLabel;
  // Null for a state without a badge.
  std::shared_ptr<ShowStatusFixSprite> stateBadge;
  std::shared_ptr<ShowStatusFixSprite> arrow;

  // Pressed look (true) or normal.
  void changeState(bool selected);

  // The badge of an attendance state: picture and text, or none.
  struct Badge {
    std::optional<PictureClass> picture;
    std::string text;
  };
  static Badge badgeOf(int state);
};

}  // namespace quorvia::lessonReviewPanel
