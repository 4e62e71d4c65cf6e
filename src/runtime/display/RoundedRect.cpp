/*
 * Builds the outline from four corner pieces, clockwise from the top right; the sides are the
 * straight lines with which cairo joins each piece to the one before.
 */
#include "runtime/display/RoundedRect.h"

#include <cairo.h>

#include <algorithm>
#include <cmath>

namespace rt {

void RoundedRect::addPath(cairo_t* cr, double x, double y, double w, double h, double radius) {
  addPath(cr, x, y, w, h, radius, radius, radius, radius);
}

void RoundedRect::addPath(cairo_t* cr, double x, double y, double w, double h, double tl, double tr,
                          double br, double bl) {
  // Never negative, since std::clamp below needs an upper bound of at least 0.
  const double limit = std::max(0.0, std::min(w, h) / 2);
  // A quarter circle from `from` (radians) around the corner's centre, or the
  // corner point itself.
  auto corner = [cr, limit](double cornerX, double cornerY, double r, double dx, double dy,
                            double from) {
    r = std::clamp(r, 0.0, limit);
    if (r > 0) {
      cairo_arc(cr, cornerX + dx * r, cornerY + dy * r, r, from, from + M_PI / 2);
    } else {
      cairo_line_to(cr, cornerX, cornerY);
    }
  };
  // Without a new sub-path the first arc would be joined by a line to wherever the path last
  // ended.
  cairo_new_sub_path(cr);
  corner(x + w, y, tr, -1, 1, -M_PI / 2);
  corner(x + w, y + h, br, -1, -1, 0);
  corner(x, y + h, bl, 1, -1, M_PI / 2);
  corner(x, y, tl, 1, 1, M_PI);
  cairo_close_path(cr);
}

}  // namespace rt
