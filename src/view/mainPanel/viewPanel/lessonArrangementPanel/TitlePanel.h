#pragma once

#include <memory>

#include "view/comp/TitleBar.h"
#include "view/comp/TitleButton.h"

namespace quorvia {
class Activity;
}  // namespace quorvia

namespace quorvia::lessonArrangementPanel {

// The upcoming lessons' title bar with the sign-out button near its right
// edge: a tap signs out and asks for the login view.
class TitlePanel : public TitleBar {
 public:
  Activity& activity;
  explicit TitlePanel(Activity& activity, int showWidth);

  std::shared_ptr<TitleButton> logoutButton;
};

}  // namespace quorvia::lessonArrangementPanel
