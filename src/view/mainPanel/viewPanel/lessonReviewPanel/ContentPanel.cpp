#include "view/mainPanel/viewPanel/lessonReviewPanel/ContentPanel.h"

#include <algorithm>
#include <cmath>

#include "object/Activity.h"
#include "object/AssetsManager.h"
#include "object/EventManager.h"
#include "object/GestureTypeManager.h"
#include "object/SendEvent.h"
#include "util/Convert.h"

namespace quorvia::lessonReviewPanel {

namespace {

bool sameMonth(const Lesson& a, const Lesson& b) {
  if (!a.dateDate || !b.dateDate) return !a.dateDate && !b.dateDate;
  return a.dateDate->year == b.dateDate->year && a.dateDate->month == b.dateDate->month;
}

}  // namespace

ContentPanel::ContentPanel(Activity& activity_, int showWidth_, int showHeight_)
    : activity(activity_), showWidth(showWidth_), showHeight(showHeight_) {
  name = "lessonReviewContentPanel";
  mask = rt::Rect{0, 0, static_cast<double>(showWidth), static_cast<double>(showHeight)};
  list = rt::make<rt::Sprite>();
  list->name = "monthlyGatherList";
  addChild(list);
  changeData();
  scrollControl = std::make_unique<ScrollControl>(activity.gestureName, *this, *list, scrollRange(),
                                                  false, true);
}

void ContentPanel::changeData() {
  cardConnections_.clear();
  monthlyGatherPanels.clear();
  list->removeChildren();
  list->graphics.clear();
  emptyPicture.reset();

  const auto& lessons = activity.reviewLessons;
  if (lessons.empty()) {
    const auto picture = AssetsManager::noReviewLessonClass();
    emptyPicture = picture.create();
    emptyPicture->name = "noReviewLesson";
    emptyPicture->x = std::round((showWidth - picture.width()) / 2.0);
    emptyPicture->y = std::max(0.0, std::round((showHeight - picture.height()) / 2.0));
    list->addChild(emptyPicture);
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
    for (const auto& g : monthlyGatherPanels) {
      g->y = y;
      y += g->showHeight;
      list->addChild(g);
      for (const auto& card : g->lessonCardPanels) {
        auto* raw = card.get();
        cardConnections_.push_back(
            raw->on(rt::EventType::Press, [raw](rt::Event&) { raw->changeState(true); }));
        for (const char* type : {rt::EventType::Release, rt::EventType::RollOut}) {
          cardConnections_.push_back(raw->on(type, [raw](rt::Event&) { raw->changeState(false); }));
        }
        cardConnections_.push_back(raw->on(rt::EventType::Tap, [this, raw](rt::Event&) {
          if (activity.nowBusy || activity.gestureName != GestureTypeManager::None) return;
          // Highlighted while the lesson detail slides in.
          raw->changeState(true);
          busy = activity.nowBusy.take();
          activity.panelOrder = PanelOrder::DetailView;
          activity.selectedLesson = raw->lesson;
          SendEvent e(EventManager::PanelChange, true);
          raw->dispatchEvent(e);
        }));
      }
    }
    // A drag anywhere on the list scrolls it.
    Convert::addButtonEffect(*list, showWidth, y);
  }
  list->y = 0;
  if (scrollControl) scrollControl->scrollDisplayObjectRectangle = scrollRange();
}

rt::Rect ContentPanel::scrollRange() const {
  const double top = std::min(0.0, showHeight - list->height());
  return rt::Rect{0, top, 0, -top};
}

void ContentPanel::enterUI() { list->y = 0; }

}  // namespace quorvia::lessonReviewPanel
