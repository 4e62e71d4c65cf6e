/*
 * Parses fault words and keeps a mutex-guarded list of rules, from which each transfer takes its
 * faults.
 */
#include "service/FaultPlan.h"

namespace quorvia::service {

// Words before an unknown one stay applied when this returns false.
bool Faults::add(const std::vector<std::string>& words) {
  for (const auto& w : words) {
    if (w == "nolength") {
      noLength = true;
    } else if (w == "cut") {
      cut = true;
    } else if (w == "slow") {
      slow = true;
    } else if (w == "error") {
      error = true;
    } else if (w == "notfound") {
      notFound = true;
    } else if (w == "stall") {
      stall = true;
    } else if (w != "none") {
      return false;
    }
  }
  return true;
}

void FaultPlan::addRule(const Rule& rule) {
  std::lock_guard<std::mutex> lock(mutex_);
  rules_.push_back(rule);
}

void FaultPlan::clear() {
  std::lock_guard<std::mutex> lock(mutex_);
  rules_.clear();
}

bool FaultPlan::empty() {
  std::lock_guard<std::mutex> lock(mutex_);
  return rules_.empty();
}

// Rules are tried in the order added. The faults are copied before the erase, which invalidates
// `it`. A count of 2 serves two transfers; -1 never counts down.
Faults FaultPlan::take(const std::string& path) {
  std::lock_guard<std::mutex> lock(mutex_);
  for (auto it = rules_.begin(); it != rules_.end(); ++it) {
    if (path.find(it->match) == std::string::npos) continue;
    Faults f = it->faults;
    if (it->remaining > 0 && --it->remaining == 0) rules_.erase(it);
    return f;
  }
  return {};
}

}  // namespace quorvia::service
