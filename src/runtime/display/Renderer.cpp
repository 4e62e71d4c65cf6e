#include "runtime/display/Renderer.h"

#include <cairo.h>

#include <cmath>
#include <memory>

#include "runtime/display/BitmapData.h"
#include "runtime/display/Fingerprint.h"
#include "runtime/display/Node.h"
#include "runtime/display/WeakCache.h"

namespace rt {

struct Node::RenderCache {
  uint64_t key = 0;
  std::shared_ptr<const BitmapData> picture;
};

namespace {

// The pictures of cached subtrees by what they show, shared by every node that
// shows the same: the cards of a list are one background at one size, and each
// would otherwise keep a picture of its own. A picture is never changed once
// made (a node whose children change gets a new one), so sharing is safe.
// Drawing runs on one thread.
WeakCache<uint64_t, const BitmapData>& sharedPictures() {
  static WeakCache<uint64_t, const BitmapData> pictures;
  return pictures;
}

// The density of the frame being drawn (drawing runs on one thread).
double g_density = 1;

void drawNode(const Node& n, cairo_t* cr, double alpha, bool own = true);

// Shows the children of a cacheAsBitmap node from its picture, drawing the
// picture first when the children or the device scale changed. The picture
// is made in device pixels at the same sub-pixel offset as a direct drawing,
// so it looks the same. False when the node cannot be cached here (rotated,
// mirrored or too large): the caller draws the children directly.
bool drawCachedChildren(const Node& n, cairo_t* cr, double alpha) {
  cairo_matrix_t m;
  cairo_get_matrix(cr, &m);
  if (m.xy != 0 || m.yx != 0 || m.xx <= 0 || m.yy <= 0) return false;
  // On a dense screen a unit is a fraction of pixels: a list moved by whole
  // units lands on a new sub-pixel offset in nearly every frame. The picture is
  // made and shown at whole device pixels there, so it is made once, not once
  // a frame (at most half a pixel from the exact place).
  if (g_density != 1) {
    m.x0 = std::round(m.x0);
    m.y0 = std::round(m.y0);
  }
  Rect b;
  for (const auto& c : n.children()) {
    if (c->visible) b = b.united(c->getBounds(&n));
  }
  if (b.empty()) return true;
  double x0 = m.x0 + m.xx * b.x, y0 = m.y0 + m.yy * b.y;
  double x1 = x0 + m.xx * b.width, y1 = y0 + m.yy * b.height;
  double ix0 = std::floor(x0), iy0 = std::floor(y0);
  double w = std::ceil(x1) - ix0, h = std::ceil(y1) - iy0;
  if (w < 1 || h < 1) return true;
  // Off the visible part (a card scrolled away): nothing to draw, no picture made.
  cairo_save(cr);
  cairo_identity_matrix(cr);
  double cx1, cy1, cx2, cy2;
  cairo_clip_extents(cr, &cx1, &cy1, &cx2, &cy2);
  cairo_restore(cr);
  if (ix0 >= cx2 || iy0 >= cy2 || ix0 + w <= cx1 || iy0 + h <= cy1) return true;
  if (w * h > 4096.0 * 4096.0) return false;
  // What the picture shows, not which nodes show it: two cards of one
  // background at one size and offset share their picture.
  Fingerprint f;
  f.add(static_cast<uint64_t>(n.children().size()));
  for (const auto& c : n.children()) c->fingerprint(f);
  f.add(m.xx);
  f.add(m.yy);
  f.add(m.x0 - ix0);
  f.add(m.y0 - iy0);
  f.add(w);
  f.add(h);
  auto& cache = n.renderCache;
  if (!cache) cache = std::make_shared<Node::RenderCache>();
  if (!cache->picture || cache->key != f.value()) {
    cache->picture.reset();
    auto picture = sharedPictures().find(f.value());
    if (!picture) {
      auto made = std::make_shared<BitmapData>(static_cast<int>(w), static_cast<int>(h));
      cairo_t* pc = cairo_create(made->surface());
      cairo_matrix_t pm;
      cairo_matrix_init(&pm, m.xx, 0, 0, m.yy, m.x0 - ix0, m.y0 - iy0);
      cairo_set_matrix(pc, &pm);
      for (const auto& c : n.children()) drawNode(*c, pc, 1);
      cairo_destroy(pc);
      cairo_surface_flush(made->surface());
      picture = made;
      sharedPictures().keep(f.value(), picture);
    }
    cache->picture = std::move(picture);
    cache->key = f.value();
  }
  cairo_save(cr);
  cairo_identity_matrix(cr);
  cairo_set_source_surface(cr, cache->picture->surface(), ix0, iy0);
  cairo_pattern_set_filter(cairo_get_source(cr), CAIRO_FILTER_NEAREST);
  cairo_rectangle(cr, ix0, iy0, w, h);
  if (alpha >= 1) {
    cairo_fill(cr);
  } else {
    cairo_clip(cr);
    cairo_paint_with_alpha(cr, alpha);
  }
  cairo_restore(cr);
  return true;
}

void toCairo(const Matrix& m, cairo_matrix_t* out) {
  cairo_matrix_init(out, m.a, m.b, m.c, m.d, m.tx, m.ty);
}

// Whether a rectangle of the current user space can show up inside the clip.
bool visibleInClip(cairo_t* cr, const Rect& r) {
  double x1, y1, x2, y2;
  cairo_clip_extents(cr, &x1, &y1, &x2, &y2);
  return r.x < x2 && r.x + r.width > x1 && r.y < y2 && r.y + r.height > y1;
}

void drawNode(const Node& n, cairo_t* cr, double alpha, bool own) {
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
      RenderContext ctx{cr, a, g_density};
      n.drawContent(ctx);
    }
    if (!n.cacheAsBitmap || n.children().empty() || !drawCachedChildren(n, cr, a)) {
      for (const auto& c : n.children()) drawNode(*c, cr, a);
    }
  }
  cairo_restore(cr);
}

}  // namespace

void Renderer::paintNode(const Node& node, cairo_t* cr, double alpha, bool own) {
  rt::drawNode(node, cr, alpha, own);
}

Renderer::DensityScope::DensityScope(double density) { g_density = density; }
Renderer::DensityScope::~DensityScope() { g_density = 1; }

void Renderer::render(const Node& root, BitmapData& target, uint32_t background, double density) {
  target.fillRect({0, 0, static_cast<double>(target.width()), static_cast<double>(target.height())},
                  background);
  cairo_t* cr = cairo_create(target.surface());
  if (density != 1) cairo_scale(cr, density, density);
  g_density = density;
  drawNode(root, cr, 1);
  g_density = 1;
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
