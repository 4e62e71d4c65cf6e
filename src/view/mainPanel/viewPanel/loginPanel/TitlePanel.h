#pragma once

#include "view/comp/TitleBar.h"

namespace quorvia::loginPanel {

// The login view's title bar: the title background with the login title.
class TitlePanel : public TitleBar {
 public:
  explicit TitlePanel(int showWidth);
};

}  // namespace quorvia::loginPanel
