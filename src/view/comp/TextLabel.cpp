#include "view/comp/TextLabel.h"

#include "util/Convert.h"

namespace quorvia {

TextLabel::TextLabel(const std::string& text_, double size, uint32_t color, bool bold) {
  format.font = "微软雅黑";
  format.size = size;
  format.color = color;
  format.bold = bold;
  format.kerning = true;
  format.leading = 2;
  autoSize = rt::AutoSize::Left;
  mouseEnabled = false;
  text = text_;
}

void TextLabel::wrapTo(double width) {
  wordWrap = true;
  multiline = true;
  boxWidth = width;
}

void TextLabel::setText(const std::string& t) { text = t; }

void TextLabel::limitWidth(double maxWidth, double cutRoom) {
  if (wordWrap || boxW() <= maxWidth) return;
  const std::string whole = text;
  int index = getCharIndexAtPoint(std::max(0.0, maxWidth - cutRoom), textHeight() / 2 + 2);
  if (index < 0) index = length();
  text = Convert::firstCharacters(whole, index) + "...";
  // Still too wide (the dots need room too): give up characters one by one.
  while (index > 0 && boxW() > maxWidth) text = Convert::firstCharacters(whole, --index) + "...";
}

}  // namespace quorvia
