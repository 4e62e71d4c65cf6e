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

namespace quorvia::detailViewPanel {

// The lesson detail's title bar: the upcoming lessons' title and a back
// button at the left, which asks for the main panel ("panelChange").
class TitlePanel : public TitleBar {
 public:
  Activity& activity;
  // The input lock while a change that this view started runs.
  InputLock::Token busy;
  explicit TitlePanel(Activity& activity, int showWidth);

  std::shared_ptr<ShowStatusFixSprite> backButton;

 private:
  std::vector<rt::Connection> connections_;
};

}  // namespace quorvia::detailViewPanel
