#pragma once

#include <memory>

#include "view/comp/TitleBar.h"
#include "view/comp/TitleButton.h"

namespace quorvia {
class Activity;
}  // namespace quorvia

namespace quorvia::registerViewPanel {

// The registration panel's title bar, 92 high: the title picture centred and
// the back button at its left end, which slides the panel back to the main panel.
class TitlePanel : public TitleBar {
 public:
  Activity& activity;
  explicit TitlePanel(Activity& activity, int width);
  std::shared_ptr<TitleButton> backButton;

 private:
  void backClick();
};

}  // namespace quorvia::registerViewPanel
