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

namespace quorvia::registerViewPanel {

// The registration panel's title bar, 92 high: the title picture centred and
// the back button at its left end, which slides the panel back to the main panel.
class TitlePanel : public TitleBar {
 public:
  Activity& activity;
  // The input lock while a change that this view started runs.
  InputLock::Token busy;
  explicit TitlePanel(Activity& activity, int width);
  std::shared_ptr<ShowStatusFixSprite> backButton;

 private:
  void backClick();
  std::vector<rt::Connection> connections_;
};

}  // namespace quorvia::registerViewPanel
