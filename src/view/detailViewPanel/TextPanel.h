#pragma once

#include <memory>
#include <string>

#include "object/BitmapScale9Grid.h"
#include "runtime/display/Graphics.h"
#include "view/comp/TextLabel.h"

namespace quorvia::detailViewPanel {

// A block of word-wrapped text on the row background ("暂无课件", the
// teacher's remark). Laid out at least 560 wide and scaled down as a whole on
// a narrower column; it grows with its lines.
class TextPanel : public rt::Sprite {
 public:
  static constexpr int referenceWidth = 560;

  TextPanel(const std::string& text, int width);

  int showWidth = 0;
  int showHeight = 0;
  double scale = 1;
  std::shared_ptr<BitmapScale9Grid> background;
  std::shared_ptr<TextLabel> label;
};

}  // namespace quorvia::detailViewPanel
