// How one file transfer misbehaves: without a length (chunked), cut off part-way, slowly,
// silent for a while part-way, or refused. Modes come from the address (/fault/<mode>/...),
// the query (?fault=cut,slow,stall&cutAt=N&rate=KBps&stallAt=N&stallFor=S) and the rules set
// through the control endpoint.
#pragma once

#include <cstdint>
#include <mutex>
#include <string>
#include <vector>

namespace quorvia::service {

struct Faults {
  bool noLength = false;
  bool cut = false;
  bool slow = false;
  bool error = false;
  bool notFound = false;
  bool stall = false;
  int64_t cutAt = -1;                // bytes sent before the cut; -1: half the file
  int rateKBps = 0;                  // for slow; 0: the service's throttle, else kSlowDefault
  int64_t stallAt = -1;              // bytes sent before the silence; -1: half the file
  int stallSeconds = kStallDefault;  // how long nothing is sent; then the rest follows

  static constexpr int kSlowDefault = 64;
  static constexpr int kStallDefault = 15;
  static constexpr int kStallLongest = 600;
  // Adds the modes in `words`; false when one is unknown.
  bool add(const std::vector<std::string>& words);
};

class FaultPlan {
 public:
  struct Rule {
    std::string match;  // substring of the path; "" matches every file
    Faults faults;
    int remaining = -1;  // transfers left; -1: until cleared
  };

  void addRule(const Rule& rule);
  void clear();
  bool empty();
  // The faults of the first rule that matches `path`, counting the transfer against it.
  Faults take(const std::string& path);

 private:
  std::mutex mutex_;
  std::vector<Rule> rules_;
};

}  // namespace quorvia::service
