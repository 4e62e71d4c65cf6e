#include "runtime/display/Bitmap.h"

#include <cairo.h>

#include "runtime/display/Renderer.h"

namespace rt {

Rect Bitmap::contentBounds() const {
  if (!bitmapData) return {};
  return {0, 0, static_cast<double>(bitmapData->width()),
          static_cast<double>(bitmapData->height())};
}

bool Bitmap::hitContent(double lx, double ly) const { return contentBounds().contains(lx, ly); }

void Bitmap::drawContent(RenderContext& ctx) const {
  if (!bitmapData) return;
  cairo_t* cr = ctx.cr;
  cairo_save(cr);
  cairo_set_source_surface(cr, bitmapData->surface(), 0, 0);
  cairo_pattern_set_filter(cairo_get_source(cr),
                           smoothing ? CAIRO_FILTER_GOOD : CAIRO_FILTER_NEAREST);
  cairo_rectangle(cr, 0, 0, bitmapData->width(), bitmapData->height());
  cairo_clip(cr);
  if (ctx.alpha >= 1)
    cairo_paint(cr);
  else
    cairo_paint_with_alpha(cr, ctx.alpha);
  // Restoring (not resetting) the clip keeps the parents' masks for what follows.
  cairo_restore(cr);
}

}  // namespace rt
