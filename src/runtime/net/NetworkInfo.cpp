// Placeholder until the interface listing lands.
#include "runtime/net/NetworkInfo.h"

namespace rt {
NetworkInfo::NetworkInfo(std::string forced) : forced_(std::move(forced)) {}
bool NetworkInfo::isSupported() const { return true; }
std::vector<NetworkInterface> NetworkInfo::interfaces() const { return read(); }
std::vector<NetworkInterface> NetworkInfo::read() const { return {}; }
void NetworkInfo::force(const std::string& type) {
  forced_ = type;
  changed_.emit();
}
void NetworkInfo::poll(int64_t) {}
}  // namespace rt
