#pragma once

namespace quorvia {

// Active network, kept in Activity::networkType (Unknown when none was active at start-up).
enum class NetworkTypeManager {
  Unknown,
  Wifi,
  // Mobile data, or interfaces that cannot be listed.
  Mobile,
};

}  // namespace quorvia
