/*
 * Builds one lesson card at fixed coordinates and scales it as a whole to the list's width. The
 * calendar picture sets the card's height, and the arrow, placed before the titles, sets the room
 * they have. listHeight() repeats the height calculation without building a card, so the two must
 * change together or the list's rows no longer match the cards.
 */
#include "view/mainPanel/viewPanel/lessonArrangementPanel/LessonCardPanel.h"

#include <algorithm>
#include <cmath>

#include "object/AssetsManager.h"
#include "object/activity/lesson/Course.h"
#include "runtime/app/Application.h"
#include "util/Convert.h"
#include "util/LessonText.h"
#include "view/comp/Layout.h"

namespace quorvia::lessonArrangementPanel {

namespace {

constexpr uint32_t kInk = 0x2E3A48;
constexpr uint32_t kInkSoft = 0x5A6777;
constexpr uint32_t kPrimaryDark = 0x2E6DB3;
constexpr uint32_t kAccentDark = 0xD27C30;
constexpr uint32_t kWhite = 0xFFFFFF;
// The card stands at x = 9 of the list, so that scaled down it still lines
// up with the list's background; its own coordinates start there.
constexpr int kBoxX = 21;
// Half of the 34 that is added to the box's height, so the box stands in the middle of the card.
constexpr int kBoxTop = 17;

// A label that fits in `room`: the largest whole size from `size` down to 12
// at which it does. The width grows with the size, so the search starts at
// the size the first width suggests: each size laid out for the first time
// costs the text engine a few milliseconds.
std::shared_ptr<TextLabel> fitted(const std::string& text, double size, uint32_t color, bool bold,
                                  double room) {
  constexpr double smallest = 12;
  auto label = rt::make<TextLabel>(text, size, color, bold);
  const double width = label->boxW();
  if (width <= room || size <= smallest) return label;
  // Each probe leaves its size set on the label, which is why the chosen size is set again at the
  // end.
  auto fits = [&](double s) {
    label->format.size = s;
    return label->boxW() <= room;
  };
  // Width is taken as proportional to size: at size 24, a width of 150 in a room of 100 suggests
  // 16. The search then goes up while the next size fits, staying below the original, or goes
  // down.
  double s = std::clamp(std::floor(size * room / width), smallest, size - 1);
  if (fits(s)) {
    while (s + 1 < size && fits(s + 1)) s += 1;
  } else {
    while (s > smallest && !fits(s - 1)) s -= 1;
    // The loop stops one above the size that fits: if 16 and 15 are too wide and 14 fits, s is 15
    // here and needs one more step. At 12 the search ends, even if the text is still too wide.
    if (s > smallest) s -= 1;
  }
  label->format.size = s;
  return label;
}

rt::LocalDateTime nowForCards() {
  rt::LocalDateTime now;
  // Without a running application the default-constructed time is used, so cards can still be
  // built.
  if (rt::Application::exists()) now = rt::Application::current().clock().localTime();
  return now;
}

bool isToday(const Lesson& lesson, const rt::LocalDateTime& now) {
  // A lesson without a date does not count as today.
  return lesson.dateDate && LessonText::sameDay(*lesson.dateDate, now);
}

PictureClass boxClassFor(bool today) {
  return today ? AssetsManager::calendarBackground_selectedClass()
               : AssetsManager::calendarBackgroundClass();
}

double scaleFor(int width) {
  // A list 420 wide gives 0.75; from 560 on the card keeps its size.
  return width < LessonCardPanel::referenceWidth
             ? static_cast<double>(width) / LessonCardPanel::referenceWidth
             : 1.0;
}

}  // namespace

double LessonCardPanel::listHeight(const Lesson& lesson, int width, bool hideLine) {
  const double cardHeight = boxClassFor(isToday(lesson, nowForCards())).height() + 34;
  // The height is cut to a whole number before scaling, as in the constructor. A box 116 high
  // gives 150, with the separator 156, and at scale 0.75 the row takes 117.
  return (static_cast<int>(cardHeight) + (hideLine ? 0 : 6)) * scaleFor(width);
}

LessonCardPanel::LessonCardPanel(std::shared_ptr<Lesson> lesson_, int width, bool hideLine_)
    : lesson(std::move(lesson_)), hideLine(hideLine_) {
  name = "lessonCardPanel";
  showWidth = std::max(width, referenceWidth);
  scale = scaleFor(width);

  // Read once, so that the today look and the day label cannot disagree when midnight passes in
  // between.
  const rt::LocalDateTime now = nowForCards();
  today = isToday(*lesson, now);

  const PictureClass boxClass = boxClassFor(today);
  cardHeight_ = boxClass.height() + 34;
  showHeight = static_cast<int>(cardHeight_) + (hideLine ? 0 : 6);

  selectedBackground = rt::make<BitmapScale9Grid>(
      AssetsManager::lessonArrangementPanelBackgroundSelectedClass(), 15, 139, 15, 625);
  selectedBackground->setWidth(showWidth);
  selectedBackground->setHeight(cardHeight_);
  selectedBackground->visible = false;
  selectedBackground->mouseEnabled = false;
  addChild(selectedBackground);

  calendarBox = boxClass.create();
  calendarBox->x = kBoxX;
  calendarBox->y = kBoxTop;
  addChild(calendarBox);
  // The date and the day's label centred across the calendar box, on
  // y = 52 and y = 90 of it.
  using Anchor = Layout::Anchor;
  const Layout dateLine = Layout::line(kBoxX, kBoxTop + 52, boxClass.width());
  const Layout dayLine = Layout::line(kBoxX, kBoxTop + 90, boxClass.width());
  // Leaves 6 free on either side of the text in the box.
  const double room = boxClass.width() - 12;
  dateLabel = fitted(lesson->dateDate ? LessonText::dateLine(*lesson->dateDate) : "", 24,
                     today ? kAccentDark : kPrimaryDark, true, room);
  dateLabel->name = "cardDate";
  dateLine.place(*dateLabel, Anchor::centre(), Anchor::centre(), Layout::Rounding::Whole);
  addChild(dateLabel);
  std::string label;
  if (lesson->dateDate) label = LessonText::dayLabel(now, *lesson->dateDate);
  dayLabel = fitted(label, 20, today ? kAccentDark : kInkSoft, false, room);
  dayLabel->name = "cardDayLabel";
  dayLine.place(*dayLabel, Anchor::centre(), Anchor::centre(), Layout::Rounding::Whole);
  addChild(dayLabel);

  arrow = rt::make<ShowStatusFixSprite>(std::vector<PictureClass>{
      today ? AssetsManager::enterTodayClass() : AssetsManager::enterClass(),
      AssetsManager::enter_selectedClass()});
  arrow->mouseEnabled = false;
  Layout(showWidth, cardHeight_)
      .place(*arrow, Anchor::end(24), Anchor::centre(), Layout::Rounding::Whole);
  addChild(arrow);

  const double textX = kBoxX + boxClass.width() + 25;
  // Uses the arrow's x, so the arrow has to be placed first. With a box 120 wide textX is 166; an
  // arrow at 500 then leaves 324.
  const double textRoom = arrow->x - 10 - textX;
  courseTitleLabel =
      rt::make<TextLabel>(lesson->course ? lesson->course->courseTitle : "", 28, kInk, true);
  courseTitleLabel->name = "cardCourseTitle";
  if (courseTitleLabel->boxW() > textRoom) {
    courseTitleLabel->wrapTo(textRoom);
    // Two lines fit above the class title; a longer title is set smaller.
    while (courseTitleLabel->numLines() > 2 && courseTitleLabel->format.size > 18) {
      courseTitleLabel->format.size -= 2;
    }
  }
  courseTitleLabel->x = textX;
  // Centred on a third of the card's height, but kept inside it: on a card 150 high a label of 40
  // starts at 30, while one of 120 would start at -10 and is put at 0.
  courseTitleLabel->y = std::max(0.0, std::round(cardHeight_ / 3 - courseTitleLabel->boxH() / 2));
  addChild(courseTitleLabel);
  classTitleLabel = rt::make<TextLabel>(
      LessonText::shortClassTitle(lesson->course ? lesson->course->classTitle : ""), 24, kInkSoft);
  classTitleLabel->name = "cardClassTitle";
  classTitleLabel->limitWidth(textRoom, 10);
  classTitleLabel->x = textX;
  classTitleLabel->y = std::round(cardHeight_ * 2 / 3 - 8);
  addChild(classTitleLabel);

  // The separator takes the 6 that showHeight adds below the card; on a card with hideLine set,
  // line stays null.
  if (!hideLine) {
    line = rt::make<BitmapScale9Grid>(AssetsManager::lineClass(), 1, 5, 1, 551);
    line->x = kBoxX;
    line->y = cardHeight_;
    line->setWidth(showWidth - 60);
    line->setHeight(6);
    line->mouseEnabled = false;
    addChild(line);
  }

  // The size passed is in the card's own coordinates, before the scale set next.
  Convert::addButtonEffect(*this, showWidth, showHeight);
  scaleX = scaleY = scale;
}

void LessonCardPanel::changeState(bool selected) {
  // The pressed background was added first and lies under everything else, so the titles turn
  // white to stay readable on it. The arrow's state is an index into its two pictures: 1 is the
  // selected one.
  selectedBackground->visible = selected;
  courseTitleLabel->format.color = selected ? kWhite : kInk;
  classTitleLabel->format.color = selected ? kWhite : kInkSoft;
  arrow->changeShowState(selected ? 1 : 0);
}

}  // namespace quorvia::lessonArrangementPanel
