#include "util/database/ClockVfs.h"

#include <sqlite3.h>

#include <mutex>

#include "runtime/app/Application.h"

namespace quorvia {
namespace {

// Julian day 2440587.5 (1970-01-01 00:00 UTC) in milliseconds.
constexpr sqlite3_int64 kUnixEpochJulianMs = 210866760000000LL;

sqlite3_vfs g_clockVfs;
sqlite3_vfs* g_baseVfs = nullptr;

int clockCurrentTimeInt64(sqlite3_vfs*, sqlite3_int64* out) {
  if (rt::Application::exists()) {
    *out = rt::Application::current().clock().epochMs() + kUnixEpochJulianMs;
    return SQLITE_OK;
  }
  if (g_baseVfs->iVersion >= 2 && g_baseVfs->xCurrentTimeInt64) {
    return g_baseVfs->xCurrentTimeInt64(g_baseVfs, out);
  }
  double day = 0;
  int rc = g_baseVfs->xCurrentTime(g_baseVfs, &day);
  *out = static_cast<sqlite3_int64>(day * 86400000.0);
  return rc;
}

int clockCurrentTime(sqlite3_vfs* vfs, double* out) {
  sqlite3_int64 ms = 0;
  int rc = clockCurrentTimeInt64(vfs, &ms);
  *out = static_cast<double>(ms) / 86400000.0;
  return rc;
}

}  // namespace

bool ClockVfs::registerOnce() {
  static std::once_flag once;
  static bool ok = false;
  std::call_once(once, [] {
    // No memory statistics: they take a global lock around every allocation.
    // (Only possible before SQLite's first use in the process; else ignored.)
    sqlite3_config(SQLITE_CONFIG_MEMSTATUS, 0);
    g_baseVfs = sqlite3_vfs_find(nullptr);
    if (!g_baseVfs) return;
    g_clockVfs = *g_baseVfs;  // pAppData stays the base's: its methods read it
    g_clockVfs.pNext = nullptr;
    g_clockVfs.zName = name;
    g_clockVfs.xCurrentTime = clockCurrentTime;
    if (g_clockVfs.iVersion >= 2) g_clockVfs.xCurrentTimeInt64 = clockCurrentTimeInt64;
    ok = sqlite3_vfs_register(&g_clockVfs, 0) == SQLITE_OK;
  });
  return ok;
}

}  // namespace quorvia
