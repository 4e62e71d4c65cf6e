/*
 * Draws shapes, gradients and text on a cairo surface through one context that lives as long as
 * the canvas. Path functions replace the context's current path and painting functions normally
 * consume it, so a shape is built first and painted next, and must be rebuilt or kept to be
 * painted twice. Text goes through a Pango layout made afresh for each call, and ink that leaves
 * the canvas is noted in a list instead of stopping the drawing. Coordinates are in units, which
 * the context's matrix turns into pixels.
 */
#include "Canvas.h"
#include "runtime/display/RoundedRect.h"

#include <pango/pangocairo.h>

#include <algorithm>
#include <cmath>

namespace quorvia::art {

namespace {

constexpr const char* kFamily = "Noto Sans CJK SC";

void setSource(cairo_t* cr, Color c) { cairo_set_source_rgba(cr, c.r, c.g, c.b, c.a); }

// Shared by drawing and measuring, so both see the same font settings. The caller owns the
// returned layout and must release it with g_object_unref().
PangoLayout* makeLayout(cairo_t* cr, std::string_view s, double px, Weight weight,
                        double letterSpacing) {
  PangoLayout* layout = pango_cairo_create_layout(cr);
  cairo_font_options_t* options = cairo_font_options_create();
  // Grey antialiasing avoids the colour fringes of subpixel rendering, which suit only a known
  // opaque background. With hinting off, glyph shapes and advances scale evenly, so a line keeps
  // its proportions at every scale.
  cairo_font_options_set_antialias(options, CAIRO_ANTIALIAS_GRAY);
  cairo_font_options_set_hint_style(options, CAIRO_HINT_STYLE_NONE);
  cairo_font_options_set_hint_metrics(options, CAIRO_HINT_METRICS_OFF);
  pango_cairo_context_set_font_options(pango_layout_get_context(layout), options);
  cairo_font_options_destroy(options);
  // A layout doesn't notice changes made to its context, so it must be told to drop what it worked
  // out with the old font options.
  pango_layout_context_changed(layout);

  PangoFontDescription* font = pango_font_description_new();
  pango_font_description_set_family(font, kFamily);
  pango_font_description_set_weight(
      font, weight == Weight::Bold ? PANGO_WEIGHT_BOLD : PANGO_WEIGHT_NORMAL);
  // An absolute size is taken in pixels and not in points, so the result doesn't depend on a
  // resolution setting. Pango counts in 1/1024ths: 20 px becomes 20480.
  pango_font_description_set_absolute_size(font, px * PANGO_SCALE);
  pango_layout_set_font_description(layout, font);
  pango_font_description_free(font);
  if (letterSpacing != 0) {
    PangoAttrList* attrs = pango_attr_list_new();
    pango_attr_list_insert(
        attrs, pango_attr_letter_spacing_new(static_cast<int>(letterSpacing * PANGO_SCALE)));
    // The layout takes its own reference to the list, so ours is released straight after. The
    // attribute has no range set and thus covers the whole text.
    pango_layout_set_attributes(layout, attrs);
    pango_attr_list_unref(attrs);
  }
  // The length is passed because a string_view need not end in a zero byte.
  pango_layout_set_text(layout, s.data(), static_cast<int>(s.size()));
  return layout;
}

}  // namespace

Canvas::Canvas(int width, int height, int scale)
    : width_(width),
      height_(height),
      scale_(scale),
      surface_(cairo_image_surface_create(CAIRO_FORMAT_ARGB32, width * scale, height * scale)),
      cr_(cairo_create(surface_)) {
  // Callers keep working in units: a 640-wide canvas at scale 2 has 1280 pixels across, and x 320
  // is still its middle.
  if (scale != 1) cairo_scale(cr_, scale, scale);
  cairo_set_antialias(cr_, CAIRO_ANTIALIAS_GOOD);
  cairo_set_line_cap(cr_, CAIRO_LINE_CAP_ROUND);
  cairo_set_line_join(cr_, CAIRO_LINE_JOIN_ROUND);
}

Canvas::Canvas(cairo_surface_t* surface, int width, int height)
    : width_(width), height_(height), surface_(surface), cr_(cairo_create(surface_)) {
  cairo_set_antialias(cr_, CAIRO_ANTIALIAS_GOOD);
  cairo_set_line_cap(cr_, CAIRO_LINE_CAP_ROUND);
  cairo_set_line_join(cr_, CAIRO_LINE_JOIN_ROUND);
}

// Also releases a surface handed in through the second constructor, so the caller must not destroy
// it as well.
Canvas::~Canvas() {
  cairo_destroy(cr_);
  cairo_surface_destroy(surface_);
}

void Canvas::roundRect(double x, double y, double w, double h, double r) {
  roundRect(x, y, w, h, r, r, r, r);
}

void Canvas::roundRect(double x, double y, double w, double h, double tl, double tr, double br,
                       double bl) {
  // addPath() is given the context to add to, so the old path is dropped first. Corners go
  // clockwise from the top left.
  cairo_new_path(cr_);
  rt::RoundedRect::addPath(cr_, x, y, w, h, tl, tr, br, bl);
}

void Canvas::circle(double cx, double cy, double r) {
  cairo_new_path(cr_);
  cairo_arc(cr_, cx, cy, r, 0, 2 * M_PI);
  cairo_close_path(cr_);
}

// A unit circle drawn under a stretched matrix. The matrix is restored before any painting, so a
// later stroke has an even width all round, while the path keeps its shape. Both radii must be
// non-zero, since a zero scale puts the cairo context into an error state.
void Canvas::ellipse(double cx, double cy, double rx, double ry) {
  cairo_new_path(cr_);
  cairo_save(cr_);
  cairo_translate(cr_, cx, cy);
  cairo_scale(cr_, rx, ry);
  cairo_arc(cr_, 0, 0, 1, 0, 2 * M_PI);
  cairo_restore(cr_);
  cairo_close_path(cr_);
}

void Canvas::fill(Color c, bool keepPath) {
  setSource(cr_, c);
  keepPath ? cairo_fill_preserve(cr_) : cairo_fill(cr_);
}

void Canvas::fillVertical(Color top, Color bottom, double y0, double y1, bool keepPath) {
  cairo_pattern_t* p = cairo_pattern_create_linear(0, y0, 0, y1);
  cairo_pattern_add_color_stop_rgba(p, 0, top.r, top.g, top.b, top.a);
  cairo_pattern_add_color_stop_rgba(p, 1, bottom.r, bottom.g, bottom.b, bottom.a);
  // The context holds its own reference to the pattern, which is why it can be destroyed at the
  // end. Outside y0 to y1 the end colours simply continue.
  cairo_set_source(cr_, p);
  keepPath ? cairo_fill_preserve(cr_) : cairo_fill(cr_);
  cairo_pattern_destroy(p);
}

void Canvas::fillHorizontal(const std::vector<Color>& stops, double x0, double x1) {
  cairo_pattern_t* p = cairo_pattern_create_linear(x0, 0, x1, 0);
  for (size_t i = 0; i < stops.size(); ++i) {
    const Color& c = stops[i];
    // A single stop is put at 0, as the division would otherwise be by zero.
    double at = stops.size() == 1 ? 0 : static_cast<double>(i) / (stops.size() - 1);
    cairo_pattern_add_color_stop_rgba(p, at, c.r, c.g, c.b, c.a);
  }
  cairo_set_source(cr_, p);
  cairo_fill(cr_);
  cairo_pattern_destroy(p);
}

void Canvas::stroke(Color c, double lineWidth, bool keepPath) {
  setSource(cr_, c);
  cairo_set_line_width(cr_, lineWidth);
  keepPath ? cairo_stroke_preserve(cr_) : cairo_stroke(cr_);
}

void Canvas::box(double x, double y, double w, double h, double r, Color fillColor, Color border,
                 double borderWidth) {
  roundRect(x, y, w, h, r);
  fill(fillColor);
  if (border.a > 0 && borderWidth > 0) {
    // A stroke lies half on each side of its path, so the path is moved inwards to keep the border
    // within the box. For an 80-wide box with radius 14 and border 2, it starts 1 further in, is
    // 78 wide and has radius 13. The max() guards corners smaller than half the border.
    const double half = borderWidth / 2;
    roundRect(x + half, y + half, w - borderWidth, h - borderWidth, std::max(0.0, r - half));
    stroke(border, borderWidth);
  }
}

void Canvas::shadow(double x, double y, double w, double h, double r, double spread, Color c) {
  // Rings from the outside in; each adds a little opacity, so the edge fades out.
  const int steps = std::max(1, static_cast<int>(std::ceil(spread)));
  // With a spread of 16 there are 16 rings, growing by 16 down to 1, while t rises from 1/16 to 1.
  // At a colour opacity of 0.12 the innermost ring adds 0.015. Every ring is a filled shape, so
  // the opacity also builds up under the box itself.
  for (int i = steps; i >= 1; --i) {
    double grow = spread * i / steps;
    double t = 1.0 - static_cast<double>(i - 1) / steps;
    roundRect(x - grow, y - grow, w + 2 * grow, h + 2 * grow, r + grow);
    fill(c.alpha(c.a * t * t / steps * 2));
  }
}

void Canvas::clear(Color c) {
  cairo_save(cr_);
  // SOURCE replaces the pixels along with their opacity; with the default operator a translucent
  // colour would only be laid over the old content. The restore brings the former operator back.
  cairo_set_operator(cr_, CAIRO_OPERATOR_SOURCE);
  setSource(cr_, c);
  cairo_paint(cr_);
  cairo_restore(cr_);
}

void Canvas::verticalGradient(Color top, Color bottom) {
  cairo_new_path(cr_);
  cairo_rectangle(cr_, 0, 0, width_, height_);
  fillVertical(top, bottom, 0, height_);
}

void Canvas::line(double x0, double y0, double x1, double y1, Color c, double lineWidth) {
  cairo_new_path(cr_);
  cairo_move_to(cr_, x0, y0);
  cairo_line_to(cr_, x1, y1);
  stroke(c, lineWidth);
}

void Canvas::polyline(std::initializer_list<std::pair<double, double>> pts, Color c,
                      double lineWidth, bool close) {
  cairo_new_path(cr_);
  bool first = true;
  for (auto [x, y] : pts) {
    first ? cairo_move_to(cr_, x, y) : cairo_line_to(cr_, x, y);
    first = false;
  }
  if (close) cairo_close_path(cr_);
  stroke(c, lineWidth);
}

// Angles are in radians from the right-hand side and grow clockwise on screen because y points
// down, so -pi/2 is the top. If a1 is less than a0, cairo adds full turns until it isn't.
void Canvas::arc(double cx, double cy, double r, double a0, double a1, Color c, double lineWidth) {
  cairo_new_path(cr_);
  cairo_arc(cr_, cx, cy, r, a0, a1);
  stroke(c, lineWidth);
}

double Canvas::text(std::string_view s, double px, Weight weight, Color c, double cx, double cy,
                    double letterSpacing) {
  return drawText(s, px, weight, c, cx, cy, true, letterSpacing);
}

double Canvas::textLeft(std::string_view s, double px, Weight weight, Color c, double x, double cy,
                        double letterSpacing) {
  return drawText(s, px, weight, c, x, cy, false, letterSpacing);
}

// Needs no canvas: a throwaway 1x1 surface supplies the context Pango asks for. The result is the
// full logical width, with trailing letter spacing included.
double Canvas::measure(std::string_view s, double px, Weight weight, double letterSpacing) {
  cairo_surface_t* surface = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, 1, 1);
  cairo_t* cr = cairo_create(surface);
  PangoLayout* layout = makeLayout(cr, s, px, weight, letterSpacing);
  PangoRectangle logical;
  pango_layout_get_extents(layout, nullptr, &logical);
  g_object_unref(layout);
  cairo_destroy(cr);
  cairo_surface_destroy(surface);
  return static_cast<double>(logical.width) / PANGO_SCALE;
}

