#pragma once

#include <functional>
#include <map>
#include <memory>
#include <string>

#include "runtime/event/Connection.h"
#include "runtime/event/Event.h"

namespace rt {

// Keeps listeners by event type; dispatches to itself and, for bubbling
// events, up through eventParent().
class EventDispatcher {
 public:
  using Listener = std::function<void(Event&)>;

  EventDispatcher() = default;
  EventDispatcher(const EventDispatcher&) = delete;
  EventDispatcher& operator=(const EventDispatcher&) = delete;
  virtual ~EventDispatcher() = default;

  [[nodiscard]] Connection on(const std::string& type, Listener listener);
  bool hasListener(const std::string& type) const;

  // Sends the event with this object as target. Returns false when a listener
  // suppressed the default action.
  bool dispatchEvent(Event& event);
  bool dispatchEvent(Event&& event) { return dispatchEvent(event); }

  virtual EventDispatcher* eventParent() const { return nullptr; }
  // Keeps the object alive while an event travels through it (nodes are shared).
  virtual std::shared_ptr<const void> keepAlive() const { return nullptr; }

 protected:
  // Called before each listener list runs, so that nodes can fill in local coordinates.
  virtual void prepareEvent(Event&) {}
  void notify(Event& event);

 private:
  std::map<std::string, Signal<Event&>, std::less<>> listeners_;
};

}  // namespace rt
