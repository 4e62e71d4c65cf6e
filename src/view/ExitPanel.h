#pragma once

#include "view/SlidingPanel.h"

namespace quorvia {

// The exit confirmation.
class ExitPanel : public SlidingPanel {
 public:
  ExitPanel(int width, int height);
  // 1 shows it, 0 hides it. Releases the input lock when done, or at once
  // when it already is in that state.
  void changeState(int state);
  int state = 0;
};

}  // namespace quorvia
