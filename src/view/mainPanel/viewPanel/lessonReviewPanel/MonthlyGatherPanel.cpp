/*
 * Holds the lessons of one month and lays out their group, with cards made and dropped one at a
 * time. addLesson fills the list, setUI then builds the header and one empty slot per lesson, and
 * showCard and dropCard work on those slots. The group's height counts every slot, filled or not,
 * so it stays the same as cards come and go.
 */
#include "view/mainPanel/viewPanel/lessonReviewPanel/MonthlyGatherPanel.h"

#include <cmath>

#include "object/AssetsManager.h"
#include "util/Convert.h"

namespace quorvia::lessonReviewPanel {

MonthlyGatherPanel::MonthlyGatherPanel(std::shared_ptr<Lesson> firstLesson, int width)
    : showWidth(width) {
  name = "monthlyGatherPanel";
  addLesson(std::move(firstLesson));
}

void MonthlyGatherPanel::addLesson(std::shared_ptr<Lesson> lesson) {
  lessons.push_back(std::move(lesson));
  ++count;
}

// Starts from nothing each time, so cards made earlier are gone afterwards. A lesson added after
// this call has no slot, and showCard returns null for it until setUI runs again.
void MonthlyGatherPanel::setUI() {
  removeChildren();
  lessonCardPanels.clear();
  cards_.clear();
  auto bg = rt::make<BitmapScale9Grid>(AssetsManager::monthlyGatherTitleBackgroundClass(), 10, 52,
                                       10, 631);
  bg->setWidth(showWidth);
  bg->setHeight(headerHeight);
  bg->mouseEnabled = false;
  addChild(bg);
  std::string month;
  if (!lessons.empty() && lessons.front()->dateDate) {
    const auto& d = *lessons.front()->dateDate;
    month = std::to_string(d.year) + "年" + Convert::convertDoubleNumeral(d.month) + "月";
  }
  monthLabel = rt::make<TextLabel>(month, 28, 0x2E3A48, true);
  monthLabel->name = "monthLabel";
  monthLabel->x = 24;
  monthLabel->y = std::round((headerHeight - monthLabel->boxH()) / 2);
  addChild(monthLabel);
  countBadge = rt::make<ShowStatusFixSprite>(
      std::vector<PictureClass>{AssetsManager::lessonCountBackgroundClass()}, 0, 0,
      std::to_string(count), 0x2E3A48, 24);
  countBadge->name = "lessonCountBadge";
  countBadge->mouseEnabled = false;
  countBadge->x = std::round(showWidth - 28 - countBadge->showWidth);
  countBadge->y = std::round((headerHeight - countBadge->showHeight) / 2.0);
  addChild(countBadge);

  cards_.assign(lessons.size(), nullptr);
  // The top of the card after the last one is the bottom of the group: three lessons give 61 + 3 *
  // 141 = 484.
  showHeight = static_cast<int>(cardTop(lessons.size()));
}

double MonthlyGatherPanel::cardTop(size_t index) const {
  return headerHeight + static_cast<double>(index) * LessonCardPanel::cardHeight;
}

std::shared_ptr<LessonCardPanel> MonthlyGatherPanel::showCard(size_t index) {
  if (index >= cards_.size()) return nullptr;
  // An existing card is returned as it is, so asking twice does not make a second one.
  if (!cards_[index]) {
    auto card = rt::make<LessonCardPanel>(lessons[index], showWidth);
    card->y = cardTop(index);
    addChild(card);
    cards_[index] = card;
    collectCards();
  }
  return cards_[index];
}

void MonthlyGatherPanel::dropCard(size_t index) {
  if (index >= cards_.size() || !cards_[index]) return;
  removeChild(cards_[index].get());
  cards_[index].reset();
  collectCards();
}

// Rebuilt from the slots rather than appended to, because cards can be made in any order and the
// list has to keep lesson order.
void MonthlyGatherPanel::collectCards() {
  lessonCardPanels.clear();
  for (const auto& c : cards_) {
    if (c) lessonCardPanels.push_back(c);
  }
}

}  // namespace quorvia::lessonReviewPanel
