#include "view/comp/JustifyTextSprite.h"

namespace quorvia {

namespace {

// The first `count` characters (code points) of a UTF-8 text.
std::string prefix(const std::string& text, int count) {
  size_t i = 0;
  for (int n = 0; n < count && i < text.size(); ++n) {
    ++i;
    while (i < text.size() && (static_cast<unsigned char>(text[i]) & 0xC0) == 0x80) ++i;
  }
  return text.substr(0, i);
}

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
  if (lw + rw + 20 <= showWidth) {
    leftField->x = 0;
    rightField->x = showWidth - rw;
    return;
  }
  // Cut the left text at the character that lies where the right text
  // (with some room for the dots) would begin.
  int index = leftField->getCharIndexAtPoint(showWidth - rw - 70, 10);
  leftField->text = index >= 0 ? prefix(leftText, index) + "..." : "...";
  fit(*leftField);
  leftField->x = 0;
  rightField->x = leftField->boxWidth + 20;
}

}  // namespace quorvia
