#include "view/comp/TextLabel.h"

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

}  // namespace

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
  text = prefix(whole, index) + "...";
  // Still too wide (the dots need room too): give up characters one by one.
  while (index > 0 && boxW() > maxWidth) text = prefix(whole, --index) + "...";
}

}  // namespace quorvia
