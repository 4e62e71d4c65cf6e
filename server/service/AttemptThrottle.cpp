/*
 * Slows down guessing by keeping, for each key, its recent attempts and the end and next length of
 * its cool-down. coolDownLeft only reads that state and count only records, so refusing an attempt
 * is up to the caller. One mutex guards the map, and a limit of zero attempts turns the public
 * calls into no-ops.
 */
#include "service/AttemptThrottle.h"

#include <algorithm>

namespace quorvia::service {
namespace {

// Keys kept at most; past it, keys without a running cool-down are dropped first.
constexpr size_t kMostKeys = 200000;

}  // namespace

long long AttemptThrottle::coolDownLeft(const std::string& key, Clock::time_point now) {
  if (limits_.attempts <= 0) return 0;
  std::lock_guard<std::mutex> lock(mutex_);
  auto it = entries_.find(key);
  if (it == entries_.end() || it->second.until <= now) return 0;
  const auto left = it->second.until - now;
  return std::chrono::ceil<std::chrono::seconds>(left).count();
}

void AttemptThrottle::count(const std::string& key, Clock::time_point now) {
  if (limits_.attempts <= 0) return;
  std::lock_guard<std::mutex> lock(mutex_);
  if (++countsSinceSweep_ >= 4096 || entries_.size() >= kMostKeys) forgetOld(now);
  Entry& e = entries_[key];
  if (e.next.count() == 0 || now - e.last > limits_.memory) e.next = limits_.firstCoolDown;
  e.last = now;
  // With the default limits successive cool-downs last 60, 120, 240 and so on to 1920, then 3600
  // seconds.
  auto coolDown = [&] {
    e.until = now + e.next;
    e.next = std::min(e.next * 2, limits_.longestCoolDown);
    e.recent.clear();
  };
  // Guessing that goes on within a window after a cool-down earns the next one at once.
  if (e.until != Clock::time_point{} && now >= e.until && now - e.until < limits_.window)
    return coolDown();
  e.recent.push_back(now);
  while (!e.recent.empty() && now - e.recent.front() >= limits_.window) e.recent.pop_front();
  if (e.recent.size() >= static_cast<size_t>(limits_.attempts)) coolDown();
}

void AttemptThrottle::clear(const std::string& key) {
  if (limits_.attempts <= 0) return;
  std::lock_guard<std::mutex> lock(mutex_);
  entries_.erase(key);
}

// Called with mutex_ held. The second pass runs only if the map is still full, and also drops keys
// whose doubled cool-down was still remembered.
void AttemptThrottle::forgetOld(Clock::time_point now) {
  countsSinceSweep_ = 0;
  for (auto it = entries_.begin(); it != entries_.end();) {
    const bool old = it->second.until <= now && now - it->second.last > limits_.memory;
    it = old ? entries_.erase(it) : std::next(it);
  }
  if (entries_.size() < kMostKeys) return;
  for (auto it = entries_.begin(); it != entries_.end();)
    it = it->second.until <= now ? entries_.erase(it) : std::next(it);
}

}  // namespace quorvia::service
