/*
 * Keeps timers in an unsorted list and fires them one at a time by asking popDue() for the
 * earliest one due. The two firing loops differ in catching up: runDueTimers() fires a late
 * interval once, while runTimersUntil(), used by the test clock, replays the missed periods. A
 * timer whose shared state is no longer active is swept out at the next popDue().
 */
#include "runtime/app/Clock.h"

#include <algorithm>
#include <chrono>

namespace rt {

Connection Clock::add(int64_t delay, int64_t period, std::function<void()> fn) {
  auto t = std::make_shared<Timer>();
  t->state = std::make_shared<SlotState>();
  t->fn = std::move(fn);
  t->due = nowMs() + std::max<int64_t>(delay, 0);
  t->period = period;
  t->seq = ++seq_;
  timers_.push_back(t);
  return Connection(t->state);
}

Connection Clock::setTimeout(int64_t delayMs, std::function<void()> fn) {
  return add(delayMs, 0, std::move(fn));
}

Connection Clock::setInterval(int64_t periodMs, std::function<void()> fn) {
  periodMs = std::max<int64_t>(periodMs, 1);
  return add(periodMs, periodMs, std::move(fn));
}

std::shared_ptr<Clock::Timer> Clock::popDue(int64_t until) {
  std::erase_if(timers_, [](const auto& t) { return !t->state->active; });
  std::shared_ptr<Timer> best;
  for (auto& t : timers_) {
    if (t->due > until) continue;
    // Equal due times fire in the order of seq, and a rescheduled interval takes a new seq, so it
    // goes behind others due at the same moment.
    if (!best || t->due < best->due || (t->due == best->due && t->seq < best->seq)) best = t;
  }
  return best;
}

int64_t Clock::nextDueMs() const {
  int64_t next = -1;
  for (auto& t : timers_) {
    if (!t->state->active) continue;
    if (next < 0 || t->due < next) next = t->due;
  }
  return next;
}

void Clock::runTimersUntil(int64_t until, const std::function<void(int64_t)>& setNow) {
  // Bounded, so that a 1 ms interval after a long pause cannot stall a frame.
  for (int guard = 0; guard < 100000; ++guard) {
    auto t = popDue(until);
    if (!t) break;
    if (setNow) setNow(t->due);
    // Rescheduled or retired before its callback runs, so a callback that runs timers again does
    // not get the same firing twice.
    if (t->period > 0) {
      t->due += t->period;
      t->seq = ++seq_;
    } else {
      t->state->active = false;
    }
    auto keep = t;  // the callback may drop the last Connection
    keep->fn();
  }
}

void Clock::runDueTimers() {
  int64_t now = nowMs();
  // A real clock does not replay missed periods: a periodic timer that fell
  // behind fires once and is rescheduled from now.
  for (int guard = 0; guard < 10000; ++guard) {
    auto t = popDue(now);
    if (!t) break;
    if (t->period > 0) {
      // An interval of 10 ms due at 100 and seen at 135 fires once and is next due at 136, since
      // 110 has already passed.
      t->due = std::max(t->due + t->period, now + 1);
      t->seq = ++seq_;
    } else {
      t->state->active = false;
    }
    auto keep = t;
    keep->fn();
  }
}

SystemClock::SystemClock() {
  start_ = std::chrono::duration_cast<std::chrono::milliseconds>(
               std::chrono::steady_clock::now().time_since_epoch())
               .count();
}

int64_t SystemClock::nowMs() const {
  return std::chrono::duration_cast<std::chrono::milliseconds>(
             std::chrono::steady_clock::now().time_since_epoch())
             .count() -
         start_;
}

int64_t SystemClock::epochMs() const {
  return std::chrono::duration_cast<std::chrono::milliseconds>(
             std::chrono::system_clock::now().time_since_epoch())
      .count();
}

void TestClock::advance(int64_t ms) {
  int64_t until = now_ + std::max<int64_t>(ms, 0);
  // With a 10 ms interval set at 0, advance(25) fires it at 10 and 20, then leaves the clock at
  // 25.
  runTimersUntil(until, [this](int64_t t) { now_ = std::max(now_, t); });
  now_ = until;
}

}  // namespace rt
