/*
 * Lists the machine's network interfaces through getifaddrs, or answers with a fixed list when a
 * type is forced, and signals when the answer changes. The constructor and force() store a
 * baseline in last_; poll() compares fresh readings with it and emits only on a difference. Raw
 * entries pass through read(), which merges them per interface and names each through classify().
 */
#include "runtime/net/NetworkInfo.h"

#include <ifaddrs.h>
#include <net/if.h>
#if defined(__linux__)
#include <linux/if_packet.h>
#endif

#include <sys/socket.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstring>

#include "runtime/app/Application.h"

namespace rt {

namespace {

bool startsWith(const std::string& s, const char* prefix) { return s.rfind(prefix, 0) == 0; }

bool isKnownForce(const std::string& type) {
  return type.empty() || type == "wifi" || type == "mobile" || type == "none" ||
         type == "unsupported";
}

}  // namespace

NetworkInfo::NetworkInfo(std::string forced) : forced_(std::move(forced)) {
  if (!isKnownForce(forced_)) {
    trace("network: unknown network type \"" + forced_ + "\", using the real interfaces");
    forced_.clear();
  }
  last_ = interfaces();
}

bool NetworkInfo::isSupported() const {
#if defined(__linux__)
  return forced_ != "unsupported";
#else
  return false;
#endif
}

// Support is tested first, so off Linux even a forced "wifi" gives an empty list.
std::vector<NetworkInterface> NetworkInfo::interfaces() const {
  if (!isSupported()) return {};
  if (forced_ == "wifi") return {{"wifi", "wlan0", true}};
  if (forced_ == "mobile") return {{"mobile", "rmnet0", true}};
  if (forced_ == "none") return {{"wifi", "wlan0", false}};
  return read();
}

// Prefixes are matched in lower case and win over the hardware address: "enp3s0" gives "wifi",
// "ppp0" gives "mobile". Otherwise "tun0" without an address keeps its name, and with one counts
// as "wifi".
std::string NetworkInfo::classify(const std::string& systemName, bool hasMac) {
  std::string n = systemName;
  std::transform(n.begin(), n.end(), n.begin(), [](unsigned char c) { return std::tolower(c); });
  if (startsWith(n, "wwan") || startsWith(n, "ppp") || startsWith(n, "rmnet")) return "mobile";
  if (startsWith(n, "wl") || startsWith(n, "en") || startsWith(n, "eth")) return "wifi";
  return hasMac ? "wifi" : systemName;
}

std::vector<NetworkInterface> NetworkInfo::read() const {
  std::vector<NetworkInterface> out;
#if defined(__linux__)
  ifaddrs* list = nullptr;
  if (getifaddrs(&list) != 0) {
    trace(std::string("network: cannot list interfaces: ") + std::strerror(errno));
    return out;
  }
  // One entry per address family; gather them per interface, keeping the
  // order in which the system first names each one.
  struct Seen {
    std::string systemName;
    unsigned flags = 0;
    bool hasMac = false;
  };
  std::vector<Seen> seen;
  for (ifaddrs* a = list; a; a = a->ifa_next) {
    if (!a->ifa_name) continue;
    std::string name = a->ifa_name;
    auto it =
        std::find_if(seen.begin(), seen.end(), [&](const Seen& s) { return s.systemName == name; });
    if (it == seen.end()) {
      seen.push_back({name});
      it = seen.end() - 1;
    }
    it->flags |= a->ifa_flags;
    // Only an AF_PACKET entry holds a sockaddr_ll, and ifa_addr may be null, so both are checked
    // before the cast.
    if (a->ifa_addr && a->ifa_addr->sa_family == AF_PACKET) {
      const auto* ll = reinterpret_cast<const sockaddr_ll*>(a->ifa_addr);
      // sll_addr has room for 8 bytes, so a longer stated length must not carry the scan past it.
      bool nonZero = std::any_of(ll->sll_addr, ll->sll_addr + std::min<int>(ll->sll_halen, 8),
                                 [](unsigned char b) { return b != 0; });
      if (ll->sll_halen == 6 && nonZero) it->hasMac = true;
    }
  }
  freeifaddrs(list);
  for (const auto& s : seen) {
    if (s.flags & IFF_LOOPBACK) continue;
    bool active = (s.flags & IFF_UP) && (s.flags & IFF_RUNNING);
    out.push_back({classify(s.systemName, s.hasMac), s.systemName, active});
  }
#endif
  return out;
}

void NetworkInfo::force(const std::string& type) {
  if (!isKnownForce(type)) {
    trace("network: unknown network type \"" + type + "\", using the real interfaces");
    forced_.clear();
  } else {
    forced_ = type;
  }
  last_ = interfaces();
  // Back at -1, the next unforced poll() reads at once instead of waiting out the interval.
  lastCheck_ = -1;
  changed_.emit();
}

void NetworkInfo::poll(int64_t nowMs) {
  // A forced answer never changes by itself.
  if (!forced_.empty()) return;
  // With a last check at 5000, 6999 is skipped and 7000 reads; a clock that went backwards reads
  // too.
  if (lastCheck_ >= 0 && nowMs >= lastCheck_ && nowMs - lastCheck_ < kCheckIntervalMs) return;
  lastCheck_ = nowMs;
  auto now = read();
  // The comparison includes order and the active flag, so a lost link counts as a change.
  if (now == last_) return;
  last_ = std::move(now);
  changed_.emit();
}

}  // namespace rt
