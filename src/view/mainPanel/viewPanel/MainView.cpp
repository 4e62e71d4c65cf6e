/*
 * Slides a view's title and content in or out as a chain of two tweens, and reveals or wipes the
 * view by moving its clip. startEffect() puts the parts at their start positions, starts the first
 * tween and lets its finish listener start the second; the end of the chain sends the change-end
 * event. A missing part has no tween, so its phase is skipped and the chain still reaches its end.
 */
#include "view/mainPanel/viewPanel/MainView.h"

#include "object/Activity.h"
#include "object/EventManager.h"
#include "object/SendEvent.h"
#include "object/TweenEvent.h"
#include "util/Tween.h"
#include "util/easing/Strong.h"

namespace quorvia {

MainView::MainView(Activity& activity_, int width, int height, bool directionY_,
                   std::string startEventName)
    : activity(activity_),
      showWidth(width),
      showHeight(height),
      directionY(directionY_),
      startEventName_(std::move(startEventName)) {
  mask = rt::Rect{0, 0, static_cast<double>(width), static_cast<double>(height)};
  // An Added event whose target is another node is ignored. started_ is set before the dispatch,
  // so a listener that adds the view again cannot send the start event twice.
  added_ = on(rt::EventType::Added, [this](rt::Event& e) {
    if (e.target != this || started_) return;
    started_ = true;
    SendEvent start(startEventName_, true);
    dispatchEvent(start);
  });
}

MainView::~MainView() = default;

void MainView::setParts(std::shared_ptr<rt::Node> title, std::shared_ptr<rt::Node> content) {
  if (titlePanel) removeChild(titlePanel.get());
  if (contentPanel) removeChild(contentPanel.get());
  titlePanel = std::move(title);
  contentPanel = std::move(content);
  // The title lies above the content, so the content slides in beneath it.
  if (contentPanel) addChild(contentPanel);
  if (titlePanel) addChild(titlePanel);
  // With showHeight 600, true gives title -92, content -600 and clip 0; false gives title 0,
  // content 92 and clip 600, which is just past the bottom edge, so nothing shows until the clip
  // moves.
  if (directionY)
    place(-titleHeight, -showHeight, 0);
  else
    place(0, titleHeight, showHeight);
}

double MainView::clipY() const { return mask ? mask->y : 0; }

void MainView::setClipY(double y) {
  if (mask) mask->y = y;
}

void MainView::place(double titleY, double contentY, double clip) {
  if (titlePanel) titlePanel->y = titleY;
  if (contentPanel) contentPanel->y = contentY;
  setClipY(clip);
}

std::shared_ptr<Tween> MainView::slide(const std::shared_ptr<rt::Node>& node, double to,
                                       double (*ease)(double, double, double, double), int frames) {
  // A null result tells startEffect() to go straight to the next phase. The tween begins at the
  // node's current y, so place() has to run first.
  if (!node) return nullptr;
  return std::make_shared<Tween>(TweenObject(node), "y", ease, node->y, to, frames, false);
}

void MainView::sendMaskChange() {
  SendEvent e(EventManager::MaskChange, false);
  dispatchEvent(e);
}

void MainView::sendChangeEnd() {
  SendEvent e(EventManager::NavigatorTabbedChangeEnd, true);
  dispatchEvent(e);
}

void MainView::startEffect(bool directionY_) {
  directionY = directionY_;
  // The listeners go before the tweens, so that an interrupted run cannot start its second phase
  // in the middle of this one.
  tweenConnections_.clear();
  titleTween_.reset();
  contentTween_.reset();
  maskTween_.reset();
  if (directionY) {
    // Enter from above: the title drops in, then the content.
    place(-titleHeight, -showHeight, 0);
    titleTween_ = slide(titlePanel, 0, &Tween::linear, activity.fastTween);
    auto contentIn = [this] {
      contentTween_ = slide(contentPanel, titleHeight, &Strong::easeOut, activity.slowTween);
      sendMaskChange();
      if (!contentTween_) {
        sendChangeEnd();
        return;
      }
      tweenConnections_.push_back(
          contentTween_->on(TweenEvent::MOTION_FINISH, [this](rt::Event&) { sendChangeEnd(); }));
    };
    if (!titleTween_) {
      contentIn();
      return;
    }
    tweenConnections_.push_back(
        titleTween_->on(TweenEvent::MOTION_FINISH, [contentIn](rt::Event&) { contentIn(); }));
    return;
  }
  // Leave upwards: the content rises out, then the title.
  place(0, titleHeight, 0);
  auto titleOut = [this] {
    // The title travels its own height, not titleHeight, so a part of another height also ends
    // exactly above the top edge.
    double to = titlePanel ? -titlePanel->height() : 0;
    titleTween_ = slide(titlePanel, to, &Tween::linear, activity.fastTween);
    if (!titleTween_) {
      sendChangeEnd();
      return;
    }
    tweenConnections_.push_back(
        titleTween_->on(TweenEvent::MOTION_FINISH, [this](rt::Event&) { sendChangeEnd(); }));
  };
  contentTween_ = slide(contentPanel, -showHeight, &Strong::easeIn, activity.slowTween);
  sendMaskChange();
  if (!contentTween_) {
    titleOut();
    return;
  }
  tweenConnections_.push_back(
      contentTween_->on(TweenEvent::MOTION_FINISH, [titleOut](rt::Event&) { titleOut(); }));
}

void MainView::startMaskEffect(bool isShow) {
  maskTween_.reset();
  place(0, titleHeight, isShow ? showHeight : 0);
  // The clip is no node, so the tween writes through setClipY(). With showHeight 600 a reveal runs
  // it from 600 to 0, a wipe from 0 to 600; clipY() reads the start that place() has just set.
  auto setter = TweenObject::Setter([this](const std::string&, double v) { setClipY(v); });
  maskTween_ = std::make_shared<Tween>(
      TweenObject(setter), "y", isShow ? &Strong::easeIn : &Strong::easeOut, clipY(),
      isShow ? 0.0 : static_cast<double>(showHeight), activity.slowTween, false);
  maskEnd_ = maskTween_->on(TweenEvent::MOTION_FINISH,
                            [this, isShow](rt::Event&) { maskEffectEnd(isShow); });
}

}  // namespace quorvia
