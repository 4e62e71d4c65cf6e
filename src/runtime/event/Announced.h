#pragma once

#include <type_traits>
#include <utility>

#include "runtime/event/Connection.h"

namespace rt {

// A value that announces its changes: it reads and compares as the value
// (also a pointer, which tests as true or false), and an assignment of a
// different value calls every slot of `changed` with the new one (an
// assignment of the same value announces nothing).
template <class T>
class Announced {
 public:
  Announced() = default;
  Announced(T value) : value_(std::move(value)) {}  // NOLINT: reads as the value
  Announced(const Announced&) = delete;
  Announced& operator=(const Announced&) = delete;

  Announced& operator=(T value) {
    if (value == value_) return *this;
    value_ = std::move(value);
    changed.emit(value_);
    return *this;
  }
  operator const T&() const { return value_; }  // NOLINT: reads as the value
  const T& get() const { return value_; }
  explicit operator bool() const requires std::is_constructible_v<bool, const T&> {
    return static_cast<bool>(value_);
  }
  // `announced == value` and `value == announced`, also where the comparison
  // of T is a template that would not look through the conversion.
  friend bool operator==(const Announced& a, const T& b) { return a.value_ == b; }

  Signal<const T&> changed;

 private:
  T value_{};
};

}  // namespace rt
