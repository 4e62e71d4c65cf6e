#pragma once

typedef struct _cairo cairo_t;

namespace rt {

// The outline of a rounded rectangle, added to a cairo path as a closed
// sub-path: the one drawing of it for the renderer, the artwork generator and
// the reference service's pictures. Radii larger than half the shorter side
// are cut to it; a radius of 0 leaves a square corner.
struct RoundedRect {
  static void addPath(cairo_t* cr, double x, double y, double w, double h, double radius);
  // Corners in the order top-left, top-right, bottom-right, bottom-left.
  static void addPath(cairo_t* cr, double x, double y, double w, double h, double topLeft,
                      double topRight, double bottomRight, double bottomLeft);
};

}  // namespace rt
