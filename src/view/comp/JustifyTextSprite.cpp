/*
 * Lays out two texts on one line, measuring both at full length first and shortening the left one
 * only when they do not fit.
 */
#include "view/comp/JustifyTextSprite.h"

#include "util/Convert.h"

namespace quorvia {

namespace {

void fit(rt::TextField& f) {
  f.boxWidth = f.textWidth() + 10;
  f.boxHeight = f.textHeight();
}

}  // namespace

JustifyTextSprite::JustifyTextSprite(int showWidth_, std::string leftText_, std::string rightText_,
                                     rt::TextFormat format_, uint32_t color_)
    : showWidth(showWidth_),
      leftText(std::move(leftText_)),
      rightText(std::move(rightText_)),
      format(std::move(format_)),
      color(color_) {
  // color replaces whatever colour the given format carried.
  format.color = color;
  leftField = std::make_shared<rt::TextField>();
  rightField = std::make_shared<rt::TextField>();
  for (auto* f : {&leftField, &rightField}) {
    (*f)->format = format;
    addChild(*f);
  }
  layout();
}

void JustifyTextSprite::layout() {
  leftField->text = leftText;
  rightField->text = rightText;
  fit(*leftField);
  fit(*rightField);
  showHeight = static_cast<int>(leftField->boxHeight);
  double lw = leftField->boxWidth, rw = rightField->boxWidth;
  // With showWidth 600 and a right box 100 wide, a left box of 400 fits and the right text starts
  // at 500; a left box of 500 makes 620 and is cut at x 430.
  if (lw + rw + 20 <= showWidth) {
    leftField->x = 0;
    rightField->x = showWidth - rw;
    return;
  }
  // Cut the left text at the character that lies where the right text
  // (with some room for the dots) would begin.
  int index = leftField->getCharIndexAtPoint(showWidth - rw - 70, 10);
  // A negative index leaves just the dots.
  leftField->text = index >= 0 ? Convert::firstCharacters(leftText, index) + "..." : "...";
  fit(*leftField);
  leftField->x = 0;
  rightField->x = leftField->boxWidth + 20;
}

}  // namespace quorvia
