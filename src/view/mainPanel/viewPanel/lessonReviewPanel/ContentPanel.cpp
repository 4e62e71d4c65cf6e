#include "view/mainPanel/viewPanel/lessonReviewPanel/ContentPanel.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <limits>

#include "object/Activity.h"
#include "object/AssetsManager.h"
#include "util/Convert.h"
#include "view/comp/LessonDetail.h"
#include "view/comp/PressLook.h"

namespace quorvia::lessonReviewPanel {

namespace {

bool sameMonth(const Lesson& a, const Lesson& b) {
  if (!a.dateDate || !b.dateDate) return !a.dateDate && !b.dateDate;
  return a.dateDate->year == b.dateDate->year && a.dateDate->month == b.dateDate->month;
}

}  // namespace

ContentPanel::ContentPanel(Activity& activity_, int showWidth_, int showHeight_, bool cardsLater)
    : activity(activity_), showWidth(showWidth_), showHeight(showHeight_), cardsHeld_(cardsLater) {
  name = "lessonReviewContentPanel";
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
      if (group && sameMonth(*lessons[i - 1], *lessons[i])) {
        group->addLesson(lessons[i]);
        continue;
      }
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
  cardConnections_.resize(rows_.size());
  list->y = 0;
  updateVisibleCards();
  if (scrollControl) scrollControl->scrollDisplayObjectRectangle = scrollRange();
}

void ContentPanel::connectCard(size_t row, LessonCardPanel& card) {
  auto* raw = &card;
  auto& connections = cardConnections_[row];
  PressLook::attach(
      *raw, [raw](int pressed) { raw->changeState(pressed == 1); },
      [this, raw] {
        if (!LessonDetail::canOpen(activity)) return;
        // Highlighted while the lesson detail slides in.
        raw->changeState(true);
        LessonDetail::open(activity, busy, raw->lesson, *raw);
      },
      connections);
}

bool ContentPanel::showCards(double budgetMs) {
  if (!placeCards(budgetMs)) return false;
  cardsHeld_ = false;
  return true;
}

void ContentPanel::updateVisibleCards() {
  if (!cardsHeld_) placeCards(std::numeric_limits<double>::infinity());
}

bool ContentPanel::placeCards(double budgetMs) {
  if (rows_.empty()) return true;
  const auto start = std::chrono::steady_clock::now();
  const double viewTop = -list->y, viewBottom = showHeight - list->y;
  const double margin = showHeight;
  const auto keep = window_.rowsNear(viewTop, viewBottom, 2 * margin);
  const auto want = window_.rowsNear(viewTop, viewBottom, margin);
  for (size_t i = 0; i < rows_.size(); ++i) {
    auto [g, k] = rows_[i];
    auto& group = *monthlyGatherPanels[g];
    if (group.card(k) && !keep.contains(i)) {
      cardConnections_[i].clear();
      group.dropCard(k);
    }
  }
  bool built = false;
  for (size_t i = want.first; i < want.last; ++i) {
    auto [g, k] = rows_[i];
    auto& group = *monthlyGatherPanels[g];
    if (group.card(k)) continue;
    if (built && std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start)
                         .count() >= budgetMs) {
      return false;
    }
    connectCard(i, *group.showCard(k));
    built = true;
  }
  return true;
}

rt::Rect ContentPanel::scrollRange() const {
  const double top = std::min(0.0, showHeight - listHeight_);
  return rt::Rect{0, top, 0, -top};
}

void ContentPanel::enterUI() {
  list->y = 0;
  updateVisibleCards();
}

}  // namespace quorvia::lessonReviewPanel
