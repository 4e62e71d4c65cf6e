/*
 * Keeps a picture's pixels in one buffer written both directly and by cairo, through a surface
 * laid over the same memory. Direct writes here flush that surface first and mark it dirty
 * afterwards. Each change also takes a new version number, which Bitmap adds to its content hash
 * so that the compositor sees the change.
 */
#include "runtime/display/BitmapData.h"

#include <cairo.h>

#include <algorithm>
#include <atomic>

#include "runtime/display/Renderer.h"

namespace rt {

namespace {
// Pictures are also filled on the decoder's worker thread.
std::atomic<uint64_t> g_pictureVersion{0};
}  // namespace

// One counter serves all pictures, so a picture allocated at a freed one's address still hashes
// differently. The first number given is 1.
void BitmapData::touch() { version_ = ++g_pictureVersion; }

uint32_t premultiply(uint32_t argb) {
  uint32_t a = argb >> 24;
  if (a == 255) return argb;
  if (a == 0) return 0;
  // Adding 127 rounds to nearest: channel 200 at alpha 128 is 25727 / 255, stored as 100.
  auto mul = [a](uint32_t c) { return (c * a + 127) / 255; };
  return (a << 24) | (mul((argb >> 16) & 0xFF) << 16) | (mul((argb >> 8) & 0xFF) << 8) |
         mul(argb & 0xFF);
}

uint32_t unpremultiply(uint32_t argb) {
  uint32_t a = argb >> 24;
  if (a == 255 || a == 0) return a == 0 ? 0 : argb;
  // Rounding loses detail at partial alpha: the stored 100 at alpha 128 comes back as 199, not
  // 200. The cap holds channels larger than their alpha to 255.
  auto div = [a](uint32_t c) { return std::min<uint32_t>(255, (c * 255 + a / 2) / a); };
  return (a << 24) | (div((argb >> 16) & 0xFF) << 16) | (div((argb >> 8) & 0xFF) << 8) |
         div(argb & 0xFF);
}

BitmapData::BitmapData(int width, int height, uint32_t argb)
    : width_(std::max(width, 1)),
      height_(std::max(height, 1)),
      pixels_(static_cast<size_t>(width_) * height_, premultiply(argb)) {
  touch();
}

BitmapData::~BitmapData() {
  if (surface_) cairo_surface_destroy(surface_);
}

// Made on first use and kept until destruction. It borrows the memory of `pixels_` without
// copying, so that vector must never be resized while the surface exists.
cairo_surface_t* BitmapData::surface() const {
  if (!surface_) {
    surface_ = cairo_image_surface_create_for_data(
        reinterpret_cast<unsigned char*>(const_cast<uint32_t*>(pixels_.data())),
        CAIRO_FORMAT_ARGB32, width_, height_, stride());
  }
  return surface_;
}

void BitmapData::markDirty() {
  touch();
  if (surface_) cairo_surface_mark_dirty(surface_);
}

uint32_t BitmapData::getPixel(int x, int y) const {
  if (x < 0 || y < 0 || x >= width_ || y >= height_) return 0;
  if (surface_) cairo_surface_flush(surface_);
  return unpremultiply(pixels_[static_cast<size_t>(y) * width_ + x]);
}

void BitmapData::setPixel(int x, int y, uint32_t argb) {
  if (x < 0 || y < 0 || x >= width_ || y >= height_) return;
  if (surface_) cairo_surface_flush(surface_);
  pixels_[static_cast<size_t>(y) * width_ + x] = premultiply(argb);
  markDirty();
}

void BitmapData::fillRect(const Rect& r, uint32_t argb) {
  if (surface_) cairo_surface_flush(surface_);
  // The casts drop fractions: x 1.5 with width 2 fills columns 1 and 2.
  int x0 = std::max(0, static_cast<int>(r.x)), y0 = std::max(0, static_cast<int>(r.y));
  int x1 = std::min(width_, static_cast<int>(r.x + r.width));
  int y1 = std::min(height_, static_cast<int>(r.y + r.height));
  uint32_t p = premultiply(argb);
  for (int yy = y0; yy < y1; ++yy) {
    std::fill(pixels_.begin() + static_cast<size_t>(yy) * width_ + x0,
              pixels_.begin() + static_cast<size_t>(yy) * width_ + x1, p);
  }
  markDirty();
}

void BitmapData::drawBitmap(const BitmapData& src, const Rect& s, const Rect& d, bool smoothing) {
  if (s.empty() || d.empty()) return;
  cairo_t* cr = cairo_create(surface());
  cairo_rectangle(cr, d.x, d.y, d.width, d.height);
  cairo_clip(cr);
  cairo_translate(cr, d.x, d.y);
  cairo_scale(cr, d.width / s.width, d.height / s.height);
  cairo_set_source_surface(cr, src.surface(), -s.x, -s.y);
  cairo_pattern_set_filter(cairo_get_source(cr),
                           smoothing ? CAIRO_FILTER_GOOD : CAIRO_FILTER_NEAREST);
  cairo_pattern_set_extend(cairo_get_source(cr), CAIRO_EXTEND_PAD);
  cairo_rectangle(cr, s.x, s.y, s.width, s.height);
  cairo_fill(cr);
  cairo_destroy(cr);
  cairo_surface_flush(surface());
  // Cairo did this drawing itself, so the surface needs no dirty mark, only a new version.
  touch();
}

void BitmapData::draw(const Node& node, const Matrix& m) {
  Renderer::drawInto(node, *this, m);
  touch();
}

// Writes at full pixel size, whatever `scale_` is.
bool BitmapData::writePng(const char* path) const {
  cairo_surface_flush(surface());
  return cairo_surface_write_to_png(surface(), path) == CAIRO_STATUS_SUCCESS;
}

}  // namespace rt
