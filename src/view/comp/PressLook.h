#pragma once

#include <functional>
#include <vector>

#include "runtime/display/Node.h"
#include "runtime/event/Connection.h"

namespace quorvia {

// The look of a push button: its pressed picture (state 1) on press, its
// normal picture (state 0) on release and when the finger leaves it, and the
// action on the tap. The button widget itself is the target of every touch
// inside it, so the listeners sit on the button.
class PressLook {
 public:
  using ShowState = std::function<void(int state)>;
  // Keeps the returned connections as long as the button lives.
  static std::vector<rt::Connection> attach(rt::Node& button, ShowState show,
                                            std::function<void()> onTap);
  // The same for a widget with changeShowState (the status buttons).
  template <class Button>
  static std::vector<rt::Connection> attach(Button& button, std::function<void()> onTap) {
    return attach(
        button, [&button](int s) { button.changeShowState(s); }, std::move(onTap));
  }
};

}  // namespace quorvia
