#pragma once

#include <memory>
#include <vector>

#include "runtime/event/Connection.h"
#include "view/comp/ShowStatusFixSprite.h"
#include "view/comp/TitleBar.h"

namespace quorvia::lessonArrangementPanel {

// The upcoming lessons' title bar with the sign-out button near its right
// edge: a tap signs out and asks for the login view.
class TitlePanel : public TitleBar {
 public:
  explicit TitlePanel(int showWidth);

  std::shared_ptr<ShowStatusFixSprite> logoutButton;

 private:
  std::vector<rt::Connection> connections_;
};

}  // namespace quorvia::lessonArrangementPanel
