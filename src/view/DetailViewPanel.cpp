/*
 * Stacks the lesson's content under a title bar and wipes the whole panel by moving a mask
 * rectangle. setMaskX is the one place that moves the mask, and startMaskEffect drives it through
 * a tween; changeLesson sets it straight back to 0 before refilling the content and asking for the
 * slide.
 */
#include "view/DetailViewPanel.h"

#include "object/Activity.h"
#include "object/AssetsManager.h"
#include "object/ViewTypeManager.h"
#include "util/Tween.h"

namespace quorvia {

DetailViewPanel::DetailViewPanel(Activity& activity_, CoursewareController& courseware_,
                                 std::shared_ptr<Lesson> l, int width, int height)
    : SlidingPanel(activity_, width, height, true), courseware(courseware_), lesson(std::move(l)) {
  name = "detailViewPanel";
  activity.viewName = ViewTypeManager::DetailView;
  setMaskX(0);
  background = rt::make<BitmapScale9Grid>(AssetsManager::appBackgroundClass(), 35, 1030, 10, 606);
  background->setWidth(width);
  background->setHeight(height);
  addChild(background);
  const int titleHeight = TitleBar::barHeight;
  contentPanel = rt::make<detailViewPanel::ContentPanel>(activity, courseware, lesson, width,
                                                         height - titleHeight);
  contentPanel->y = titleHeight;
  addChild(contentPanel);
  titlePanel = rt::make<detailViewPanel::TitlePanel>(activity, width);
  addChild(titlePanel);
  // Touches anywhere on the panel stop here, never reaching the panel beneath.
  graphics.beginFill(0xFFFFFF, 0);
  graphics.drawRect(0, 0, width, height);
}

DetailViewPanel::~DetailViewPanel() = default;

void DetailViewPanel::changeLesson(std::shared_ptr<Lesson> l) {
  lesson = std::move(l);
  activity.viewName = ViewTypeManager::DetailView;
  maskTween_.reset();
  setMaskX(0);
  contentPanel->changeContent(lesson);
  sendPanelChangeStart();
}

// Leaves the mask and the view name alone, unlike changeLesson, and asks for no slide.
void DetailViewPanel::reload(std::shared_ptr<Lesson> l) {
  lesson = std::move(l);
  contentPanel->reload(lesson);
}

// The rectangle keeps the panel's full size and only shifts: with a width of 640, x = -200 shows
// the left 440 and x = -640 shows nothing.
void DetailViewPanel::setMaskX(double x) {
  maskX = x;
  mask = rt::Rect{x, 0, static_cast<double>(showWidth), static_cast<double>(showHeight)};
}

void DetailViewPanel::startMaskEffect(bool isShow) {
  maskShown = isShow;
  auto setter = TweenObject::Setter([this](const std::string&, double v) { setMaskX(v); });
  // The tween starts from the present maskX, so reversing a half-done wipe doesn't jump.
  maskTween_ = std::make_shared<Tween>(TweenObject(setter), "x", &Tween::linear, maskX,
                                       isShow ? 0.0 : -static_cast<double>(showWidth),
                                       activity.fastTween, false);
  if (isShow) contentPanel->checkListener();
}

}  // namespace quorvia
