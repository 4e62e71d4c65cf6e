/*
 * Finds the pixel size of a PNG or JPEG from its leading bytes. read() tells the two apart by
 * signature and hands over to png(), which looks at fixed offsets, or jpeg(), which steps from
 * segment to segment. Both pass their numbers through sized(), and measure() adds the limits of
 * acceptable() on top.
 */
#include "runtime/media/ImageHeader.h"

namespace rt {

namespace {

uint32_t be32(const uint8_t* p) {
  return (static_cast<uint32_t>(p[0]) << 24) | (static_cast<uint32_t>(p[1]) << 16) |
         (static_cast<uint32_t>(p[2]) << 8) | p[3];
}
uint32_t be16(const uint8_t* p) { return (static_cast<uint32_t>(p[0]) << 8) | p[1]; }

std::optional<ImageHeader::Size> sized(uint32_t w, uint32_t h) {
  // PNG allows sides up to 2^31 - 1.
  if (w == 0 || h == 0 || w > 0x7FFFFFFF || h > 0x7FFFFFFF) return std::nullopt;
  return ImageHeader::Size{static_cast<int>(w), static_cast<int>(h)};
}

std::optional<ImageHeader::Size> png(const uint8_t* d, size_t n) {
  // Signature, then the IHDR chunk: length, type, width, height.
  if (n < 24 || d[12] != 'I' || d[13] != 'H' || d[14] != 'D' || d[15] != 'R') return std::nullopt;
  // The signature takes 8 bytes and the chunk's length and type 4 each, so the width starts at 16
  // and the height at 20; the check for 24 bytes covers both.
  return sized(be32(d + 16), be32(d + 20));
}

std::optional<ImageHeader::Size> jpeg(const uint8_t* d, size_t n) {
  size_t i = 2;
  while (i + 4 <= n) {
    if (d[i] != 0xFF) return std::nullopt;
    uint8_t marker = d[i + 1];
    if (marker == 0xFF) {  // fill byte
      ++i;
      continue;
    }
    if (marker == 0x01 || (marker >= 0xD0 && marker <= 0xD7)) {  // no length
      i += 2;
      continue;
    }
    if (marker == 0xD9 || marker == 0xDA) return std::nullopt;  // end or scan before a frame
    uint32_t length = be16(d + i + 2);
    if (length < 2) return std::nullopt;
    // C4, C8 and CC lie in the range of the frame markers but carry no picture size.
    bool frame =
        marker >= 0xC0 && marker <= 0xCF && marker != 0xC4 && marker != 0xC8 && marker != 0xCC;
    if (frame) {
      if (i + 9 > n) return std::nullopt;
      // The height is stored before the width, hence the swapped offsets.
      return sized(be16(d + i + 7), be16(d + i + 5));
    }
    // The length counts its own two bytes but not the marker: 16 moves on by 18.
    i += 2 + length;
  }
  return std::nullopt;
}

}  // namespace

bool ImageHeader::acceptable(Size size) {
  // 8192 x 2048 is exactly 16777216 pixels and passes; 8192 x 2049 does not.
  return size.width > 0 && size.height > 0 && size.width <= kMaxSide && size.height <= kMaxSide &&
         int64_t{size.width} * size.height <= kMaxPixels;
}

std::optional<ImageHeader::Size> ImageHeader::measure(const uint8_t* data, size_t size) {
  auto found = read(data, size);
  if (!found || !acceptable(*found)) return std::nullopt;
  return found;
}

std::optional<ImageHeader::Size> ImageHeader::read(const uint8_t* data, size_t size) {
  if (!data) return std::nullopt;
  static const uint8_t pngSignature[8] = {0x89, 'P', 'N', 'G', 0x0D, 0x0A, 0x1A, 0x0A};
  if (size >= 8) {
    bool isPng = true;
    for (size_t k = 0; k < 8; ++k) isPng = isPng && data[k] == pngSignature[k];
    if (isPng) return png(data, size);
  }
  if (size >= 4 && data[0] == 0xFF && data[1] == 0xD8) return jpeg(data, size);
  return std::nullopt;
}

}  // namespace rt
