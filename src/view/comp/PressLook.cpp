/*
 * Turns a button's touch events into calls of a look callback and an action, and hands the
 * connections to the caller to hold.
 */
#include "view/comp/PressLook.h"

#include <utility>

#include "runtime/event/Event.h"
#include "view/comp/ShowStatusFixSprite.h"

namespace quorvia {

std::vector<rt::Connection> PressLook::attach(rt::Node& button, ShowState show,
                                              std::function<void()> onTap) {
  std::vector<rt::Connection> c;
  attach(button, std::move(show), std::move(onTap), c);
  return c;
}

void PressLook::attach(rt::Node& button, ShowState show, std::function<void()> onTap,
                       std::vector<rt::Connection>& keep) {
  keep.push_back(button.on(rt::EventType::Press, [show](rt::Event&) { show(1); }));
  keep.push_back(button.on(rt::EventType::Release, [show](rt::Event&) { show(0); }));
  keep.push_back(button.on(rt::EventType::RollOut, [show](rt::Event&) { show(0); }));
  // Calling an empty std::function throws, so without an action no tap listener is added.
  if (onTap) {
    keep.push_back(button.on(rt::EventType::Tap, [tap = std::move(onTap)](rt::Event&) { tap(); }));
  }
}

void PressLook::attachUnlessUnavailable(ShowStatusFixSprite& button, std::function<void()> onTap,
                                        std::vector<rt::Connection>& keep) {
  auto* b = &button;
  attach(
      button,
      [b](int state) {
        // The state is read at each event, so the owner may switch it at any time. Only the look
        // is held back: a tap still runs onTap.
        if (b->showState != 2) b->changeShowState(state);
      },
      std::move(onTap), keep);
}

}  // namespace quorvia
