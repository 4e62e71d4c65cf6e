#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

#include "runtime/app/LocalDateTime.h"
#include "runtime/event/Connection.h"

namespace rt {

// The one source of time: milliseconds since start, the wall clock, and timers.
// The headless backend replaces it with a clock that tests set and advance.
class Clock {
 public:
  Clock() = default;
  Clock(const Clock&) = delete;
  Clock& operator=(const Clock&) = delete;
  virtual ~Clock() = default;

  // Milliseconds since the application started.
  virtual int64_t nowMs() const = 0;
  // Wall clock, milliseconds since 1970-01-01 UTC.
  virtual int64_t epochMs() const = 0;

  // The wall clock as the device's time zone shows it.
  LocalDateTime localTime() const { return LocalDateTime::fromEpochMs(epochMs()); }

  // One-shot and periodic timers. They fire from runDueTimers(), on the
  // user-interface thread, in the order of their due times.
  [[nodiscard]] Connection setTimeout(int64_t delayMs, std::function<void()> fn);
  [[nodiscard]] Connection setInterval(int64_t periodMs, std::function<void()> fn);
  void runDueTimers();
  // Due time of the next live timer, or -1.
  int64_t nextDueMs() const;

 protected:
  // Fires every timer due at or before `until`, moving the reported time to each
  // due time while it fires (used by the test clock).
  void runTimersUntil(int64_t until, const std::function<void(int64_t)>& setNow);

 private:
  struct Timer {
    std::shared_ptr<SlotState> state;
    std::function<void()> fn;
    int64_t due = 0;
    int64_t period = 0;  // 0 for a one-shot timer
    uint64_t seq = 0;
  };
  Connection add(int64_t delay, int64_t period, std::function<void()> fn);
  std::shared_ptr<Timer> popDue(int64_t until);
  std::vector<std::shared_ptr<Timer>> timers_;
  uint64_t seq_ = 0;
};

// Real time: a steady clock for nowMs and the system clock for the calendar.
class SystemClock : public Clock {
 public:
  SystemClock();
  int64_t nowMs() const override;
  int64_t epochMs() const override;

 private:
  int64_t start_;
};

// A clock that only moves when told to; timers fire while it advances.
class TestClock : public Clock {
 public:
  explicit TestClock(int64_t epochMs = 1766448000000LL /* 2025-12-23 00:00 UTC */)
      : epoch0_(epochMs) {}
  int64_t nowMs() const override { return now_; }
  int64_t epochMs() const override { return epoch0_ + now_; }

  // Moves time forward, firing due timers on the way.
  void advance(int64_t ms);
  // Sets the wall clock (keeps nowMs).
  void setEpochMs(int64_t epochMs) { epoch0_ = epochMs - now_; }
  void setLocalTime(const LocalDateTime& t) { setEpochMs(t.toEpochMs()); }

 private:
  int64_t now_ = 0;
  int64_t epoch0_;
};

}  // namespace rt