double Canvas::drawText(std::string_view s, double px, Weight weight, Color c, double x, double cy,
                        bool centred, double letterSpacing) {
  PangoLayout* layout = makeLayout(cr_, s, px, weight, letterSpacing);
  PangoRectangle ink, logical;
  pango_layout_get_extents(layout, &ink, &logical);
  const double lw = static_cast<double>(logical.width) / PANGO_SCALE;
  const double lh = static_cast<double>(logical.height) / PANGO_SCALE;
  // Trailing letter spacing is not part of the visible line.
  const double visible = lw - letterSpacing;
  // With a logical width of 104 and spacing 4, 100 is visible, so a line centred on 320 starts at
  // 270.
  const double ox = centred ? x - visible / 2 : x;
  const double oy = cy - lh / 2;
  const double inkX0 = ox + static_cast<double>(ink.x) / PANGO_SCALE;
  const double inkY0 = oy + static_cast<double>(ink.y) / PANGO_SCALE;
  const double inkX1 = inkX0 + static_cast<double>(ink.width) / PANGO_SCALE;
  const double inkY1 = inkY0 + static_cast<double>(ink.height) / PANGO_SCALE;
  // Half a unit of overhang is tolerated on each side. A line that fails is still drawn and only
  // recorded in problems_. The test compares plain coordinates with the canvas size, so it takes
  // no account of a translation or rotation set by the caller.
  if (inkX0 < -0.5 || inkY0 < -0.5 || inkX1 > width_ + 0.5 || inkY1 > height_ + 0.5) {
    problems_.push_back("text \"" + std::string(s) + "\" does not fit");
  }
  cairo_new_path(cr_);
  cairo_move_to(cr_, ox, oy);
  setSource(cr_, c);
  pango_cairo_show_layout(cr_, layout);
  g_object_unref(layout);
  return visible;
}

uint32_t Canvas::pixel(int x, int y) const {
  // Cairo may still hold pending drawing, so it is flushed before the memory is read directly.
  cairo_surface_flush(surface_);
  if (x < 0 || y < 0 || x >= width_ || y >= height_) return 0;
  const unsigned char* data = cairo_image_surface_get_data(surface_);
  const int stride = cairo_image_surface_get_stride(surface_);
  // Reads the top left pixel of the unit's block: at scale 2, unit (3, 5) is column 6 of row 10.
  uint32_t p = *reinterpret_cast<const uint32_t*>(data + y * scale_ * stride + x * scale_ * 4);
  uint32_t a = p >> 24;
  if (a == 0) return 0;
  // Cairo stores colours multiplied by their opacity; this undoes it, rounding to nearest. At
  // alpha 128 a stored 64 gives (16320 + 64) / 128 = 128. Alpha 0 has returned by then, so the
  // division is defined.
  auto un = [a](uint32_t v) { return std::min<uint32_t>(255, (v * 255 + a / 2) / a); };
  return (a << 24) | (un((p >> 16) & 0xff) << 16) | (un((p >> 8) & 0xff) << 8) | un(p & 0xff);
}

}  // namespace quorvia::art
