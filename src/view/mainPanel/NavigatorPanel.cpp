/*
 * Lays out the tab bar and turns taps into changes of the activity's viewOrder. tabClick only
 * records the new order and sends the event; the look changes when changePartView is called, which
 * reads viewOrder back and moves the indicator. Tab positions and margin are fixed in the
 * constructor and used again for the indicator's target.
 */
#include "view/mainPanel/NavigatorPanel.h"

#include <cmath>
#include <string>

#include "object/Activity.h"
#include "object/AssetsManager.h"
#include "object/EventManager.h"
#include "object/SendEvent.h"
#include "util/Tween.h"
#include "util/easing/Elastic.h"
#include "view/comp/ShowStatusFixSprite.h"

namespace quorvia {

NavigatorPanel::NavigatorPanel(Activity& activity_, int showWidth_)
    : activity(activity_), showWidth(showWidth_) {
  name = "navigatorPanel";
  const int barHeight = AssetsManager::navigatorBackgroundClass().height();
  background =
      rt::make<BitmapScale9Grid>(AssetsManager::navigatorBackgroundClass(), 10, 102, 10, 631);
  background->setWidth(showWidth);
  background->setHeight(barHeight);
  addChild(background);

  tabbedBackground = AssetsManager::tabbedBackgroundClass().create();
  tabbedBackground->name = "tabbedBackground";
  addChild(tabbedBackground);

  // The row index is the tab's index and is cast to ViewOrder in tabClick, so the rows must keep
  // the order of that enum. Column 0 is the normal picture, column 1 the selected one.
  const PictureClass pictures[4][2] = {
      {AssetsManager::tabbedLessonArrangementClass(),
       AssetsManager::tabbedLessonArrangement_selectedClass()},
      {AssetsManager::tabbedLessonReviewClass(), AssetsManager::tabbedLessonReviewSelectedClass()},
      {AssetsManager::tabbedDownLoadArrangementClass(),
       AssetsManager::tabbedDownLoadArrangement_selectedClass()},
      {AssetsManager::tabbedMoreClass(), AssetsManager::tabbedMore_selectedClass()}};
  for (int i = 0; i < 4; ++i) {
    auto tab =
        rt::make<ShowStatusFixSprite>(std::vector<PictureClass>{pictures[i][0], pictures[i][1]});
    tab->name = std::to_string(i);
    connections_.push_back(tab->on(rt::EventType::Tap, [this, i](rt::Event&) { tabClick(i); }));
    tabs.push_back(tab);
    addChild(tab);
  }

  // Each tab centred in its quarter; everything centred vertically; the
  // indicator waits just beyond the left edge.
  const int tabWidth = AssetsManager::tabbedMoreClass().width();
  const int tabHeight = AssetsManager::tabbedMoreClass().height();
  // Half the gap between two tabs, used once at either end and twice between neighbours. A 640
  // wide bar with 100 wide tabs gives 30 and tabs at 30, 190, 350 and 510; a remainder of the
  // division stays at the right.
  restSpace = (showWidth - 4 * tabWidth) / 8;
  // How far the indicator reaches out on each side of a tab: 140 against 100 gives 20.
  margin = (AssetsManager::tabbedBackgroundClass().width() - tabWidth) / 2;
  for (int i = 0; i < 4; ++i) {
    tabs[i]->x = restSpace * (2 * i + 1) + tabWidth * i;
    tabs[i]->y = std::round((barHeight - tabHeight) / 2.0);
  }
  tabbedBackground->x = -AssetsManager::tabbedBackgroundClass().width();
  tabbedBackground->y =
      std::round((barHeight - AssetsManager::tabbedBackgroundClass().height()) / 2.0);
  // Measured only after the children are placed, since it is taken from their bounds; the clip and
  // startMaskEffect both rely on it.
  showHeight = static_cast<int>(std::round(getBounds(this).bottom()));
  mask = rt::Rect{0, 0, static_cast<double>(showWidth), static_cast<double>(showHeight)};
}

NavigatorPanel::~NavigatorPanel() = default;

// Takes the input lock before looking at the index. A tap on the current tab gives it back at
// once; after a real change the token stays in busy, so further taps are dropped until it is
// released.
void NavigatorPanel::tabClick(int index) {
  if (activity.nowBusy) return;
  busy = activity.nowBusy.take();
  if (index == orderIndex(activity.viewOrder)) {
    busy.release();
    return;
  }
  activity.viewOrder = static_cast<ViewOrder>(index);
  SendEvent e(EventManager::NavigatorTabbedChange, false);
  dispatchEvent(e);
}

void NavigatorPanel::changePartView() {
  const int current = orderIndex(activity.viewOrder);
  for (int i = 0; i < static_cast<int>(tabs.size()); ++i)
    tabs[i]->changeShowState(i == current ? 1 : 0);
  // With the login view current the index is -1: the loop has then deselected the four tabs, and
  // the indicator stays where it is.
  if (current < 0 || current >= static_cast<int>(tabs.size())) return;
  // From wherever it stands, with an elastic overshoot, over fastTween seconds.
  if (tabbedBackgroundTween) tabbedBackgroundTween->stop();
  // A tab at 190 with a margin of 20 sends the indicator to 170. The tween before it was stopped
  // first, so that two do not write x at once.
  double target = tabs[current]->x - margin;
  tabbedBackgroundTween =
      std::make_shared<Tween>(TweenObject(tabbedBackground), "x", Elastic::easeOut,
                              tabbedBackground->x, target, activity.fastTween, true);
}

// Starts from the clip's present y, so a half finished slide goes on without a jump. The setter
// looks at the mask on each step and does nothing if it has been taken away.
void NavigatorPanel::startMaskEffect(bool isShow) {
  auto setter = TweenObject::Setter([this](const std::string&, double v) {
    if (mask) mask->y = v;
  });
  double from = mask ? mask->y : 0;
  maskTween = std::make_shared<Tween>(TweenObject(setter), "y", &Tween::linear, from,
                                      isShow ? 0.0 : -static_cast<double>(showHeight),
                                      activity.fastTween, false);
}

}  // namespace quorvia
