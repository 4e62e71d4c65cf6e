#pragma once

#include <memory>
#include <vector>

#include "object/InputLock.h"
#include "runtime/event/Connection.h"
#include "view/comp/ShowStatusFixSprite.h"
#include "view/comp/TitleBar.h"

namespace quorvia {
class Activity;
}  // namespace quorvia

namespace quorvia::lessonArrangementPanel {

// The upcoming lessons' title bar with the sign-out button near its right
// edge: a tap signs out and asks for the login view.
class TitlePanel : public TitleBar {
 public:
  Activity& activity;
  // The input lock while a change that this view started runs.
  InputLock::Token busy;
  explicit TitlePanel(Activity& activity, int showWidth);

  std::shared_ptr<ShowStatusFixSprite> logoutButton;

 private:
  std::vector<rt::Connection> connections_;
};

}  // namespace quorvia::lessonArrangementPanel
