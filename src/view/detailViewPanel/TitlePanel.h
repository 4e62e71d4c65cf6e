#pragma once

#include <memory>

#include "view/comp/TitleBar.h"
#include "view/comp/TitleButton.h"

namespace quorvia {
class Activity;
}  // namespace quorvia

namespace quorvia::detailViewPanel {

// The lesson detail's title bar: the upcoming lessons' title and a back
// button at the left, which asks for the main panel ("panelChange").
class TitlePanel : public TitleBar {
 public:
  Activity& activity;
  explicit TitlePanel(Activity& activity, int showWidth);

  std::shared_ptr<TitleButton> backButton;
};

}  // namespace quorvia::detailViewPanel
