#pragma once

#include <memory>
#include <string>

#include "object/BitmapScale9Grid.h"
#include "runtime/display/Graphics.h"
#include "view/comp/TextLabel.h"

namespace quorvia::detailViewPanel {

// A section header of the lesson detail's column ("课件", "音频", "评价"),
// laid out at least 560 wide and scaled down as a whole like the rows.
class ResourceTitlePanel : public rt::Sprite {
 public:
  static constexpr int headerHeight = 69;
  static constexpr int referenceWidth = 560;

  ResourceTitlePanel(const std::string& text, int showWidth);

  int showWidth = 0;
  int showHeight = headerHeight;
  double scale = 1;
  std::shared_ptr<BitmapScale9Grid> background;
  std::shared_ptr<TextLabel> label;
};

}  // namespace quorvia::detailViewPanel
