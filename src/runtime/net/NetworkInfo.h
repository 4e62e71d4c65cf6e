#pragma once

#include <functional>
#include <string>
#include <vector>

#include "runtime/event/Connection.h"

namespace rt {

struct NetworkInterface {
  // "wifi" for wireless and wired interfaces, "mobile" for cellular ones
  // (wwan, ppp, rmnet), otherwise the system's own name.
  std::string name;
  std::string systemName;  // e.g. "wlan0"
  bool active = false;
};

// The device's network interfaces and a notice when they change. The setting
// `networkType` can force the answer ("wifi", "mobile", "none", "unsupported").
class NetworkInfo {
 public:
  explicit NetworkInfo(std::string forced = {});

  // Whether interfaces can be listed at all.
  bool isSupported() const;
  std::vector<NetworkInterface> interfaces() const;
  [[nodiscard]] Connection onChange(std::function<void()> fn) {
    return changed_.connect(std::move(fn));
  }

  // Forces an answer (empty: the real interfaces again) and sends the change notice.
  void force(const std::string& type);
  // Checks for changes now and then (called from the frame loop with the clock's ms).
  void poll(int64_t nowMs);

 private:
  std::vector<NetworkInterface> read() const;
  std::string forced_;
  std::vector<NetworkInterface> last_;
  int64_t lastCheck_ = -1;
  Signal<> changed_;
};

}  // namespace rt
