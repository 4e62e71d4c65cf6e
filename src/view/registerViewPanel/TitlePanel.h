#pragma once

#include <memory>
#include <vector>

#include "runtime/event/Connection.h"
#include "view/comp/ShowStatusFixSprite.h"
#include "view/comp/TitleBar.h"

namespace quorvia::registerViewPanel {

// The registration panel's title bar, 92 high: the title picture centred and
// the back button at its left end, which slides the panel back to the main panel.
class TitlePanel : public TitleBar {
 public:
  explicit TitlePanel(int width);
  std::shared_ptr<ShowStatusFixSprite> backButton;

 private:
  void backClick();
  std::vector<rt::Connection> connections_;
};

}  // namespace quorvia::registerViewPanel
