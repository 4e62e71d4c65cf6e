#pragma once

#include <algorithm>
#include <functional>
#include <memory>
#include <vector>

namespace rt {

// Shared flag of one subscription: the source checks it before every call,
// the Connection clears it.
struct SlotState {
  bool active = true;
};

// Owns one subscription (listener, frame callback, timer). Destroying or
// disconnecting it guarantees that the callback is never called again.
class Connection {
 public:
  Connection() = default;
  explicit Connection(std::weak_ptr<SlotState> state) : state_(std::move(state)) {}
  Connection(const Connection&) = delete;
  Connection& operator=(const Connection&) = delete;
  Connection(Connection&& other) noexcept : state_(std::move(other.state_)) {
    other.state_.reset();
  }
  Connection& operator=(Connection&& other) noexcept {
    if (this != &other) {
      disconnect();
      state_ = std::move(other.state_);
      other.state_.reset();
    }
    return *this;
  }
  ~Connection() { disconnect(); }

  void disconnect() {
    if (auto s = state_.lock()) s->active = false;
    state_.reset();
  }
  bool connected() const {
    auto s = state_.lock();
    return s && s->active;
  }

 private:
  std::weak_ptr<SlotState> state_;
};

// A list of callbacks. Connecting or disconnecting during emit is safe: the
// change takes effect for the next emit and a disconnected slot is never called.
template <class... Args>
class Signal {
 public:
  Connection connect(std::function<void(Args...)> fn) {
    auto slot = std::make_shared<Slot>();
    slot->state = std::make_shared<SlotState>();
    slot->fn = std::move(fn);
    slots_.push_back(slot);
    return Connection(slot->state);
  }

  void emit(Args... args) {
    if (slots_.empty()) return;
    auto snapshot = slots_;
    ++depth_;
    for (auto& s : snapshot) {
      if (s->state->active) s->fn(args...);
    }
    --depth_;
    if (depth_ == 0) prune();
  }

  // Number of live subscriptions.
  size_t size() const {
    return static_cast<size_t>(std::count_if(slots_.begin(), slots_.end(),
                                             [](const auto& s) { return s->state->active; }));
  }
  bool empty() const { return size() == 0; }

 private:
  struct Slot {
    std::shared_ptr<SlotState> state;
    std::function<void(Args...)> fn;
  };
  void prune() {
    std::erase_if(slots_, [](const auto& s) { return !s->state->active; });
  }
  std::vector<std::shared_ptr<Slot>> slots_;
  int depth_ = 0;
};

}  // namespace rt
