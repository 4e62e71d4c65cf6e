/*
 * Records vector drawing commands as a list of ops and replays them through cairo in the order
 * they were given. Each draw command copies the current fill and line style into its op, so later
 * style calls leave earlier shapes as they are. Bounds, ink bounds, the opaque rectangle and hit
 * tests are worked out from the same list each time they are asked for. Whatever alters the list
 * also takes a new version, which stands for the whole drawing in the node's fingerprint.
 */
#include "runtime/display/Graphics.h"

#include <cairo.h>

#include <algorithm>
#include <cmath>

#include "runtime/display/Fingerprint.h"
#include "runtime/display/Renderer.h"
#include "runtime/display/RoundedRect.h"

namespace rt {

namespace {
void setColor(cairo_t* cr, uint32_t rgb, double alpha) {
  cairo_set_source_rgba(cr, ((rgb >> 16) & 0xFF) / 255.0, ((rgb >> 8) & 0xFF) / 255.0,
                        (rgb & 0xFF) / 255.0, alpha);
}
// One counter for all drawings, so two different drawings never share a version other than the
// initial 0.
uint64_t g_drawingVersion = 0;
}  // namespace

void Graphics::changed() { version_ = ++g_drawingVersion; }

// The version replaces hashing the ops one by one; clearing and repeating identical commands
// therefore still counts as a change.
void Shape::hashContent(Fingerprint& f) const { f.add(graphics.version()); }
void Sprite::hashContent(Fingerprint& f) const { f.add(graphics.version()); }

void Graphics::clear() {
  changed();
  ops_.clear();
  filling_ = false;
  line_ = 0;
}

// Takes no new version: a style shows nothing until a draw command copies it.
void Graphics::beginFill(uint32_t rgb, double alpha) {
  filling_ = true;
  fillColor_ = rgb;
  fillAlpha_ = alpha;
}

void Graphics::endFill() { filling_ = false; }

void Graphics::lineStyle(double thickness, uint32_t rgb, double alpha) {
  // Zero in line_ means no stroke, so a thickness of 0 or less becomes a thin 0.5 line; only
  // noLine() and clear() turn strokes off.
  line_ = thickness <= 0 ? 0.5 : thickness;
  lineColor_ = rgb;
  lineAlpha_ = alpha;
}

void Graphics::noLine() { line_ = 0; }

Graphics::Op Graphics::base() const {
  Op op{};
  op.fill = filling_;
  op.fillColor = fillColor_;
  op.fillAlpha = fillAlpha_;
  op.line = line_;
  op.lineColor = lineColor_;
  op.lineAlpha = lineAlpha_;
  return op;
}

void Graphics::drawRect(double x, double y, double w, double h) {
  Op op = base();
  op.kind = Kind::Rect;
  changed();
  op.rect = {x, y, w, h};
  ops_.push_back(op);
}

void Graphics::drawRoundRect(double x, double y, double w, double h, double radius) {
  Op op = base();
  op.kind = Kind::RoundRect;
  changed();
  op.rect = {x, y, w, h};
  op.radius = radius;
  ops_.push_back(op);
}

void Graphics::drawCircle(double cx, double cy, double r) {
  Op op = base();
  op.kind = Kind::Circle;
  changed();
  // The centre and radius are recovered from this box later: centre (10, 10) with radius 4 is kept
  // as {6, 6, 8, 8}.
  op.rect = {cx - r, cy - r, 2 * r, 2 * r};
  ops_.push_back(op);
}

void Graphics::moveTo(double x, double y) {
  Op op = base();
  op.kind = Kind::Path;
  changed();
  // Polylines are stroked only, even between beginFill() and endFill(), so hitFill() passes over
  // them.
  op.fill = false;
  op.points.push_back({x, y});
  ops_.push_back(op);
}

void Graphics::lineTo(double x, double y) {
  // Without a path as the last op, the line starts at (0, 0), not where an earlier shape ended.
  // The style is the one copied at moveTo(), so a lineStyle() call in mid-path has no effect on
  // it.
  if (ops_.empty() || ops_.back().kind != Kind::Path) moveTo(0, 0);
  ops_.back().points.push_back({x, y});
  changed();
}

Rect Graphics::opaqueRect() const {
  Rect best;
  for (const Op& op : ops_) {
    // Rounded rectangles and circles leave their corners uncovered, so they cannot vouch for a
    // whole rectangle.
    if (op.kind != Kind::Rect || !op.fill || op.fillAlpha < 1) continue;
    if (op.rect.width * op.rect.height > best.width * best.height) best = op.rect;
  }
  return best;
}

Rect Graphics::bounds() const {
  Rect r;
  for (const auto& op : ops_) {
    Rect b = op.rect;
    if (op.kind == Kind::Path) {
      if (op.points.empty()) continue;
      double l = op.points[0].x, t = op.points[0].y, rr = l, bb = t;
      for (auto& p : op.points) {
        l = std::min(l, p.x);
        t = std::min(t, p.y);
        rr = std::max(rr, p.x);
        bb = std::max(bb, p.y);
      }
      b = {l, t, rr - l, bb - t};
    }
    double half = op.line / 2;
    // A stroke lies half on each side of the outline: a 10 wide box with a line of 4 starts 2
    // further left and is 14 wide.
    if (half > 0) b = {b.x - half, b.y - half, b.width + op.line, b.height + op.line};
    if (b.width <= 0 && b.height <= 0) continue;
    // united() ignores empty rectangles, so a shape flat in one direction gets a sliver of
    // thickness to keep its length in the result.
    if (b.width <= 0) b.width = 1e-9;
    if (b.height <= 0) b.height = 1e-9;
    r = r.united(b);
  }
  return r;
}

Rect Graphics::inkBounds() const {
  Rect r = bounds();
  double reach = 0;
  for (const auto& op : ops_) {
    // A polyline's joins are mitred: a sharp corner reaches up to the miter
    // limit (10) times half the line width past the point.
    if (op.kind == Kind::Path && op.line > 0) reach = std::max(reach, op.line * 5);
  }
  // The largest reach widens all sides of the whole drawing: a line of 2 adds 10, which may be
  // more than needed but covers the longest mitre.
  if (reach > 0 && !r.empty())
    r = {r.x - reach, r.y - reach, r.width + 2 * reach, r.height + 2 * reach};
  return r;
}

bool Graphics::hitFill(double x, double y) const {
  for (const auto& op : ops_) {
    // Only the flag counts, not the alpha, so a fully transparent fill works as a hit area.
    if (!op.fill) continue;
    if (op.kind == Kind::Circle) {
      double cx = op.rect.x + op.rect.width / 2, cy = op.rect.y + op.rect.height / 2;
      double r = op.rect.width / 2;
      if ((x - cx) * (x - cx) + (y - cy) * (y - cy) <= r * r) return true;
    } else if (op.rect.contains(x, y)) {
      return true;
    }
  }
  return false;
}

void Graphics::draw(RenderContext& ctx) const {
  cairo_t* cr = ctx.cr;
  for (const auto& op : ops_) {
    cairo_new_path(cr);
    switch (op.kind) {
      case Kind::Rect:
        cairo_rectangle(cr, op.rect.x, op.rect.y, op.rect.width, op.rect.height);
        break;
      case Kind::RoundRect:
        RoundedRect::addPath(cr, op.rect.x, op.rect.y, op.rect.width, op.rect.height, op.radius);
        break;
      case Kind::Circle:
        cairo_arc(cr, op.rect.x + op.rect.width / 2, op.rect.y + op.rect.height / 2,
                  op.rect.width / 2, 0, 2 * M_PI);
        break;
      case Kind::Path:
        for (size_t i = 0; i < op.points.size(); ++i) {
          if (i == 0)
            cairo_move_to(cr, op.points[i].x, op.points[i].y);
          else
            cairo_line_to(cr, op.points[i].x, op.points[i].y);
        }
        break;
    }
    if (op.fill && op.fillAlpha > 0) {
      setColor(cr, op.fillColor, op.fillAlpha * ctx.alpha);
      // cairo_fill() would consume the path that the stroke below still needs.
      if (op.line > 0)
        cairo_fill_preserve(cr);
      else
        cairo_fill(cr);
    }
    if (op.line > 0) {
      setColor(cr, op.lineColor, op.lineAlpha * ctx.alpha);
      // cairo takes the width in the current user space, so strokes grow and shrink with the
      // node's scale.
      cairo_set_line_width(cr, op.line);
      cairo_stroke(cr);
    }
    // An op with neither visible fill nor stroke leaves its path behind; it must not reach later
    // drawing.
    cairo_new_path(cr);
  }
}

}  // namespace rt
