#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "runtime/display/Geometry.h"

typedef struct _cairo_surface cairo_surface_t;

namespace rt {

class Node;

// Pixels of a picture: premultiplied ARGB, 32 bits a pixel, shared by every
// Bitmap that shows it.
class BitmapData {
 public:
  BitmapData(int width, int height, uint32_t argb = 0);
  ~BitmapData();
  BitmapData(const BitmapData&) = delete;
  BitmapData& operator=(const BitmapData&) = delete;

  int width() const { return width_; }
  int height() const { return height_; }
  int stride() const { return width_ * 4; }
  // Pixels per layout unit: artwork made for a dense screen has 2 or 3, and
  // shows at width / scale x height / scale units.
  double scale() const { return scale_; }
  void setScale(double scale) { scale_ = scale > 0 ? scale : 1; }
  double unitWidth() const { return width_ / scale_; }
  double unitHeight() const { return height_ / scale_; }
  // Writable pixels: counts as a change of the picture.
  uint32_t* pixels() {
    touch();
    return pixels_.data();
  }
  const uint32_t* pixels() const { return pixels_.data(); }

  // Straight (not premultiplied) ARGB of one pixel; 0 outside.
  uint32_t getPixel(int x, int y) const;
  void setPixel(int x, int y, uint32_t argb);
  void fillRect(const Rect& r, uint32_t argb);
  // Copies (and scales) a region of another picture into a region of this one.
  void drawBitmap(const BitmapData& src, const Rect& srcRect, const Rect& dstRect,
                  bool smoothing = true);
  // Renders a display subtree into this picture, with an extra transform.
  void draw(const Node& node, const Matrix& m = {});
  // Writes a PNG file; false on failure.
  bool writePng(const char* path) const;

  // Call after writing pixels directly.
  void markDirty();
  // Changes whenever the pixels may have changed (unique over all pictures).
  uint64_t version() const { return version_; }
  // A cairo surface over the pixels (for the renderer).
  cairo_surface_t* surface() const;

 private:
  int width_, height_;
  double scale_ = 1;
  std::vector<uint32_t> pixels_;
  mutable cairo_surface_t* surface_ = nullptr;
  void touch();
  uint64_t version_ = 0;
};

// Premultiplies a straight ARGB colour.
uint32_t premultiply(uint32_t argb);
uint32_t unpremultiply(uint32_t argb);

}  // namespace rt
