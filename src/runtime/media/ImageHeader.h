#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>

namespace rt {

// The natural size of a PNG or JPEG picture, read from its header without
// decoding the pixels. Pictures are measured before they are decoded, so that
// a header that claims an enormous size costs nothing.
class ImageHeader {
 public:
  struct Size {
    int width = 0;
    int height = 0;
  };
  // The largest picture taken: at most this wide or high, and at most this
  // many pixels (4096 x 4096, 64 MB decoded).
  static constexpr int kMaxSide = 8192;
  static constexpr int64_t kMaxPixels = int64_t{4096} * 4096;

  // What the header says; unset when the bytes are neither, or the header is
  // cut or says 0 x 0.
  static std::optional<Size> read(const uint8_t* data, size_t size);
  static bool acceptable(Size size);
  // The size of a picture that may be decoded: read(), and unset as well when
  // it is larger than acceptable() allows.
  static std::optional<Size> measure(const uint8_t* data, size_t size);
};

}  // namespace rt
