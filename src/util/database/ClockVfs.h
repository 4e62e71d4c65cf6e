#pragma once

namespace quorvia {

// SQLite's idea of "now" taken from the runtime's clock: a file system that is
// SQLite's default one in every respect but the current time, so that
// datetime('now') in a statement and the application's clock agree (tests set
// the clock). Without a running application it answers the real time.
class ClockVfs {
 public:
  // The name to open a database with.
  static constexpr const char* name = "quorvia-clock";

  // Registers the file system once; false when SQLite has no default one to wrap.
  static bool registerOnce();
};

}  // namespace quorvia
