#pragma once

#include <cairo.h>

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace quorvia::art {

// A colour with its opacity, from 0xRRGGBB.
struct Color {
  double r = 0, g = 0, b = 0, a = 1;
  constexpr Color() = default;
  constexpr explicit Color(uint32_t rgb, double alpha = 1)
      : r(((rgb >> 16) & 0xff) / 255.0),
        g(((rgb >> 8) & 0xff) / 255.0),
        b((rgb & 0xff) / 255.0),
        a(alpha) {}
  constexpr Color alpha(double alpha) const {
    Color c = *this;
    c.a = alpha;
    return c;
  }
  // Blends towards another colour: 0 keeps this one, 1 gives the other.
  constexpr Color mix(Color o, double t) const {
    Color c;
    c.r = r + (o.r - r) * t;
    c.g = g + (o.g - g) * t;
    c.b = b + (o.b - b) * t;
    c.a = a + (o.a - a) * t;
    return c;
  }
};

enum class Weight { Regular, Bold };

// A picture being drawn: a cairo image surface with the few shapes the
// artwork is made of (rounded boxes, soft shadows, line icons, CJK text).
class Canvas {
 public:
  // A picture of width x height units, `scale` pixels to the unit (the same
  // vectors drawn for denser screens).
  Canvas(int width, int height, int scale = 1);
  // Draws on a surface of another kind (an SVG file), which it then owns.
  Canvas(cairo_surface_t* surface, int width, int height);
  ~Canvas();
  Canvas(const Canvas&) = delete;
  Canvas& operator=(const Canvas&) = delete;

  int width() const { return width_; }
  int height() const { return height_; }
  int scale() const { return scale_; }
  cairo_t* cr() const { return cr_; }
  cairo_surface_t* surface() const { return surface_; }

  // Paths (replace the current path).
  void roundRect(double x, double y, double w, double h, double r);
  void roundRect(double x, double y, double w, double h, double tl, double tr, double br,
                 double bl);
  void circle(double cx, double cy, double r);
  void ellipse(double cx, double cy, double rx, double ry);

  // Painting the current path.
  void fill(Color c, bool keepPath = false);
  void fillVertical(Color top, Color bottom, double y0, double y1, bool keepPath = false);
  void fillHorizontal(const std::vector<Color>& stops, double x0, double x1);
  void stroke(Color c, double lineWidth, bool keepPath = false);
  // A rounded box with a one-pixel border drawn inside its edge.
  void box(double x, double y, double w, double h, double r, Color fill, Color border,
           double borderWidth = 1);
  // A soft shadow under a rounded box, built from stacked translucent rings.
  void shadow(double x, double y, double w, double h, double r, double spread, Color c);
  // Whole canvas.
  void clear(Color c);
  void verticalGradient(Color top, Color bottom);

  // Line drawing for icons: round caps and joins.
  void line(double x0, double y0, double x1, double y1, Color c, double lineWidth);
  void polyline(std::initializer_list<std::pair<double, double>> pts, Color c, double lineWidth,
                bool close = false);
  void arc(double cx, double cy, double r, double a0, double a1, Color c, double lineWidth);

  // Text in the CJK face, centred on (cx, cy) by its line box. `px` is the
  // font size in pixels. Returns the text's width. The ink must stay inside the
  // canvas, or the picture is reported as broken.
  double text(std::string_view s, double px, Weight weight, Color c, double cx, double cy,
              double letterSpacing = 0);
  // Left-aligned at x, centred vertically on cy.
  double textLeft(std::string_view s, double px, Weight weight, Color c, double x, double cy,
                  double letterSpacing = 0);
  static double measure(std::string_view s, double px, Weight weight, double letterSpacing = 0);

  // Problems found while drawing (text that does not fit).
  const std::vector<std::string>& problems() const { return problems_; }

  // Straight ARGB of one pixel (for checks), at unit coordinates.
  uint32_t pixel(int x, int y) const;

 private:
  double drawText(std::string_view s, double px, Weight weight, Color c, double x, double cy,
                  bool centred, double letterSpacing);

  int width_, height_;
  int scale_;
  cairo_surface_t* surface_;
  cairo_t* cr_;
  std::vector<std::string> problems_;
};

}  // namespace quorvia::art
