#pragma once

#include <functional>
#include <vector>

#include "runtime/display/Node.h"
#include "runtime/event/Connection.h"

namespace quorvia {

class ShowStatusFixSprite;

// The look of a push button: its pressed picture (state 1) on press, its
// normal picture (state 0) on release and when the finger leaves it, and the
// action on the tap. The button widget itself is the target of every touch
// inside it, so the listeners sit on the button. Every press look of the app
// goes through here: a card or a row passes what it shows when pressed as
// `show` (1 pressed, 0 not).
class PressLook {
 public:
  using ShowState = std::function<void(int state)>;
  // Keeps the returned connections as long as the button lives.
  static std::vector<rt::Connection> attach(rt::Node& button, ShowState show,
                                            std::function<void()> onTap);
  // The same, the connections added to `keep`.
  static void attach(rt::Node& button, ShowState show, std::function<void()> onTap,
                     std::vector<rt::Connection>& keep);
  // The same for a widget with changeShowState (the status buttons).
  template <class Button>
  static std::vector<rt::Connection> attach(Button& button, std::function<void()> onTap) {
    return attach(
        button, [&button](int s) { button.changeShowState(s); }, std::move(onTap));
  }
  template <class Button>
  static void attach(Button& button, std::function<void()> onTap,
                     std::vector<rt::Connection>& keep) {
    attach(
        button, [&button](int s) { button.changeShowState(s); }, std::move(onTap), keep);
  }
  // A button with a third picture for "not available now" (state 2): while
  // it shows that one, presses leave it as it is.
  static void attachUnlessUnavailable(ShowStatusFixSprite& button, std::function<void()> onTap,
                                      std::vector<rt::Connection>& keep);
};

}  // namespace quorvia
