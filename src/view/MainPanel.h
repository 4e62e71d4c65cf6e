#pragma once

#include "view/SlidingPanel.h"

namespace quorvia {

// The main panel: one main view and the tab bar. Shows the login view as soon
// as it is on the display.
class MainPanel : public SlidingPanel {
 public:
  MainPanel(int width, int height);
  // false: a panel slides in over it and it wipes itself out; true: it wipes back in.
  void startMaskEffect(bool isShow);
  void viewPanelResourceEditChange();

  // What the root asked of it (read by tests and by the views built on it).
  bool maskShown = true;
  int resourceEditChanges = 0;
};

}  // namespace quorvia
