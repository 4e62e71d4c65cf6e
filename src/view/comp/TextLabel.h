#pragma once

#include <cstdint>
#include <string>

#include "runtime/display/TextField.h"

namespace quorvia {

// A one-line text in the app's typeface that sizes itself to its text, or a
// word-wrapped block of a given width that grows with its lines. Touches on
// it go to the row or card that holds it.
class TextLabel : public rt::TextField {
 public:
  TextLabel(const std::string& text, double size, uint32_t color, bool bold = false);
  // The format of the app's texts: its typeface at `size`, kerned, 2 units of leading.
  static rt::TextFormat appFormat(double size, uint32_t color, bool bold = false);

  // Makes it a block `width` wide whose height follows its lines.
  void wrapTo(double width);
  // Shortens a one-line text that is wider than `maxWidth`: the characters
  // that fit in maxWidth - cutRoom are kept and "..." is appended.
  void limitWidth(double maxWidth, double cutRoom = 0);
  // Replaces the text (the box follows).
  void setText(const std::string& text);
  // Width and height of the box, in the label's own units.
  double boxW() const { return width() / (scaleX == 0 ? 1 : scaleX); }
  double boxH() const { return height() / (scaleY == 0 ? 1 : scaleY); }

  bool interactive() const override { return false; }
};

}  // namespace quorvia
