#include "runtime/display/Bitmap.h"

#include <cairo.h>

#include "runtime/display/Fingerprint.h"
#include "runtime/display/Renderer.h"

namespace rt {

Rect Bitmap::contentBounds() const {
  if (!bitmapData) return {};
  return {0, 0, static_cast<double>(bitmapData->width()),
          static_cast<double>(bitmapData->height())};
}

bool Bitmap::hitContent(double lx, double ly) const { return contentBounds().contains(lx, ly); }

void Bitmap::hashContent(Fingerprint& f) const {
  f.add(bitmapData.get());
  if (bitmapData) f.add(bitmapData->version());
  f.add(smoothing);
}

void Bitmap::drawContent(RenderContext& ctx) const {
  if (!bitmapData) return;
  cairo_t* cr = ctx.cr;
  cairo_save(cr);
  cairo_set_source_surface(cr, bitmapData->surface(), 0, 0);
  cairo_pattern_set_filter(cairo_get_source(cr),
                           smoothing ? CAIRO_FILTER_GOOD : CAIRO_FILTER_NEAREST);
  cairo_rectangle(cr, 0, 0, bitmapData->width(), bitmapData->height());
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
