#pragma once

#include "view/mainPanel/viewPanel/MainView.h"

namespace quorvia {

// The settings (viewOrder 3). Sends "navigatorTabbedChangeStart" when it first shows.
class MorePanel : public MainView {
 public:
  MorePanel(int width, int height, bool directionY = true);

  // Entry operation: the view becomes current again.
  void setUI();
};

}  // namespace quorvia
