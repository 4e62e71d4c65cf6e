/*
 * Lays out the upcoming lessons as rows of known height and builds cards for the rows that the
 * window asks for. setUI() measures the rows and hands them to window_, which calls back
 * placeCard() and dropCard(); a scroll reaches it through updateVisibleCards(). Rows, cards_ and
 * cardConnections_ share the index of activity.arrangementLessons, so after that list changes
 * setUI() must run before the window is updated again.
 */
#include "view/mainPanel/viewPanel/lessonArrangementPanel/ContentPanel.h"

#include <algorithm>
#include <cmath>

#include "object/Activity.h"
#include "object/AssetsManager.h"
#include "view/comp/LessonDetail.h"
#include "view/comp/PressLook.h"

namespace quorvia::lessonArrangementPanel {

ContentPanel::ContentPanel(Activity& activity_, int showWidth_, int showHeight_, bool cardsLater)
    : activity(activity_), showWidth(showWidth_), showHeight(showHeight_) {
  name = "lessonArrangementContentPanel";
  window_.placeRow = [this](size_t i) { placeCard(i); };
  window_.dropRow = [this](size_t i) { dropCard(i); };
  window_.rowsChanged = [this] { cardsChanged(); };
  // The hold has to come before setUI(), which ends by updating the window and would otherwise
  // build the first cards at once.
  if (cardsLater) window_.hold();
  mask = rt::Rect{0, 0, static_cast<double>(showWidth), static_cast<double>(showHeight)};
  list = rt::make<rt::Sprite>();
  list->name = "lessonCardList";
  addChild(list);
  buildHeader();
  setUI();
  // Made after setUI(), because scrollRange() needs listHeight_. That is why setUI() checks
  // scrollControl for null: on its first run there is none yet.
  scrollControl = std::make_unique<ScrollControl>(activity.gestureName, *this, *list, scrollRange(),
                                                  false, true, ScrollControl::RatioFunction{},
                                                  [this] { lessonCardPanelClickInvalid(); });
  scrollControl->placed = [this] { updateVisibleCards(); };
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
  // Icon, a gap of 40 and text are centred as one block: with showWidth 640, an icon 40 wide and
  // text 200 wide, the total is 280, the icon stands at 180 and the text at 260.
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
  // The handlers hold raw card pointers, so they are dropped before the cards they point to.
  cardConnections_.clear();
  cards_.clear();
  lessonCardPanels.clear();
  selectedLessonCardPanel = nullptr;
  list->removeChildren();
  listBackground.reset();
  emptyPicture.reset();

  const auto& lessons = activity.arrangementLessons;
  std::vector<double> tops, heights;
  double y = 0;
  for (size_t i = 0; i < lessons.size(); ++i) {
    // Measured without building the card. Width and last-row flag must be the same as in
    // placeCard(), or the cards would not fill their rows exactly.
    const double h =
        LessonCardPanel::listHeight(*lessons[i], showWidth - 18, i + 1 == lessons.size());
    tops.push_back(y);
    heights.push_back(h);
    y += h;
  }
  window_.setRows(std::move(tops), std::move(heights));
  cards_.resize(lessons.size());
  cardConnections_.resize(lessons.size());
  if (!lessons.empty()) {
    // A short list still gets a background down to the bottom edge: with showHeight 700 and cards
    // totalling 300, the height becomes 602.
    listHeight_ = std::max(y, static_cast<double>(showHeight - headerHeight));
    listBackground = rt::make<BitmapScale9Grid>(
        AssetsManager::lessonCardPanelsSpriteBackgroundClass(), 15, 816, 15, 617);
    listBackground->name = "lessonListBackground";
    listBackground->x = 9;
    listBackground->setWidth(showWidth - 18);
    listBackground->mouseEnabled = false;
    list->addChild(listBackground);
  } else {
    const auto picture = AssetsManager::noArrangementLessonClass();
    emptyPicture = picture.create();
    emptyPicture->name = "noArrangementLesson";
    emptyPicture->x = std::round((showWidth - picture.width()) / 2.0);
    emptyPicture->y =
        std::max(0.0, std::round((showHeight - headerHeight - picture.height()) / 2.0));
    list->addChild(emptyPicture);
    listHeight_ = list->height();
  }
  list->y = headerHeight;
  updateVisibleCards();
  if (scrollControl) scrollControl->scrollDisplayObjectRectangle = scrollRange();
}

void ContentPanel::placeCard(size_t index) {
  const auto& lessons = activity.arrangementLessons;
  auto card =
      rt::make<LessonCardPanel>(lessons[index], showWidth - 18, index + 1 == lessons.size());
  card->x = 9;
  card->y = window_.top(index);
  auto* raw = card.get();
  auto& connections = cardConnections_[index];
  // A release resets the card pressed last, which need not be this one. The pointer is kept after
  // the release; setUI() and dropCard() clear it when its card goes.
  auto show = [this, raw](int pressed) {
    if (pressed) {
      selectedLessonCardPanel = raw;
      raw->changeState(true);
    } else if (selectedLessonCardPanel) {
      selectedLessonCardPanel->changeState(false);
    }
  };
  PressLook::attach(
      *raw, show,
      [this, raw] {
        if (LessonDetail::canOpen(activity)) LessonDetail::open(activity, busy, raw->lesson, *raw);
      },
      connections);
  list->addChild(card);
  cards_[index] = std::move(card);
}

void ContentPanel::dropCard(size_t index) {
  auto& card = cards_[index];
  // A row whose card was not built, or is already gone, is left alone.
  if (!card) return;
  if (selectedLessonCardPanel == card.get()) selectedLessonCardPanel = nullptr;
  cardConnections_[index].clear();
  list->removeChild(card.get());
  card.reset();
}

bool ContentPanel::showCards(double budgetMs) {
  return window_.showHeld(list->y, showHeight, budgetMs);
}

void ContentPanel::updateVisibleCards() { window_.update(list->y, showHeight); }

void ContentPanel::cardsChanged() {
  lessonCardPanels.clear();
  for (const auto& card : cards_) {
    if (card) lessonCardPanels.push_back(card);
  }
  // The background under the cards that exist: its rounded ends only where the
  // list really ends, its edges elsewhere out of view beyond the margin.
  double top = 0, bottom = listHeight_;
  // The first and last existing cards bound the background. With ten rows of 150 and cards 3 to 6
  // built, top is 450 and bottom 1050, so it is 600 high. While no card exists, the defaults span
  // the whole list.
  for (size_t i = 0; i < cards_.size(); ++i) {
    if (cards_[i]) {
      top = i == 0 ? 0 : window_.top(i);
      break;
    }
  }
  for (size_t i = cards_.size(); i-- > 0;) {
    if (cards_[i]) {
      // Under the last row the background runs to listHeight_, which on a short list lies below
      // the card's own bottom.
      bottom = i + 1 == cards_.size() ? listHeight_ : window_.top(i) + window_.height(i);
      break;
    }
  }
  listBackground->y = top;
  listBackground->setHeight(std::max(0.0, bottom - top));
}

rt::Rect ContentPanel::scrollRange() const {
  // The list's y may run from top to headerHeight. With showHeight 700 and a list 1500 high, top
  // is -800, where the list's end meets the bottom edge, and the range is 898. A list that fits
  // gives top 98 and a range of 0.
  const double top = std::min<double>(headerHeight, showHeight - listHeight_);
  return rt::Rect{0, top, 0, headerHeight - top};
}

void ContentPanel::enterUI() {
  list->y = headerHeight;
  // The list was moved directly here, not by the scroll control, so the window is told by hand.
  updateVisibleCards();
}

void ContentPanel::lessonCardPanelClickInvalid() {
  if (selectedLessonCardPanel) selectedLessonCardPanel->changeState(false);
}

}  // namespace quorvia::lessonArrangementPanel
