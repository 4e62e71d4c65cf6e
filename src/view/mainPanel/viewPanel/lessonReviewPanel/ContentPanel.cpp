/*
 * Groups the review lessons into month panels and builds their cards as they come near the part in
 * view. changeData() makes the panels and flattens their cards into rows_, where a row number
 * stands for a panel and a card in it; window_ works with those row numbers through placeCard()
 * and dropCard(). The rows stay valid until the next changeData(), which has to follow a change of
 * the lessons.
 */
#include "view/mainPanel/viewPanel/lessonReviewPanel/ContentPanel.h"

#include <algorithm>
#include <cmath>

#include "object/Activity.h"
#include "object/AssetsManager.h"
#include "util/Convert.h"
#include "view/comp/LessonDetail.h"
#include "view/comp/PressLook.h"

namespace quorvia::lessonReviewPanel {

namespace {

bool sameMonth(const Lesson& a, const Lesson& b) {
  // Two lessons without a date belong together; one with and one without do not.
  if (!a.dateDate || !b.dateDate) return !a.dateDate && !b.dateDate;
  return a.dateDate->year == b.dateDate->year && a.dateDate->month == b.dateDate->month;
}

}  // namespace

ContentPanel::ContentPanel(Activity& activity_, int showWidth_, int showHeight_, bool cardsLater)
    : activity(activity_), showWidth(showWidth_), showHeight(showHeight_) {
  name = "lessonReviewContentPanel";
  window_.placeRow = [this](size_t i) { placeCard(i); };
  window_.dropRow = [this](size_t i) { dropCard(i); };
  // Has to precede changeData(), whose window update would otherwise build cards straight away.
  if (cardsLater) window_.hold();
  mask = rt::Rect{0, 0, static_cast<double>(showWidth), static_cast<double>(showHeight)};
  list = rt::make<rt::Sprite>();
  list->name = "monthlyGatherList";
  addChild(list);
  changeData();
  scrollControl = std::make_unique<ScrollControl>(activity.gestureName, *this, *list, scrollRange(),
                                                  false, true);
  scrollControl->placed = [this] { updateVisibleCards(); };
}

void ContentPanel::changeData() {
  cardConnections_.clear();
  rows_.clear();
  monthlyGatherPanels.clear();
  list->removeChildren();
  list->graphics.clear();
  emptyPicture.reset();
  listHeight_ = 0;

  const auto& lessons = activity.reviewLessons;
  std::vector<double> tops, heights;
  if (lessons.empty()) {
    const auto picture = AssetsManager::noReviewLessonClass();
    emptyPicture = picture.create();
    emptyPicture->name = "noReviewLesson";
    emptyPicture->x = std::round((showWidth - picture.width()) / 2.0);
    emptyPicture->y = std::max(0.0, std::round((showHeight - picture.height()) / 2.0));
    list->addChild(emptyPicture);
    listHeight_ = list->height();
  } else {
    std::shared_ptr<MonthlyGatherPanel> group;
    for (size_t i = 0; i < lessons.size(); ++i) {
      // Compares with the previous lesson alone, so a month's lessons must stand next to each
      // other; a month that comes up again later gets a second panel. group is null for the first
      // lesson, so i - 1 is not reached at 0.
      if (group && sameMonth(*lessons[i - 1], *lessons[i])) {
        group->addLesson(lessons[i]);
        continue;
      }
      // A panel is laid out once its last lesson is in; the final panel gets this after the loop.
      // Its cardTop() and showHeight are read further down.
      if (group) group->setUI();
      group = rt::make<MonthlyGatherPanel>(lessons[i], showWidth);
      monthlyGatherPanels.push_back(group);
    }
    group->setUI();
    double y = 0;
    for (size_t g = 0; g < monthlyGatherPanels.size(); ++g) {
      const auto& group = monthlyGatherPanels[g];
      group->y = y;
      for (size_t k = 0; k < group->lessons.size(); ++k) {
        rows_.emplace_back(g, k);
        // The card's top within its panel becomes a top within the list: in a panel that starts at
        // 500, a card at 60 lies at 560.
        tops.push_back(y + group->cardTop(k));
        heights.push_back(LessonCardPanel::cardHeight);
      }
      y += group->showHeight;
      list->addChild(group);
    }
    listHeight_ = y;
    // A drag anywhere on the list scrolls it.
    Convert::addButtonEffect(*list, showWidth, y);
  }
  window_.setRows(std::move(tops), std::move(heights));
  // Sized before the window update below, because placeCard() stores its connections by row.
  cardConnections_.resize(rows_.size());
  list->y = 0;
  updateVisibleCards();
  if (scrollControl) scrollControl->scrollDisplayObjectRectangle = scrollRange();
}

void ContentPanel::placeCard(size_t row) {
  auto [g, k] = rows_[row];
  auto* raw = monthlyGatherPanels[g]->showCard(k).get();
  PressLook::attach(
      *raw, [raw](int pressed) { raw->changeState(pressed == 1); },
      [this, raw] {
        // When the detail cannot open, the card must not be left highlighted, so this check comes
        // first.
        if (!LessonDetail::canOpen(activity)) return;
        // Highlighted while the lesson detail slides in.
        raw->changeState(true);
        LessonDetail::open(activity, busy, raw->lesson, *raw);
      },
      cardConnections_[row]);
}

void ContentPanel::dropCard(size_t row) {
  auto [g, k] = rows_[row];
  // The handlers hold a raw pointer to the card, so they go before the panel drops it.
  cardConnections_[row].clear();
  monthlyGatherPanels[g]->dropCard(k);
}

bool ContentPanel::showCards(double budgetMs) {
  return window_.showHeld(list->y, showHeight, budgetMs);
}

void ContentPanel::updateVisibleCards() { window_.update(list->y, showHeight); }

rt::Rect ContentPanel::scrollRange() const {
  // A list 1500 high in a view of 700 may move from 0 to -800, where its end meets the bottom
  // edge. A list that fits gives 0 for both values and stays in place.
  const double top = std::min(0.0, showHeight - listHeight_);
  return rt::Rect{0, top, 0, -top};
}

void ContentPanel::enterUI() {
  list->y = 0;
  // Setting y directly does not go through the scroll control, so the cards at the top are
  // requested here.
  updateVisibleCards();
}

}  // namespace quorvia::lessonReviewPanel
