// The address-to-path mapping of downloads: whatever the address, the path
// stays inside the storage folder and never reaches the database folder.
#include <cctype>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "object/Activity.h"
#include "util/DownLoadControl.h"

namespace {

// Strips the storage folder prefix, then walks the rest one slash-separated segment at a time: a
// rest of "a//b" or "a/" fails on its empty segment, and "a/../b" fails on its second.
bool safe(const std::string& path) {
  const std::string base = quorvia::StorageFolder;
  if (path.compare(0, base.size(), base) != 0) return false;
  std::string_view rest(path);
  rest.remove_prefix(base.size());
  if (rest.empty()) return false;
  if (rest.find('\0') != std::string_view::npos || rest.find('\\') != std::string_view::npos)
    return false;
  bool first = true;
  while (true) {
    size_t slash = rest.find('/');
    std::string_view segment = rest.substr(0, slash);
    if (segment.empty() || segment == "." || segment == "..") return false;
    // Only the first segment is compared with the database folder, in lower case, so a rest of
    // "DataBase/x" fails while "x/database" passes.
    if (first) {
      std::string lower;
      for (char c : segment)
        lower += static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
      if (lower == "database") return false;
      first = false;
    }
    if (slash == std::string_view::npos) break;
    rest.remove_prefix(slash + 1);
  }
  return true;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::string url(reinterpret_cast<const char*>(data), size);
  auto path = quorvia::DownLoadControl::storagePath(url);
  // No path at all is an accepted result; only a path that breaks the rules traps.
  if (path && !safe(*path)) __builtin_trap();
  return 0;
}
