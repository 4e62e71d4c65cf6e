#include "view/comp/PressLook.h"

#include <utility>

#include "runtime/event/Event.h"

namespace quorvia {

std::vector<rt::Connection> PressLook::attach(rt::Node& button, ShowState show,
                                              std::function<void()> onTap) {
  std::vector<rt::Connection> c;
  c.push_back(button.on(rt::EventType::Press, [show](rt::Event&) { show(1); }));
  c.push_back(button.on(rt::EventType::Release, [show](rt::Event&) { show(0); }));
  c.push_back(button.on(rt::EventType::RollOut, [show](rt::Event&) { show(0); }));
  if (onTap) {
    c.push_back(button.on(rt::EventType::Tap, [tap = std::move(onTap)](rt::Event&) { tap(); }));
  }
  return c;
}

}  // namespace quorvia
