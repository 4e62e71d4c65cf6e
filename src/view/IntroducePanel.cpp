/*
 * Lays four slides side by side on one wide strip and turns drags of it into page changes. The
 * drag controller reports press, move and release: the press records where the strip stood, moves
 * update the dots, and the release picks a page and snaps to it. The recorded position also tells
 * a tap on the start button from a swipe.
 */
#include "view/IntroducePanel.h"

#include <cmath>

#include "object/Activity.h"
#include "object/AssetsManager.h"
#include "object/EventManager.h"
#include "object/SendEvent.h"
#include "object/TweenEvent.h"
#include "util/Preferences.h"
#include "util/Tween.h"
#include "view/comp/PressLook.h"

namespace quorvia {

IntroducePanel::IntroducePanel(Activity& activity_, Preferences& preferences_, int width,
                               int height)
    : SlidingPanel(activity_, width, height, false), preferences(preferences_) {
  name = "introducePanel";
  const double W = width;

  contentSprite = rt::make<rt::Sprite>();
  contentSprite->name = "introduceStrip";
  // The whole strip takes presses, so a swipe can start anywhere on it.
  contentSprite->graphics.beginFill(0x000000, 0);
  contentSprite->graphics.drawRect(0, 0, W * SlideCount, height);
  const PictureClass pictures[SlideCount] = {
      AssetsManager::introduce0Class(), AssetsManager::introduce1Class(),
      AssetsManager::introduce2Class(), AssetsManager::introduce3Class()};
  for (int i = 0; i < SlideCount; ++i) {
    auto back = i == 0 ? AssetsManager::introduceBackground0Class()
                       : AssetsManager::introduceBackground1Class();
    auto slide = rt::make<ScaleBitmap>(pictures[i].create(), back.create(), W, height);
    slide->name = "introduceSlide" + std::to_string(i);
    slide->x = W * i;
    contentSprite->addChild(slide);
    slides.push_back(slide);
  }
  startButton = rt::make<ShowStatusStretchSprite>(
      std::vector<PictureClass>{AssetsManager::startBackgroundClass(),
                                AssetsManager::startBackgroundDownClass()},
      width - 190, 74, rt::Rect{10, 10, 400, 60}, AssetsManager::startTextClass());
  startButton->name = "startButton";
  // The button has a margin of 95 at either side of the last slide: at a width of 640 it is 450
  // wide and starts at 1920 + 95 = 2015.
  startButton->x = W * (SlideCount - 1) + 95;
  startButton->y = std::floor(height * 0.82);
  contentSprite->addChild(startButton);
  addChild(contentSprite);

  for (int i = 0; i < SlideCount; ++i) {
    auto dot = rt::make<ShowStatusFixSprite>(std::vector<PictureClass>{
        AssetsManager::introduceIconClass(), AssetsManager::introduceIconSelectedClass()});
    dot->name = "introduceIcon" + std::to_string(i);
    dot->mouseEnabled = false;
    dot->mouseChildren = false;
    // Centres the row of dots, 50 apart: at a width of 640 their centres are at 245, 295, 345 and
    // 395.
    dot->x = W / 2 + (i - (SlideCount - 1) / 2.0) * 50 - dot->showWidth / 2.0;
    dot->y = height * 0.95 - dot->showHeight / 2.0;
    addChild(dot);
    icons.push_back(dot);
  }
  // Needs the full list of dots, since selectIcon indexes all of them.
  selectIcon(0);
  mask = rt::Rect{0, 0, W, static_cast<double>(height)};

  // The strip's x ranges from 0 at the first slide to minus three widths at the last, -1920 for a
  // width of 640.
  moveControl_ = std::make_unique<MoveControl>(
      activity.gestureName, *this, *contentSprite,
      rt::Rect{-(SlideCount - 1) * W, 0, (SlideCount - 1) * W, 0}, true, false,
      [this](double rx, double ry) { adjustIcons(rx, ry); },
      [this](double rx, double ry) { alignContentSprite(rx, ry); }, [this] { stopAutoMove(); });

  PressLook::attach(
      *startButton, [this] { startClick(); }, connections);
}

IntroducePanel::~IntroducePanel() {
  // The finish handler captures this, so the snap is stopped with the panel.
  if (tween) tween->stop();
  // The introduction is seen once: its full-screen pictures (19 MB at
  // 640x1136, 75 MB at 1080x2400) need not stay decoded for the rest of the run.
  for (const PictureClass& picture :
       {AssetsManager::introduce0Class(), AssetsManager::introduce1Class(),
        AssetsManager::introduce2Class(), AssetsManager::introduce3Class(),
        AssetsManager::introduceBackground0Class(), AssetsManager::introduceBackground1Class()}) {
    picture.release();
  }
}

void IntroducePanel::selectIcon(int index) {
  for (int i = 0; i < SlideCount; ++i) icons[i]->changeShowState(i == index ? 1 : 0);
}

int IntroducePanel::selectedIcon() const {
  for (int i = 0; i < SlideCount; ++i) {
    if (icons[i]->showState == 1) return i;
  }
  return -1;
}

// A press can catch the strip in mid-snap. lastPoint is then a position between two slides, while
// pagePoint already names the slide it was heading for.
void IntroducePanel::stopAutoMove() {
  lastPoint = contentSprite->x;
  tweenConnections_.clear();
  if (tween) tween->stop();
  tween.reset();
}

// The dot changes when the strip passes the middle between two slides: at a width of 640, x above
// -320 selects dot 0, above -960 dot 1, above -1600 dot 2, and the rest dot 3. pagePoint stays as
// it is until the release.
void IntroducePanel::adjustIcons(double, double) {
  const double x = contentSprite->x, W = showWidth;
  int nearest = 3;
  if (x > -W / 2)
    nearest = 0;
  else if (x > -3 * W / 2)
    nearest = 1;
  else if (x > -5 * W / 2)
    nearest = 2;
  selectIcon(nearest);
}

// One swipe turns at most one page, whatever its length. With a width of 640, a drag from -640 to
// -1000 goes from page 1 to page 2 and snaps to -1280; a drag to -643 is within TapSlop and
// returns to -640. The first and last pages have no further step. The dot set during the drag is
// replaced by that of the chosen page.
void IntroducePanel::alignContentSprite(double, double) {
  const double x = contentSprite->x;
  if (x < lastPoint - TapSlop && pagePoint < SlideCount - 1)
    ++pagePoint;
  else if (x > lastPoint + TapSlop && pagePoint > 0)
    --pagePoint;
  selectIcon(pagePoint);
  tweenConnections_.clear();
  if (tween) tween->stop();
  tween = std::make_shared<Tween>(TweenObject(contentSprite), "x", &Tween::linear, x,
                                  -pagePoint * static_cast<double>(showWidth), activity.fastTween);
  tweenConnections_.push_back(
      tween->on(TweenEvent::MOTION_FINISH, [this](rt::Event&) { tween.reset(); }));
}

void IntroducePanel::startClick() {
  if (start) return;
  // A swipe that began on the button is no tap.
  if (std::abs(contentSprite->x - lastPoint) > TapSlop) return;
  start = true;
  // The first-run record of this version: the next start skips the introduction.
  preferences.storeFirstRun();
  // Sent after the record is stored, so a listener can move on from the introduction at once.
  SendEvent e(EventManager::IntroduceEnd);
  dispatchEvent(e);
}

}  // namespace quorvia
