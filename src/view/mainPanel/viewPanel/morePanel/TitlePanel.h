#pragma once

#include "view/comp/TitleBar.h"

namespace quorvia::morePanel {

// The settings view's title bar: "更多" centred on the title background.
class TitlePanel : public TitleBar {
 public:
  explicit TitlePanel(int width);
};

}  // namespace quorvia::morePanel
