#pragma once

#include <cstddef>
#include <span>
#include <string_view>

namespace quorvia::assets {

// One media file built into the program: its file name (as listed in
// AssetTable.h), its bytes and, for pictures, the natural size it was drawn at.
struct EmbeddedFile {
  const char* name;
  const unsigned char* data;
  size_t size;
  int width;   // 0 for sounds
  int height;  // 0 for sounds
};

// Every embedded file, sorted by name.
std::span<const EmbeddedFile> all();
// The file of that name, or null.
const EmbeddedFile* find(std::string_view name);

}  // namespace quorvia::assets
