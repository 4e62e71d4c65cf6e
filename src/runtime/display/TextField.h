#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "runtime/display/Node.h"

namespace rt {

enum class TextAlign { Left, Center, Right };
enum class AutoSize { None, Left, Center, Right };

struct TextFormat {
  std::string font = "微软雅黑";
  double size = 12;  // pixels
  uint32_t color = 0x000000;
  bool bold = false;
  bool kerning = true;
  double leading = 2;  // extra pixels between lines
  double letterSpacing = 0;
  bool underline = false;
  TextAlign align = TextAlign::Left;
  bool operator==(const TextFormat&) const = default;
};

// A text field: single line or word-wrapped, measured, optionally editable
// with masked (password) display. Like a phone text field it keeps a 2 px
// gutter around the text; textWidth/textHeight measure the text alone.
class TextField : public Node {
 public:
  TextField();
  ~TextField() override;

  std::string text;
  TextFormat format;
  bool wordWrap = false;
  bool multiline = false;
  AutoSize autoSize = AutoSize::None;
  bool editable = false;
  bool displayAsPassword = false;
  int maxChars = 0;  // 0: no limit
  bool background = false;
  uint32_t backgroundColor = 0xFFFFFF;

  // The field's box (grows with the text under autoSize).
  double boxWidth = 100, boxHeight = 100;

  double textWidth() const;
  double textHeight() const;
  int numLines() const;
  // Index of the character under a point of the field's coordinates, or -1.
  int getCharIndexAtPoint(double px, double py) const;
  // Where a tap at a point of the field's coordinates puts the caret: before
  // the nearest character boundary (the end past the text).
  int caretIndexAtPoint(double px, double py) const;
  // Number of characters (code points) of the text.
  int length() const;
  // The text (bullets for a password), without a composition.
  std::string displayText() const;
  // What the field shows: the text with the composition at the caret.
  std::string shownText() const;

  // Editing, used by the stage for the focused field. Text goes in at the
  // caret (a character index; past the end or negative: the end), within
  // maxChars and, in a single-line field, without line breaks or other
  // control characters.
  int caret = -1;
  int caretIndex() const;
  void insertText(const std::string& utf8);
  void deleteBackward();
  // What an input method is composing: shown underlined at the caret until
  // it is committed (insertText) or cleared.
  std::string composition;
  void setComposition(const std::string& utf8);
  // The caret is drawn while the field has the focus.
  bool caretShown = false;
  // The caret's rectangle in the field's coordinates (for the input method's
  // candidate window).
  Rect caretRect() const;

  double width() const override;
  double height() const override;
  void setWidth(double w) override;
  void setHeight(double h) override;

  Rect contentBounds() const override;
  void drawContent(RenderContext& ctx) const override;
  void hashContent(Fingerprint& f) const override;
  // Counts the layouts made so far: the layout is kept between frames and made
  // again only when the text or what shapes it changes.
  int layoutCount() const { return layoutCount_; }

  struct Layout;

 private:
  Layout& layout() const;
  void applyAutoSize() const;
  mutable std::unique_ptr<Layout> layout_;
  mutable int layoutCount_ = 0;
};

// The typeface behind the app's font name.
namespace Fonts {
// Registers the font file that stands in for the app's typeface (empty: the
// Simplified Chinese Noto Sans CJK face, found through fontconfig).
// Returns the family name that text is drawn with.
std::string configure(const std::string& fontFile);
std::string resolve(const std::string& family);
std::string standInFile();
}  // namespace Fonts

}  // namespace rt
