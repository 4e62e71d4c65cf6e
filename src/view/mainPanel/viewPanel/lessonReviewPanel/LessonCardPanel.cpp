/*
 * Builds one card of the review list in its constructor; changeState later switches its look. The
 * pieces go in by dependency: the date labels and the arrow are placed first, because the
 * right-hand block takes its top and bottom from the date labels and its width from the arrow's x.
 * Positions inside that block are in its own unscaled units, so a distance measured on the card is
 * divided by the scale first. The lesson is read while building, so the labels do not follow a
 * later change to it.
 */
#include "view/mainPanel/viewPanel/lessonReviewPanel/LessonCardPanel.h"

#include <algorithm>
#include <cmath>

#include "object/activity/lesson/Course.h"
#include "util/Convert.h"
#include "util/LessonText.h"
#include "view/comp/Layout.h"

namespace quorvia::lessonReviewPanel {

namespace {

constexpr uint32_t kInk = 0x2E3A48;
constexpr uint32_t kInkSoft = 0x5A6777;
constexpr uint32_t kMuted = 0x95A1AE;
constexpr int kColumnWidth = 131;
constexpr int kBlockX = 160;

}  // namespace

// States 1 and 2 share one badge. A state not listed gives no picture, and the constructor then
// leaves stateBadge null.
LessonCardPanel::Badge LessonCardPanel::badgeOf(int state) {
  switch (state) {
    case 1:
    case 2:
      return {AssetsManager::lessonStateUnknownClass(), "正在登记中"};
    case 3:
      return {AssetsManager::lessonStatePassClass(), "已出席"};
    case 4:
      return {AssetsManager::lessonStateAbsentClass(), "缺席"};
    default:
      return {std::nullopt, ""};
  }
}

LessonCardPanel::LessonCardPanel(std::shared_ptr<Lesson> lesson_, int width)
    : lesson(std::move(lesson_)), showWidth(width) {
  name = "reviewCardPanel";
  // How much narrower the card is than the reference, never negative: a 500-wide card gives 100, a
  // 700-wide one 0.
  rightShowSpriteWidthOffsetX = width < blockReferenceWidth ? blockReferenceWidth - width : 0;

  background =
      rt::make<BitmapScale9Grid>(AssetsManager::lessonCardBackgroundClass(), 1, 140, 135, 631);
  selectedBackground = rt::make<BitmapScale9Grid>(
      AssetsManager::lessonCardBackgroundSelectedClass(), 1, 140, 135, 631);
  for (auto* b : {&background, &selectedBackground}) {
    (*b)->setWidth(showWidth);
    (*b)->setHeight(showHeight);
    (*b)->mouseEnabled = false;
    addChild(*b);
  }
  selectedBackground->visible = false;

  const auto& start = lesson->dateDate;
  // A lesson without a date still gets its weekday, day and time labels, with empty text, because
  // the layout below reads their positions and heights.
  weekdayLabel = rt::make<TextLabel>(start ? LessonText::weekdayName(*start) : "", 24, kMuted);
  weekdayLabel->name = "reviewWeekday";
  // The date column: the weekday centred on y = 40, the day number on y = 88.
  using Anchor = Layout::Anchor;
  Layout::line(0, 40, kColumnWidth)
      .place(*weekdayLabel, Anchor::centre(), Anchor::centre(), Layout::Rounding::Whole);
  addChild(weekdayLabel);
  dayLabel =
      rt::make<TextLabel>(start ? Convert::convertDoubleNumeral(start->day) : "", 48, kInk, true);
  dayLabel->name = "reviewDay";
  Layout::line(0, 88, kColumnWidth)
      .place(*dayLabel, Anchor::centre(), Anchor::centre(), Layout::Rounding::Whole);
  addChild(dayLabel);

  arrow = rt::make<ShowStatusFixSprite>(
      std::vector<PictureClass>{AssetsManager::enterClass(), AssetsManager::enter_selectedClass()});
  arrow->mouseEnabled = false;
  Layout(showWidth, showHeight)
      .place(*arrow, Anchor::end(30), Anchor::centre(), Layout::Rounding::Whole);
  addChild(arrow);

  // The block is laid out for a 600-wide card; a narrower one fits it into
  // the room between x = 160 and 30 before the arrow.
  const double arrowX = arrow->x;
  // On a 500-wide card with its arrow at x = 450, 260 units are left for a block designed for 360,
  // so the scale is 260 / 360, about 0.72.
  rightShowSpriteScale = rightShowSpriteWidthOffsetX > 0
                             ? (arrowX - 190) / (arrowX - 190 + rightShowSpriteWidthOffsetX)
                             : 1.0;
  const double s = rightShowSpriteScale;
  // The width limit of both titles, in block units. For the same card it is 450 + 100 - 10 - 160 =
  // 380, drawn about 274 wide, so a title ends near x = 434, before the arrow.
  const double room = (arrowX + rightShowSpriteWidthOffsetX) - 10 - kBlockX;
  rightShowSprite = rt::make<rt::Node>();
  rightShowSprite->name = "reviewRightBlock";
  rightShowSprite->x = kBlockX;
  rightShowSprite->y = weekdayLabel->y;
  rightShowSprite->scaleX = rightShowSprite->scaleY = s;
  addChild(rightShowSprite);
  // In the block's own units: the course title's top on the weekday's top,
  // the time span's bottom on the day number's bottom.
  const double bottom = (dayLabel->y + dayLabel->boxH() - weekdayLabel->y) / s;

  courseTitleLabel =
      rt::make<TextLabel>(lesson->course ? lesson->course->courseTitle : "", 26, kInk, true);
  courseTitleLabel->name = "reviewCourseTitle";
  courseTitleLabel->limitWidth(room, 10);
  rightShowSprite->addChild(courseTitleLabel);

  timeLabel =
      rt::make<TextLabel>(start ? LessonText::timeSpan(*start, lesson->duration) : "", 22, kMuted);
  timeLabel->name = "reviewTimeSpan";
  // At scale 0.72 a distance of 72 on the card is 100 in the block, so the label, once scaled,
  // still ends level with the day number.
  timeLabel->y = std::round(bottom - timeLabel->boxH());
  rightShowSprite->addChild(timeLabel);

  classTitleLabel = rt::make<TextLabel>(
      LessonText::shortClassTitle(lesson->course ? lesson->course->classTitle : ""), 22, kInkSoft);
  classTitleLabel->name = "reviewClassTitle";
  classTitleLabel->limitWidth(room, 10);
  // The middle of the gap between course title and time span: a title 30 high and a time label at
  // y = 70 give 30 + 40 / 2 = 50, and the class title is centred there.
  const double between = courseTitleLabel->boxH() + (timeLabel->y - courseTitleLabel->boxH()) / 2;
  classTitleLabel->y = std::round(between - classTitleLabel->boxH() / 2);
  rightShowSprite->addChild(classTitleLabel);

  const Badge badge = badgeOf(lesson->state);
  if (badge.picture) {
    stateBadge = rt::make<ShowStatusFixSprite>(std::vector<PictureClass>{*badge.picture}, 0, 0,
                                               badge.text, 0xFFFFFF, 20);
    stateBadge->name = "reviewStateBadge";
    stateBadge->mouseEnabled = false;
    // Measured from the time label, so the badge shifts with the length of the time text.
    stateBadge->x = std::round(timeLabel->boxW() + 15);
    stateBadge->y = std::round(timeLabel->y + timeLabel->boxH() / 2 - stateBadge->showHeight / 2.0);
    rightShowSprite->addChild(stateBadge);
  }

  Convert::addButtonEffect(*this, showWidth, showHeight);
}

// Both backgrounds cover the same area, so exactly one is visible at a time; the arrow's state 1
// is the second picture given to it.
void LessonCardPanel::changeState(bool selected) {
  selectedBackground->visible = selected;
  background->visible = !selected;
  arrow->changeShowState(selected ? 1 : 0);
}

}  // namespace quorvia::lessonReviewPanel
