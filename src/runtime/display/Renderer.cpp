#include "runtime/display/Renderer.h"

#include <cairo.h>

#include "runtime/display/BitmapData.h"
#include "runtime/display/Node.h"

namespace rt {

namespace {

void toCairo(const Matrix& m, cairo_matrix_t* out) {
  cairo_matrix_init(out, m.a, m.b, m.c, m.d, m.tx, m.ty);
}

// Whether a rectangle of the current user space can show up inside the clip.
bool visibleInClip(cairo_t* cr, const Rect& r) {
  double x1, y1, x2, y2;
  cairo_clip_extents(cr, &x1, &y1, &x2, &y2);
  return r.x < x2 && r.x + r.width > x1 && r.y < y2 && r.y + r.height > y1;
}

void drawNode(const Node& n, cairo_t* cr, double alpha, bool own = true) {
  if (!n.visible) return;
  double a = own ? alpha * n.alpha : alpha;
  if (a <= 0.0005) return;
  // A node scaled to nothing shows nothing; a singular matrix would also put
  // the cairo context into an error state and stop the rest of the frame.
  if (own) {
    Matrix lm = n.localMatrix();
    if (lm.a * lm.d - lm.b * lm.c == 0) return;
  }
  cairo_save(cr);
  if (own) {
    cairo_matrix_t cm;
    toCairo(n.localMatrix(), &cm);
    cairo_transform(cr, &cm);
  }
  if (n.scrollRect) {
    const Rect& s = *n.scrollRect;
    cairo_rectangle(cr, 0, 0, s.width, s.height);
    cairo_clip(cr);
    cairo_translate(cr, -s.x, -s.y);
  }
  if (n.mask) {
    const Rect& m = *n.mask;
    cairo_rectangle(cr, m.x, m.y, m.width, m.height);
    cairo_clip(cr);
  }
  bool clippedAway = false;
  if (n.scrollRect || n.mask) {
    double x1, y1, x2, y2;
    cairo_clip_extents(cr, &x1, &y1, &x2, &y2);
    clippedAway = x2 <= x1 || y2 <= y1;
  }
  if (!clippedAway) {
    Rect own = n.contentBounds();
    if (!own.empty() && visibleInClip(cr, own)) {
      RenderContext ctx{cr, a};
      n.drawContent(ctx);
    }
    for (const auto& c : n.children()) drawNode(*c, cr, a);
  }
  cairo_restore(cr);
}

}  // namespace

void Renderer::render(const Node& root, BitmapData& target, uint32_t background) {
  target.fillRect({0, 0, static_cast<double>(target.width()), static_cast<double>(target.height())},
                  background);
  cairo_t* cr = cairo_create(target.surface());
  drawNode(root, cr, 1);
  cairo_destroy(cr);
  cairo_surface_flush(target.surface());
}

void Renderer::drawInto(const Node& node, BitmapData& target, const Matrix& m) {
  cairo_t* cr = cairo_create(target.surface());
  cairo_matrix_t cm;
  toCairo(m, &cm);
  cairo_set_matrix(cr, &cm);
  // Like a picture snapshot of a node: its own position, scale and alpha do
  // not count, only `m` and what lies below it.
  drawNode(node, cr, 1, false);
  cairo_destroy(cr);
  cairo_surface_flush(target.surface());
}

}  // namespace rt
