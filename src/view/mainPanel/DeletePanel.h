#pragma once

#include "runtime/display/Graphics.h"

namespace quorvia {

// The delete bar of the courseware manager's edit mode: as wide as the screen
// and as tall as the tab bar. The main panel hosts it above the view area and
// moves it: it rests at y = screen height (out of sight) and slides up to the
// view area's height while editing, covering the tab bar's place. The main
// panel calls changeState(1 / 0) on press / release and roll-out and runs the
// deletion on a tap.
class DeletePanel : public rt::Sprite {
 public:
  DeletePanel(int showWidth, int showHeight);

  int showWidth = 0;
  int showHeight = 0;
  // 0 at rest, 1 pressed.
  int state = 0;

  // Recounts the selected items of the list in front and redraws the label and icon.
  void setCount();
  // Rest (0) or pressed (1) look; nothing when `state` is already that.
  void changeState(int state);
};

}  // namespace quorvia
