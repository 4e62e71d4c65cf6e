#pragma once

#include <cstdint>
#include <functional>
#include <memory>

#include "runtime/event/Connection.h"

namespace quorvia {

// The input lock: a control that starts an animated change, a request or an
// overlay acts only while the lock is free, and takes it. What it takes is a
// token: the token holds the lock until it is released, and a token that is
// dropped while it still holds the lock frees it, so a change that never
// reaches its end cannot leave the screen frozen. A token is handed over by
// moving it (the sign-in hands its token to the main panel's entrance).
//
// Where a change ends in another object than the one that started it (a panel
// slide ends in the root, a tab switch in the main panel), that end frees the
// lock with release(), whoever holds it.
//
// Whoever waits for the lock hears of each release through onFreed(), called
// at once, inside the release: a listener that wants to act on a free lock
// does so later (in the frame signal), when the releasing change is over.
class InputLock {
  struct State {
    uint64_t holder = 0;  // the token that holds the lock, 0 when free
    uint64_t issued = 0;
    rt::Signal<> freed;
    void free() {
      holder = 0;
      freed.emit();
    }
  };

 public:
  class Token {
   public:
    Token() = default;
    Token(Token&& other) noexcept : state_(std::move(other.state_)), id_(other.id_) {
      other.state_.reset();
      other.id_ = 0;
    }
    Token& operator=(Token&& other) noexcept {
      if (this != &other) {
        release();
        state_ = std::move(other.state_);
        id_ = other.id_;
        other.state_.reset();
        other.id_ = 0;
      }
      return *this;
    }
    Token(const Token&) = delete;
    Token& operator=(const Token&) = delete;
    ~Token() { release(); }

    // Frees the lock if this token still holds it; a token released once, or
    // one whose lock was taken by another since, does nothing.
    void release() {
      auto s = state_.lock();
      const bool held = s && id_ != 0 && s->holder == id_;
      state_.reset();
      id_ = 0;
      if (held) s->free();
    }
    // This token still holds the lock.
    bool holds() const {
      auto s = state_.lock();
      return s && id_ != 0 && s->holder == id_;
    }

   private:
    friend class InputLock;
    Token(const std::shared_ptr<State>& state, uint64_t id) : state_(state), id_(id) {}
    std::weak_ptr<State> state_;
    uint64_t id_ = 0;
  };

  InputLock() : state_(std::make_shared<State>()) {}
  InputLock(const InputLock&) = delete;
  InputLock& operator=(const InputLock&) = delete;

  // The lock is held.
  bool busy() const { return state_->holder != 0; }
  explicit operator bool() const { return busy(); }

  // Takes the lock: the new token holds it (an earlier holder no longer does).
  [[nodiscard]] Token take() {
    uint64_t id = ++state_->issued;
    state_->holder = id;
    return Token(state_, id);
  }
  // A change that another object started has ended: frees the lock.
  void release() {
    if (busy()) state_->free();
  }
  // Calls `fn` each time the lock goes from held to free.
  [[nodiscard]] rt::Connection onFreed(std::function<void()> fn) {
    return state_->freed.connect(std::move(fn));
  }

 private:
  std::shared_ptr<State> state_;
};

}  // namespace quorvia
