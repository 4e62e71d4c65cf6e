/*
 * Gives text fields the app's format and cuts a text that is too wide. limitWidth measures through
 * boxW, so its limits are in the label's own units, not its parent's.
 */
#include "view/comp/TextLabel.h"

#include "util/Convert.h"

namespace quorvia {

rt::TextFormat TextLabel::appFormat(double size, uint32_t color, bool bold) {
  rt::TextFormat f;
  f.font = "微软雅黑";
  f.size = size;
  f.color = color;
  f.bold = bold;
  f.kerning = true;
  f.leading = 2;
  return f;
}

TextLabel::TextLabel(const std::string& text_, double size, uint32_t color, bool bold) {
  format = appFormat(size, color, bold);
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
  // Each shorter try is cut from this copy, because `text` already ends in dots by then.
  const std::string whole = text;
  int index = getCharIndexAtPoint(std::max(0.0, maxWidth - cutRoom), textHeight() / 2 + 2);
  // A negative index starts from the full length and leaves the cutting to the loop, which stops
  // at 0.
  if (index < 0) index = length();
  text = Convert::firstCharacters(whole, index) + "...";
  // Still too wide (the dots need room too): give up characters one by one.
  while (index > 0 && boxW() > maxWidth) text = Convert::firstCharacters(whole, --index) + "...";
}

}  // namespace quorvia
