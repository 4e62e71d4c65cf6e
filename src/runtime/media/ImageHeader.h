#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>

namespace rt {

// The natural size of a PNG or JPEG picture, read from its header without
// decoding the pixels.
class ImageHeader {
 public:
  struct Size {
    int width = 0;
    int height = 0;
  };
  // Unset when the bytes are neither, or the header is cut or says 0 x 0.
  static std::optional<Size> measure(const uint8_t* data, size_t size);
};

}  // namespace rt
