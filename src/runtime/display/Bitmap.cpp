#include "runtime/display/Bitmap.h"

#include <cairo.h>

#include <algorithm>
#include <cmath>

#include "runtime/display/Fingerprint.h"
#include "runtime/display/Renderer.h"

namespace rt {

Rect Bitmap::contentBounds() const {
  if (!bitmapData) return {};
  return {0, 0, bitmapData->unitWidth(), bitmapData->unitHeight()};
}

bool Bitmap::hitContent(double lx, double ly) const { return contentBounds().contains(lx, ly); }

void Bitmap::hashContent(Fingerprint& f) const {
  f.add(bitmapData.get());
  if (bitmapData) {
    f.add(bitmapData->version());
    f.add(bitmapData->scale());
  }
  f.add(smoothing);
}

bool Bitmap::movesByWholePixels(const Matrix& device, double density) const {
  // A picture sampled at its nearest pixels at another size than its own:
  // where a device pixel's centre falls on the border of two picture pixels,
  // which of them it shows depends on the rounding of the whole transform,
  // translation included, and so differs from one place to another. Filtered
  // pictures (smoothed, or on a dense screen) weigh both pixels and differ by
  // a rounding at most.
  // Turned by quarter turns at its own size, each device pixel still shows
  // one picture pixel, the same one wherever it lies.
  if (!bitmapData || smoothing || density != 1 || bitmapData->scale() != 1) return true;
  auto unit = [](double v) { return std::fabs(std::fabs(v) - 1) <= 1e-6; };
  return (device.b == 0 && device.c == 0 && unit(device.a) && unit(device.d)) ||
         (device.a == 0 && device.d == 0 && unit(device.b) && unit(device.c));
}

void Bitmap::drawContent(RenderContext& ctx) const {
  if (!bitmapData) return;
  cairo_t* cr = ctx.cr;
  cairo_save(cr);
  const double s = bitmapData->scale();
  if (s != 1) {
    cairo_scale(cr, 1 / s, 1 / s);
    // Made at the pixels it is shown at (a page decoded at its device size)
    // and placed at a whole pixel, but for the rounding of undoing its scale:
    // drawn exactly there, so that the frame copies its pixels.
    cairo_matrix_t dm;
    cairo_get_matrix(cr, &dm);
    auto near = [](double v, double to) { return std::fabs(v - to) <= 1e-9; };
    if (near(dm.xx, 1) && near(dm.yy, 1) && near(dm.xy, 0) && near(dm.yx, 0) &&
        near(dm.x0, std::round(dm.x0)) && near(dm.y0, std::round(dm.y0))) {
      cairo_matrix_init_translate(&dm, std::round(dm.x0), std::round(dm.y0));
      cairo_set_matrix(cr, &dm);
    }
  }
  cairo_set_source_surface(cr, bitmapData->surface(), 0, 0);
  // On a dense screen a picture that is not drawn at its own pixels is
  // filtered (never blocky), its edges padded so pieces of a nine-slice
  // frame meet without seams. At density 1 pictures draw as they always have.
  bool filter = smoothing;
  if (!filter && (ctx.density != 1 || s != 1)) {
    cairo_matrix_t dm;
    cairo_get_matrix(cr, &dm);
    filter = dm.xy != 0 || dm.yx != 0 || std::fabs(dm.xx - 1) > 1e-6 || std::fabs(dm.yy - 1) > 1e-6;
    if (filter) cairo_pattern_set_extend(cairo_get_source(cr), CAIRO_EXTEND_PAD);
  }
  cairo_pattern_set_filter(cairo_get_source(cr), filter ? CAIRO_FILTER_GOOD : CAIRO_FILTER_NEAREST);
  cairo_matrix_t m;
  cairo_get_matrix(cr, &m);
  const bool straight = (m.xy == 0 && m.yx == 0) || (m.xx == 0 && m.yy == 0);
  if (filter && straight && !smoothing) {
    // Edges on whole device pixels: pieces that meet at a fractional pixel
    // would each cover part of it and let the background show between them.
    double x0 = 0, y0 = 0, x1 = bitmapData->width(), y1 = bitmapData->height();
    cairo_user_to_device(cr, &x0, &y0);
    cairo_user_to_device(cr, &x1, &y1);
    const double l = std::round(std::min(x0, x1)), r = std::round(std::max(x0, x1));
    const double t = std::round(std::min(y0, y1)), b = std::round(std::max(y0, y1));
    cairo_identity_matrix(cr);
    cairo_rectangle(cr, l, t, r - l, b - t);
    cairo_set_matrix(cr, &m);
  } else {
    cairo_rectangle(cr, 0, 0, bitmapData->width(), bitmapData->height());
  }
  if (ctx.alpha >= 1) {
    // A filled rectangle composites straight from the picture; a clip would
    // cost a mask of its own each time.
    cairo_fill(cr);
  } else {
    cairo_clip(cr);
    cairo_paint_with_alpha(cr, ctx.alpha);
  }
  // Restoring (not resetting) the clip keeps the parents' masks for what follows.
  cairo_restore(cr);
}

}  // namespace rt
