#pragma once

#include <cstdint>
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

  bool operator==(const NetworkInterface&) const = default;
};

// The device's network interfaces and a notice when they change. The setting
// `networkType` can force the answer:
//   "wifi"        one active interface named "wifi" (system name "wlan0")
//   "mobile"      one active interface named "mobile" (system name "rmnet0")
//   "none"        one inactive "wifi" interface: nothing is connected
//   "unsupported" interfaces cannot be listed at all
//   empty         the real interfaces (any other value too, with a trace)
class NetworkInfo {
 public:
  explicit NetworkInfo(std::string forced = {});

  // Whether interfaces can be listed at all.
  bool isSupported() const;
  // In the order the system lists them, loopback left out.
  std::vector<NetworkInterface> interfaces() const;
  [[nodiscard]] Connection onChange(std::function<void()> fn) {
    return changed_.connect(std::move(fn));
  }

  // Forces an answer (empty: the real interfaces again) and sends the change notice.
  void force(const std::string& type);
  // Checks for changes now and then (called from the frame loop with the clock's ms):
  // the real interfaces are read at most once per `kCheckIntervalMs`, and the
  // notice is sent when they differ from the last reading.
  void poll(int64_t nowMs);

  // The name an interface of this system name counts under ("wifi", "mobile",
  // or the system name itself); hasMac tells whether it has a hardware address.
  static std::string classify(const std::string& systemName, bool hasMac);

  static constexpr int64_t kCheckIntervalMs = 2000;

 private:
  std::vector<NetworkInterface> read() const;
  std::string forced_;
  std::vector<NetworkInterface> last_;
  int64_t lastCheck_ = -1;
  Signal<> changed_;
};

}  // namespace rt
