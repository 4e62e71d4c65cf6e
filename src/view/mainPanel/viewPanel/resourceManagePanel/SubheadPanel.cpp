/*
 * Draws a two-part switch whose chosen side is read from the Activity's listOrder rather than kept
 * here. A tap stores the new order there and announces it, but repaints nothing itself: colours
 * and arrow follow once changeListOrderState is called, which therefore has to come after
 * listOrder is set. setUI forces the left side without a slide.
 */
#include "view/mainPanel/viewPanel/resourceManagePanel/SubheadPanel.h"

#include "object/Activity.h"
#include "object/AssetsManager.h"
#include "object/EventManager.h"
#include "object/SendEvent.h"
#include "util/Convert.h"
#include "view/mainPanel/viewPanel/resourceManagePanel/ResourceRow.h"

namespace quorvia::resourceManagePanel {

SubheadPanel::SubheadPanel(Activity& activity_, int showWidth_, int showHeight_)
    : activity(activity_), showWidth(showWidth_), showHeight(showHeight_) {
  background = add(std::make_shared<BitmapScale9Grid>(AssetsManager::subheadPanelBackgroundClass(),
                                                      10, 60, 10, 630));
  background->setWidth(showWidth);
  background->setHeight(showHeight);

  const double half = showWidth / 2.0;
  downingText = add(ResourceRow::makeText("正在下载", ResourceRow::textFormat(28, ChosenColor)));
  downedText = add(ResourceRow::makeText("下载完成", ResourceRow::textFormat(28, OtherColor)));
  downingText->y = downedText->y = (showHeight - 6 - downingText->boxHeight) / 2;

  // The arrow has to exist before arrowX is called, which reads its width.
  arrow = add(AssetsManager::subheadPanelArrowsClass().create());
  arrow->y = showHeight - arrow->height();
  arrow->x = arrowX(activity.listOrder);

  for (int i = 0; i < 2; ++i) {
    auto target = add(std::make_shared<rt::Sprite>());
    target->x = i * half;
    Convert::addButtonEffect(*target, half, showHeight);
    connections_.push_back(target->on(
        rt::EventType::Tap, [this, i](rt::Event&) { halfTap(static_cast<ListOrder>(i)); }));
    halves.push_back(target);
  }
  colour();
}

// Centres the arrow in the half of the given order: with a width of 640 and an arrow 40 wide,
// index 0 gives 140 and index 1 gives 460.
double SubheadPanel::arrowX(ListOrder order) const {
  const double half = showWidth / 2.0;
  return orderIndex(order) * half + (half - arrow->width()) / 2;
}

void SubheadPanel::colour() {
  bool left = activity.listOrder == ListOrder::Prepare;
  downingText->format.color = left ? ChosenColor : OtherColor;
  downedText->format.color = left ? OtherColor : ChosenColor;
  downingText->format.bold = left;
  downedText->format.bold = !left;
  const double half = showWidth / 2.0;
  // Bold changes the text width, so the boxes are measured again after the format is set and
  // before the centring below uses them.
  for (auto* field : {downingText.get(), downedText.get()}) {
    field->boxWidth = field->textWidth() + 10;
  }
  downingText->x = (half - downingText->boxWidth) / 2;
  downedText->x = half + (half - downedText->boxWidth) / 2;
}

void SubheadPanel::setUI() {
  activity.listOrder = ListOrder::Prepare;
  // A slide still running would carry the arrow away from the place set below.
  if (arrowTween_) arrowTween_->stop();
  arrowTween_.reset();
  arrow->x = arrowX(ListOrder::Prepare);
  colour();
}

void SubheadPanel::changeListOrderState() {
  colour();
  // The new slide starts from wherever the interrupted one left the arrow, so quick changes cause
  // no jump.
  if (arrowTween_) arrowTween_->stop();
  arrowTween_ = std::make_shared<Tween>(TweenObject(arrow), "x", &Tween::linear, arrow->x,
                                        arrowX(activity.listOrder), activity.slowTween);
}

// Ignored while the input lock is held or when the half is already chosen. The state is written
// before the event goes out, so listeners already read the new order with edit mode off.
void SubheadPanel::halfTap(ListOrder order) {
  if (activity.nowBusy || activity.listOrder == order) return;
  busy = activity.nowBusy.take();
  activity.listOrder = order;
  activity.prepareEdit = false;
  Convert::clearSelectedState(activity.shownResources());
  dispatchEvent(SendEvent(EventManager::ResourcePanelChange, true));
}

}  // namespace quorvia::resourceManagePanel
