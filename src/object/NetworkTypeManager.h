#pragma once

namespace quorvia {

// Active network, kept in Activity::networkType (empty when none was active at start-up).
struct NetworkTypeManager {
  static constexpr const char* Wifi = "wifi";
  // Mobile data, or interfaces that cannot be listed.
  static constexpr const char* Mobile = "mobile";
};

}  // namespace quorvia
