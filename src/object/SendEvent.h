#pragma once

#include <any>
#include <string>
#include <utility>

#include "runtime/event/Event.h"

namespace quorvia {

// The application's event with an optional payload of any type. The payload is
// kept in rt::Event::payload and read with data<T>(); receivers of the
// application's own events read the state of Activity, never the payload.
struct SendEvent : rt::Event {
  explicit SendEvent(std::string type, bool bubbles = false, bool cancelable_ = false)
      : rt::Event(std::move(type), bubbles), cancelable(cancelable_) {}
  SendEvent(std::string type, std::any data, bool bubbles = false, bool cancelable_ = false)
      : rt::Event(std::move(type), bubbles, std::move(data)), cancelable(cancelable_) {}

  bool cancelable = false;
  bool hasData() const { return payload.has_value(); }
};

}  // namespace quorvia
