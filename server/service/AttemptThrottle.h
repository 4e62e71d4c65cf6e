// Limits on guessing: attempts counted under a key (an account from an address, or an
// address) within a window; once there are too many, the key cools down, each cool-down twice
// the one before up to a longest one. Thread-safe.
#pragma once

#include <chrono>
#include <deque>
#include <mutex>
#include <string>
#include <unordered_map>

namespace quorvia::service {

struct ThrottleLimits {
  int attempts = 10;  // counted attempts within `window` that start a cool-down; 0: no limit
  std::chrono::seconds window{600};
  std::chrono::seconds firstCoolDown{60};
  std::chrono::seconds longestCoolDown{3600};
  // How long a key keeps its doubled cool-down after its last counted attempt.
  std::chrono::seconds memory{24 * 3600};
};

class AttemptThrottle {
 public:
  using Clock = std::chrono::steady_clock;

  explicit AttemptThrottle(ThrottleLimits limits = {}) : limits_(limits) {}

  // Whole seconds (rounded up) until `key` may try again; 0 when it may now.
  long long coolDownLeft(const std::string& key, Clock::time_point now);
  // One counted attempt of `key` (a failed sign-in, a registration). The one that makes
  // `attempts` within the window starts a cool-down; so does any attempt within a window after
  // a cool-down ended. Each cool-down is twice the one before (kept for `memory`).
  void count(const std::string& key, Clock::time_point now);
  // A success: the key starts afresh.
  void clear(const std::string& key);

 private:
  struct Entry {
    std::deque<Clock::time_point> recent;  // counted attempts within the window
    Clock::time_point until{};             // end of the running cool-down
    std::chrono::seconds next{0};          // the next cool-down
    Clock::time_point last{};              // the last counted attempt
  };
  void forgetOld(Clock::time_point now);

  const ThrottleLimits limits_;
  std::mutex mutex_;
  std::unordered_map<std::string, Entry> entries_;
  size_t countsSinceSweep_ = 0;
};

}  // namespace quorvia::service
