#pragma once

#include <vector>

#include "runtime/display/Graphics.h"
#include "runtime/event/Connection.h"

namespace quorvia {

// Common ground of the root's panels: the screen size they were built for, a
// touchable background, the subscriptions they keep, and the ready notice of a
// panel that slides in ("panelChangeStart" when it is added to the display).
class SlidingPanel : public rt::Sprite {
 public:
  SlidingPanel(int width, int height, bool announceWhenAdded);
  int showWidth = 0;
  int showHeight = 0;

 protected:
  // "panelChangeStart", bubbling: the panel is ready to slide in.
  void sendPanelChangeStart();
  std::vector<rt::Connection> connections;
};

}  // namespace quorvia
