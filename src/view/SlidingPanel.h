#pragma once

#include <vector>

#include "object/InputLock.h"
#include "runtime/display/Graphics.h"
#include "runtime/event/Connection.h"

namespace quorvia {

class Activity;

// Common ground of the root's panels: the screen size they were built for, a
// touchable background, the subscriptions they keep, and the ready notice of a
// panel that slides in ("panelChangeStart" when it is added to the display).
class SlidingPanel : public rt::Sprite {
 public:
  Activity& activity;
  SlidingPanel(Activity& activity, int width, int height, bool announceWhenAdded);
  int showWidth = 0;
  int showHeight = 0;

 protected:
  // "panelChangeStart", bubbling: the panel is ready to slide in.
  void sendPanelChangeStart();
  // Back to the panel this one was opened from ("panelChange", bubbling),
  // while the input lock is free; the slide's end releases the lock.
  void backToFromPanel();
  std::vector<rt::Connection> connections;
  // The input lock while a change that this panel started runs.
  InputLock::Token busy;
};

}  // namespace quorvia
