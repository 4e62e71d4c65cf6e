/*
 * Builds a modal dialog in its hidden state and supplies the fade that derived panels use to show
 * and hide it. The box picture is placed in screen pixels, while title, question and buttons sit
 * in a sprite laid out in layout units and scaled to lie over it. One fade runs at a time, held by
 * the tween and its finish connection. The fade changes alpha alone, so the derived panel switches
 * visibility and keeps its own state.
 */
#include "view/DialogPanel.h"

#include <algorithm>
#include <cmath>

#include "object/Activity.h"
#include "object/TweenEvent.h"
#include "util/Tween.h"
#include "view/comp/Layout.h"

namespace quorvia {

DialogPanel::DialogPanel(Activity& activity_, int width, int height, const std::string& title,
                         PictureClass left, PictureClass leftPressed, PictureClass right,
                         PictureClass rightPressed)
    : SlidingPanel(activity_, width, height, false) {
  // The veil: while visible it takes every touch, so nothing beneath reacts.
  graphics.beginFill(0x000000, 0.5);
  graphics.drawRect(0, 0, width, height);

  // A width of 480 gives a layout width of 640 and a scale of 0.75, so a 560 unit box is drawn 420
  // wide. A width of 1080 keeps its own layout width and scale 1.
  layoutWidth = std::max(width, ReferenceWidth);
  layoutScale = static_cast<double>(width) / layoutWidth;

  dialog = rt::make<rt::Sprite>();
  dialog->name = "dialog";
  auto entry = AssetsManager::exitBackgroundClass();
  boxWidth_ = layoutWidth - 80;
  boxHeight_ = entry.height();
  // The box is stretched to its drawn size in whole pixels rather than scaled
  // with the rest: scaled nine-slice pieces would leave seams between them.
  background = rt::make<BitmapScale9Grid>(entry, 10, 323, 10, 565);
  background->setWidth(std::round(boxWidth_ * layoutScale));
  background->setHeight(std::round(boxHeight_ * layoutScale));
  background->x = std::round((width - background->width()) / 2);
  background->y = std::round((height - background->height()) / 2);
  addChild(background);

  titleField = makeText(36, false);
  titleField->name = "title";
  titleField->text = title;
  titleField->x = 25;
  titleField->y = 30;
  dialog->addChild(titleField);

  leftButton = rt::make<ShowStatusFixSprite>(std::vector<PictureClass>{left, leftPressed});
  rightButton = rt::make<ShowStatusFixSprite>(std::vector<PictureClass>{right, rightPressed});
  const Layout box(boxWidth_, boxHeight_);
  const auto xs = Layout::spread(
      0, boxWidth_,
      {static_cast<double>(leftButton->showWidth), static_cast<double>(rightButton->showWidth)});
  leftButton->x = xs[0];
  rightButton->x = xs[1];
  box.placeY(*leftButton, Layout::Anchor::end(30));
  box.placeY(*rightButton, Layout::Anchor::end(30));
  dialog->addChild(leftButton);
  dialog->addChild(rightButton);

  dialog->scaleX = dialog->scaleY = layoutScale;
  // Taking over the rounded position of the box keeps the contents aligned with its picture.
  dialog->x = background->x;
  dialog->y = background->y;
  addChild(dialog);

  alpha = 0;
  visible = false;
}

DialogPanel::~DialogPanel() {
  // The finish handler captures this, so the fade must not run on after the panel is gone.
  if (tween) tween->stop();
}

double DialogPanel::dialogHeight() const { return boxHeight_; }

double DialogPanel::dialogWidth() const { return boxWidth_; }

std::shared_ptr<rt::TextField> DialogPanel::makeText(double size, bool wrap) {
  auto f = rt::make<rt::TextField>();
  f->format.size = size;
  f->format.color = 0xFFFFFF;
  f->wordWrap = wrap;
  f->multiline = wrap;
  f->autoSize = rt::AutoSize::Left;
  f->mouseEnabled = false;
  return f;
}

std::shared_ptr<rt::TextField> DialogPanel::addQuestion(const std::string& text) {
  auto f = makeText(24, false);
  f->name = "question";
  f->text = text;
  f->x = 25;
  f->y = 110;
  dialog->addChild(f);
  return f;
}

void DialogPanel::fadeTo(double target, std::function<void()> done) {
  // The old listener goes before the old tween is stopped, so a replaced fade does not report its
  // end.
  fadeConnections_.clear();
  if (tween) tween->stop();
  // shared_from_this needs a panel already owned by a shared_ptr, so no fade can start in a
  // constructor.
  auto self = std::static_pointer_cast<rt::Node>(shared_from_this());
  tween = std::make_shared<Tween>(TweenObject(self), "alpha", &Tween::linear, alpha, target,
                                  activity.fastTween);
  fadeConnections_.push_back(
      tween->on(TweenEvent::MOTION_FINISH, [this, done = std::move(done)](rt::Event&) {
        // Cleared first, so `done` finds no fade in progress.
        tween.reset();
        if (done) done();
      }));
}

}  // namespace quorvia
