#include "quorvia/assets/EmbeddedAssets.h"

#include <algorithm>

namespace quorvia::assets {

namespace detail {
// Written by the artwork generator at build time, sorted by name.
std::span<const EmbeddedFile> generatedFiles();
}  // namespace detail

std::span<const EmbeddedFile> all() { return detail::generatedFiles(); }

const EmbeddedFile* find(std::string_view name) {
  auto files = all();
  auto it = std::lower_bound(files.begin(), files.end(), name,
                             [](const EmbeddedFile& f, std::string_view n) { return f.name < n; });
  if (it == files.end() || std::string_view(it->name) != name) return nullptr;
  return &*it;
}

}  // namespace quorvia::assets
