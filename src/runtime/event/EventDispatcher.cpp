#include "runtime/event/EventDispatcher.h"

#include <memory>
#include <vector>

namespace rt {

Connection EventDispatcher::on(const std::string& type, Listener listener) {
  return listeners_[type].connect(std::move(listener));
}

bool EventDispatcher::hasListener(const std::string& type) const {
  auto it = listeners_.find(type);
  return it != listeners_.end() && !it->second.empty();
}

void EventDispatcher::notify(Event& event) {
  auto it = listeners_.find(event.type);
  if (it == listeners_.end()) return;
  event.currentTarget = this;
  prepareEvent(event);
  it->second.emit(event);
}

bool EventDispatcher::dispatchEvent(Event& event) {
  event.target = this;
  // The path is fixed before anyone is called, so listeners that move nodes
  // around do not change who hears this event.
  std::vector<EventDispatcher*> path{this};
  if (event.bubbles) {
    for (auto* p = eventParent(); p; p = p->eventParent()) path.push_back(p);
  }
  std::vector<std::shared_ptr<const void>> alive;
  alive.reserve(path.size());
  for (auto* d : path) alive.push_back(d->keepAlive());
  for (auto* d : path) {
    d->notify(event);
    if (event.propagationStopped) break;
  }
  event.currentTarget = nullptr;
  return !event.defaultPrevented;
}

}  // namespace rt
