#include "view/mainPanel/viewPanel/resourceManagePanel/SubheadPanel.h"

#include "object/Activity.h"
#include "object/AssetsManager.h"
#include "object/EventManager.h"
#include "object/SendEvent.h"
#include "util/Convert.h"
#include "view/mainPanel/viewPanel/resourceManagePanel/ResourceRow.h"

namespace quorvia::resourceManagePanel {

SubheadPanel::SubheadPanel(int showWidth_, int showHeight_)
    : showWidth(showWidth_), showHeight(showHeight_) {
  background = add(std::make_shared<BitmapScale9Grid>(AssetsManager::subheadPanelBackgroundClass(),
                                                      10, 60, 10, 630));
  background->setWidth(showWidth);
  background->setHeight(showHeight);

  const double half = showWidth / 2.0;
  downingText = add(ResourceRow::makeText("正在下载", ResourceRow::textFormat(28, ChosenColor)));
  downedText = add(ResourceRow::makeText("下载完成", ResourceRow::textFormat(28, OtherColor)));
  downingText->y = downedText->y = (showHeight - 6 - downingText->boxHeight) / 2;

  arrow = add(AssetsManager::subheadPanelArrowsClass().create());
  arrow->y = showHeight - arrow->height();
  arrow->x = arrowX(Activity::listOrder);

  for (int i = 0; i < 2; ++i) {
    auto target = add(std::make_shared<rt::Sprite>());
    target->x = i * half;
    Convert::addButtonEffect(*target, half, showHeight);
    connections_.push_back(target->on(rt::EventType::Tap, [this, i](rt::Event&) { halfTap(i); }));
    halves.push_back(target);
  }
  colour();
}

double SubheadPanel::arrowX(int order) const {
  const double half = showWidth / 2.0;
  return order * half + (half - arrow->width()) / 2;
}

void SubheadPanel::colour() {
  bool left = Activity::listOrder == 0;
  downingText->format.color = left ? ChosenColor : OtherColor;
  downedText->format.color = left ? OtherColor : ChosenColor;
  downingText->format.bold = left;
  downedText->format.bold = !left;
  const double half = showWidth / 2.0;
  for (auto* field : {downingText.get(), downedText.get()}) {
    field->boxWidth = field->textWidth() + 10;
  }
  downingText->x = (half - downingText->boxWidth) / 2;
  downedText->x = half + (half - downedText->boxWidth) / 2;
}

void SubheadPanel::setUI() {
  Activity::listOrder = 0;
  if (arrowTween_) arrowTween_->stop();
  arrowTween_.reset();
  arrow->x = arrowX(0);
  colour();
}

void SubheadPanel::changeListOrderState() {
  colour();
  if (arrowTween_) arrowTween_->stop();
  arrowTween_ = std::make_shared<Tween>(TweenObject(arrow), "x", &Tween::linear, arrow->x,
                                        arrowX(Activity::listOrder), Activity::slowTween);
}

void SubheadPanel::halfTap(int order) {
  if (Activity::nowBusy || Activity::listOrder == order) return;
  Activity::nowBusy = true;
  Activity::listOrder = order;
  Activity::prepareEdit = false;
  Convert::clearSelectedState(order == 0 ? Activity::prepareResources : Activity::localResources);
  dispatchEvent(SendEvent(EventManager::ResourcePanelChange, true));
}

}  // namespace quorvia::resourceManagePanel
