#include "view/mainPanel/viewPanel/lessonArrangementPanel/ContentPanel.h"

#include <algorithm>
#include <cmath>

#include "object/Activity.h"
#include "object/AssetsManager.h"
#include "object/EventManager.h"
#include "object/GestureTypeManager.h"
#include "object/SendEvent.h"

namespace quorvia::lessonArrangementPanel {

ContentPanel::ContentPanel(Activity& activity_, int showWidth_, int showHeight_)
    : activity(activity_), showWidth(showWidth_), showHeight(showHeight_) {
  name = "lessonArrangementContentPanel";
  mask = rt::Rect{0, 0, static_cast<double>(showWidth), static_cast<double>(showHeight)};
  list = rt::make<rt::Sprite>();
  list->name = "lessonCardList";
  addChild(list);
  buildHeader();
  setUI();
  scrollControl = std::make_unique<ScrollControl>(activity.gestureName, *this, *list, scrollRange(),
                                                  false, true, ScrollControl::RatioFunction{},
                                                  [this] { lessonCardPanelClickInvalid(); });
}

void ContentPanel::buildHeader() {
  header = rt::make<rt::Sprite>();
  header->name = "lessonArrangementHeader";
  auto bg = rt::make<BitmapScale9Grid>(AssetsManager::lessonArrangementTitleBackgroundClass(), 20,
                                       79, 20, 621);
  bg->setWidth(showWidth);
  bg->setHeight(headerHeight);
  bg->mouseEnabled = false;
  header->addChild(bg);
  const auto iconClass = AssetsManager::calendarClass();
  auto icon = iconClass.create();
  auto text = rt::make<TextLabel>("近期课程安排", 30, 0x2E3A48, true);
  const double total = iconClass.width() + 40 + text->boxW();
  icon->x = std::round((showWidth - total) / 2);
  icon->y = std::round(42 - iconClass.height() / 2.0);
  text->x = icon->x + iconClass.width() + 40;
  text->y = std::round(42 - text->boxH() / 2);
  header->addChild(icon);
  header->addChild(text);
  // The header takes the touches over it: the list scrolls only beneath it.
  header->graphics.beginFill(0xFFFFFF, 0);
  header->graphics.drawRect(0, 0, showWidth, headerHeight);
  addChild(header);
}

void ContentPanel::setUI() {
  cardConnections_.clear();
  lessonCardPanels.clear();
  selectedLessonCardPanel = nullptr;
  list->removeChildren();
  listBackground.reset();
  emptyPicture.reset();

  const auto& lessons = activity.arrangementLessons;
  if (!lessons.empty()) {
    double y = 0;
    for (size_t i = 0; i < lessons.size(); ++i) {
      auto card = rt::make<LessonCardPanel>(lessons[i], showWidth - 18, i + 1 == lessons.size());
      card->x = 9;
      card->y = y;
      y += card->showHeight * card->scale;
      auto* raw = card.get();
      cardConnections_.push_back(raw->on(rt::EventType::Press, [this, raw](rt::Event&) {
        selectedLessonCardPanel = raw;
        raw->changeState(true);
      }));
      for (const char* type : {rt::EventType::Release, rt::EventType::RollOut}) {
        cardConnections_.push_back(raw->on(type, [this](rt::Event&) {
          if (selectedLessonCardPanel) selectedLessonCardPanel->changeState(false);
        }));
      }
      cardConnections_.push_back(raw->on(rt::EventType::Tap, [this, raw](rt::Event&) {
        if (activity.nowBusy || activity.gestureName != GestureTypeManager::None) return;
        busy = activity.nowBusy.take();
        activity.panelOrder = PanelOrder::DetailView;
        activity.selectedLesson = raw->lesson;
        SendEvent e(EventManager::PanelChange, true);
        raw->dispatchEvent(e);
      }));
      lessonCardPanels.push_back(card);
    }
    listBackground = rt::make<BitmapScale9Grid>(
        AssetsManager::lessonCardPanelsSpriteBackgroundClass(), 15, 816, 15, 617);
    listBackground->name = "lessonListBackground";
    listBackground->x = 9;
    listBackground->setWidth(showWidth - 18);
    listBackground->setHeight(std::max(y, static_cast<double>(showHeight - headerHeight)));
    listBackground->mouseEnabled = false;
    list->addChild(listBackground);
    for (const auto& card : lessonCardPanels) list->addChild(card);
  } else {
    const auto picture = AssetsManager::noArrangementLessonClass();
    emptyPicture = picture.create();
    emptyPicture->name = "noArrangementLesson";
    emptyPicture->x = std::round((showWidth - picture.width()) / 2.0);
    emptyPicture->y =
        std::max(0.0, std::round((showHeight - headerHeight - picture.height()) / 2.0));
    list->addChild(emptyPicture);
  }
  list->y = headerHeight;
  if (scrollControl) scrollControl->scrollDisplayObjectRectangle = scrollRange();
}

rt::Rect ContentPanel::scrollRange() const {
  const double listHeight = list->height();
  const double top = std::min<double>(headerHeight, showHeight - listHeight);
  return rt::Rect{0, top, 0, headerHeight - top};
}

void ContentPanel::enterUI() { list->y = headerHeight; }

void ContentPanel::lessonCardPanelClickInvalid() {
  if (selectedLessonCardPanel) selectedLessonCardPanel->changeState(false);
}

}  // namespace quorvia::lessonArrangementPanel
