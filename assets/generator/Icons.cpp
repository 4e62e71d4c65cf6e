/*
 * Draws line icons and a few solid player symbols onto a canvas. Each icon is described on a 24 by
 * 24 grid, and a short-lived pen maps that grid to the wanted place and size while keeping the
 * stroke width in canvas units. Within an icon, path pieces are gathered first and then stroked or
 * filled together, which empties the path for the next part. The solid symbols skip the grid and
 * compute their outlines directly from the given size.
 */
#include "Icons.h"
#include "runtime/display/RoundedRect.h"

#include <cmath>

namespace quorvia::art::icons {

namespace {

// Draws in grid units: (0, 0) to (24, 24).
class Pen {
 public:
  // Size 60 centred on (452, 558) gives a unit of 2.5 and puts the grid's origin at (422, 528).
  // The save is paired with the restore in the destructor, so other drawing on this canvas should
  // wait until the pen is gone.
  Pen(Canvas& c, double cx, double cy, double size, Color color, double stroke)
      : cr_(c.cr()), unit_(size / 24), color_(color), stroke_(stroke) {
    cairo_save(cr_);
    cairo_translate(cr_, cx - size / 2, cy - size / 2);
    cairo_scale(cr_, unit_, unit_);
  }
  // Undoes the matrix as well as the line width, caps and colour set while drawing.
  ~Pen() { cairo_restore(cr_); }

  void begin() { cairo_new_path(cr_); }
  void move(double x, double y) { cairo_move_to(cr_, x, y); }
  void to(double x, double y) { cairo_line_to(cr_, x, y); }
  void close() { cairo_close_path(cr_); }
  // Runs clockwise on screen. Cairo joins the current point to the start of the arc with a
  // straight line, which the icons use to go from an edge into a corner.
  void arc(double x, double y, double r, double a0, double a1) { cairo_arc(cr_, x, y, r, a0, a1); }
  void arcNegative(double x, double y, double r, double a0, double a1) {
    cairo_arc_negative(cr_, x, y, r, a0, a1);
  }
  void rect(double x, double y, double w, double h, double r) {
    rt::RoundedRect::addPath(cr_, x, y, w, h, r);
  }
  void circle(double x, double y, double r) {
    // Starts a separate piece, so that no line is drawn from the current point to the circle.
    cairo_new_sub_path(cr_);
    cairo_arc(cr_, x, y, r, 0, 2 * M_PI);
    cairo_close_path(cr_);
  }
  void segment(double x0, double y0, double x1, double y1) {
    move(x0, y0);
    to(x1, y1);
  }
  void stroke() {
    cairo_set_source_rgba(cr_, color_.r, color_.g, color_.b, color_.a);
    // The matrix magnifies the pen as well, so the width is divided by the unit: 4 at a unit of
    // 2.5 is set as 1.6 and comes out as 4 again.
    cairo_set_line_width(cr_, stroke_ / unit_);
    cairo_set_line_cap(cr_, CAIRO_LINE_CAP_ROUND);
    cairo_set_line_join(cr_, CAIRO_LINE_JOIN_ROUND);
    cairo_stroke(cr_);
  }
  void fill() {
    cairo_set_source_rgba(cr_, color_.r, color_.g, color_.b, color_.a);
    cairo_fill(cr_);
  }
  // Discards any path not yet painted, so outlines must be stroked before dots are added.
  void dot(double x, double y, double r) {
    begin();
    circle(x, y, r);
    fill();
  }

 private:
  cairo_t* cr_;
  double unit_;
  Color color_;
  double stroke_;
};

}  // namespace

// The pen lives until the function returns, so its mapping covers the whole switch. There is no
// default case: a new Icon value draws nothing until it gets a case here, and each case has to
// paint its own path.
void draw(Canvas& c, Icon icon, double cx, double cy, double size, Color color, double stroke) {
  Pen p(c, cx, cy, size, color, stroke);
  p.begin();
  switch (icon) {
    case Icon::Calendar:
      p.rect(3, 5, 18, 16, 2.5);
      p.segment(3, 10, 21, 10);
      p.segment(8, 3, 8, 7);
      p.segment(16, 3, 16, 7);
      p.stroke();
      p.dot(8, 14.5, 1.3);
      p.dot(12, 14.5, 1.3);
      p.dot(16, 14.5, 1.3);
      p.dot(8, 18, 1.3);
      p.dot(12, 18, 1.3);
      break;
    case Icon::Review:  // an open book with a bookmark
      p.move(12, 6.5);
      p.to(12, 20);
      p.move(12, 6.5);
      p.to(9, 5);
      p.to(3, 5);
      p.to(3, 18.5);
      p.to(9, 18.5);
      p.to(12, 20);
      p.to(15, 18.5);
      p.to(21, 18.5);
      p.to(21, 5);
      p.to(15, 5);
      p.to(12, 6.5);
      // The bookmark hangs from the page's top edge at y 5, and the point at (17.25, 9.5) cuts the
      // notch into its lower end.
      p.move(15.5, 5);
      p.to(15.5, 11);
      p.to(17.25, 9.5);
      p.to(19, 11);
      p.to(19, 5);
      p.stroke();
      break;
    case Icon::Download:
      p.segment(12, 3.5, 12, 14.5);
      p.move(7.5, 10);
      p.to(12, 14.5);
      p.to(16.5, 10);
      p.move(4, 15);
      p.to(4, 19);
      // The tray's rounded corner, a quarter turn from (4, 19) to (6, 21). It has to run
      // anticlockwise; arc() with the same angles would take the other three quarters of the
      // circle.
      p.arcNegative(6, 19, 2, M_PI, M_PI / 2);
      p.to(18, 21);
      p.arcNegative(18, 19, 2, M_PI / 2, 0);
      p.to(20, 15);
      p.stroke();
      break;
    case Icon::More:  // four rounded tiles
      p.rect(3.5, 3.5, 7, 7, 2);
      p.rect(13.5, 3.5, 7, 7, 2);
      p.rect(3.5, 13.5, 7, 7, 2);
      p.stroke();
      // The fourth place gets a circle instead of a tile. With radius 3.6 it spans 13.4 to 20.6,
      // practically the same as the tiles' 13.5 to 20.5.
      p.begin();
      p.circle(17, 17, 3.6);
      p.stroke();
      break;
    case Icon::User:
      p.circle(12, 8, 4);
      // The shoulders: the move goes to the arc's own starting point, 12 - 7.5 = 4.5, so no extra
      // joining line appears. From pi to 2 pi the arc passes over the top.
      p.move(4.5, 20.5);
      p.arc(12, 20.5, 7.5, M_PI, 2 * M_PI);
      p.stroke();
      break;
    case Icon::Lock:
      p.rect(4.5, 10.5, 15, 10.5, 2.5);
      p.move(8, 10.5);
      p.to(8, 7.5);
      // The shackle's half circle begins at (8, 7.5), where the left leg ends, and finishes at
      // (16, 7.5), above the right one.
      p.arc(12, 7.5, 4, M_PI, 2 * M_PI);
      p.to(16, 10.5);
      p.stroke();
      p.dot(12, 15.5, 1.5);
      break;
    case Icon::ChevronLeft:
      p.move(15, 5);
      p.to(8, 12);
      p.to(15, 19);
      p.stroke();
      break;
    case Icon::ChevronRight:
      p.move(9, 5);
      p.to(16, 12);
      p.to(9, 19);
      p.stroke();
      break;
    case Icon::Check:
      p.move(5, 12.5);
      p.to(10, 17.5);
      p.to(19, 7);
      p.stroke();
      break;
    case Icon::Exclamation:
      p.segment(12, 6, 12, 13.5);
      p.stroke();
      p.dot(12, 17.8, 1.6);
      break;
    case Icon::Logout:
      p.move(10, 4);
      p.to(6, 4);
      p.arcNegative(6, 6, 2, 3 * M_PI / 2, M_PI);
      p.to(4, 18);
      p.arcNegative(6, 18, 2, M_PI, M_PI / 2);
      p.to(10, 20);
      p.segment(10, 12, 20, 12);
      p.move(16, 8);
      p.to(20, 12);
      p.to(16, 16);
      p.stroke();
      break;
    case Icon::MusicNote:
      p.move(9, 18);
      p.to(9, 5.5);
      p.to(19, 3.5);
      p.to(19, 16);
      p.segment(9, 9.5, 19, 7.5);
      p.stroke();
      // The note heads are filled on a path of their own after the stems are stroked. Their right
      // edges, 6.5 + 2.5 and 16.5 + 2.5, fall on the stems at x 9 and 19.
      p.begin();
      p.circle(6.5, 18, 2.5);
      p.circle(16.5, 16, 2.5);
      p.fill();
      break;
    case Icon::Speaker:
      p.move(3, 9.5);
      p.to(7, 9.5);
      p.to(12, 5);
      p.to(12, 19);
      p.to(7, 14.5);
      p.to(3, 14.5);
      p.close();
      p.stroke();
      p.begin();
      p.arc(12, 12, 4.5, -M_PI / 4, M_PI / 4);
      p.stroke();
      p.begin();
      p.arc(12, 12, 8.5, -M_PI / 3.6, M_PI / 3.6);
      p.stroke();
      break;
    case Icon::Hourglass:
      p.segment(6, 3.5, 18, 3.5);
      p.segment(6, 20.5, 18, 20.5);
      p.move(7.5, 3.5);
      p.to(7.5, 7);
      p.to(12, 12);
      p.to(16.5, 7);
      p.to(16.5, 3.5);
      p.move(7.5, 20.5);
      p.to(7.5, 17);
      p.to(12, 12);
      p.to(16.5, 17);
      p.to(16.5, 20.5);
      p.stroke();
      break;
    case Icon::Pause:
      p.segment(9, 6.5, 9, 17.5);
      p.segment(15, 6.5, 15, 17.5);
      p.stroke();
      break;
    case Icon::Refresh: {
      // Three quarters and more of a circle, ending in an arrowhead that points
      // the way round.
      const double end = 4 * M_PI / 3;
      // Goes clockwise from -60 degrees towards 240 and stops 0.25 radians short, so that the
      // round line end doesn't show beyond the arrowhead.
      p.arc(12, 12, 7.5, -M_PI / 3, end - 0.25);
      p.stroke();
      // The point where the full turn would end, about (8.25, 5.5). The arrowhead is built around
      // it from the two unit directions below.
      const double px = 12 + 7.5 * std::cos(end), py = 12 + 7.5 * std::sin(end);
      const double tx = -std::sin(end), ty = std::cos(end);  // along the turn
      const double nx = std::cos(end), ny = std::sin(end);   // outwards
      p.begin();
      // The tip lies 3.6 ahead along the turn, near (11.4, 3.7). The other two corners are 1.6
      // behind and 3.4 to either side.
      p.move(px + 3.6 * tx, py + 3.6 * ty);
      p.to(px - 1.6 * tx + 3.4 * nx, py - 1.6 * ty + 3.4 * ny);
      p.to(px - 1.6 * tx - 3.4 * nx, py - 1.6 * ty - 3.4 * ny);
      p.close();
      p.fill();
      break;
    }
    case Icon::Alarm:
      p.circle(12, 13, 7.5);
      p.move(12, 9);
      p.to(12, 13);
      p.to(14.8, 15);
      p.move(3.5, 6.5);
      p.to(6.5, 3.5);
      p.move(20.5, 6.5);
      p.to(17.5, 3.5);
      p.move(7, 19.5);
      p.to(5.5, 21);
      p.move(17, 19.5);
      p.to(18.5, 21);
      p.stroke();
      break;
    case Icon::Signal:
      p.segment(5, 19, 5, 16);
      p.segment(10, 19, 10, 12.5);
      p.segment(15, 19, 15, 9);
      p.segment(20, 19, 20, 5);
      p.stroke();
      break;
    case Icon::Wifi:
      // Three quarter circles share the centre (12, 19), where the dot is put at the end. Radii of
      // 15, 10 and 5 place their tops at y 4, 9 and 14.
      p.arc(12, 19, 15, -M_PI * 0.75, -M_PI * 0.25);
      p.stroke();
      p.begin();
      p.arc(12, 19, 10, -M_PI * 0.75, -M_PI * 0.25);
      p.stroke();
      p.begin();
      p.arc(12, 19, 5, -M_PI * 0.75, -M_PI * 0.25);
      p.stroke();
      p.dot(12, 19, 1.6);
      break;
    case Icon::Trash:
      p.segment(3.5, 6.5, 20.5, 6.5);
      p.move(9, 6.5);
      p.to(9, 4);
      p.to(15, 4);
      p.to(15, 6.5);
      p.move(5.5, 6.5);
      p.to(6.7, 19);
      // Rounds the bin's lower left corner, starting at 8.7 - 2 = 6.7, exactly where the slanted
      // side arrives. The right side mirrors it about x 12: 17.3 for 6.7 and 18.5 for 5.5.
      p.arcNegative(8.7, 19, 2, M_PI, M_PI / 2);
      p.to(15.3, 21);
      p.arcNegative(15.3, 19, 2, M_PI / 2, 0);
      p.to(18.5, 6.5);
      p.segment(10, 10.5, 10, 17);
      p.segment(14, 10.5, 14, 17);
      p.stroke();
      break;
    case Icon::Plus:
      p.segment(12, 5, 12, 19);
      p.segment(5, 12, 19, 12);
      p.stroke();
      break;
    case Icon::Minus:
      p.segment(5, 12, 19, 12);
      p.stroke();
      break;
    case Icon::Folder:
      p.move(3, 7);
      p.arc(5, 7, 2, M_PI, 3 * M_PI / 2);
      p.to(9, 5);
      p.to(11, 7.5);
      p.to(19, 7.5);
      p.arc(19, 9.5, 2, 3 * M_PI / 2, 2 * M_PI);
      p.to(21, 17);
      p.arc(19, 17, 2, 0, M_PI / 2);
      p.to(5, 19);
      p.arc(5, 17, 2, M_PI / 2, M_PI);
      // Draws the left edge from (3, 17) back up to the start at (3, 7). The segment after it is a
      // separate piece.
      p.close();
      p.segment(3, 11, 21, 11);
      p.stroke();
      break;
    case Icon::Book:
      p.move(5, 19);
      p.to(5, 5.5);
      p.arc(7.5, 5.5, 2.5, M_PI, 3 * M_PI / 2);
      p.to(19, 3);
      p.to(19, 17);
      p.to(7.5, 17);
      // Bulges to the left from (7.5, 17) to (7.5, 21.5), forming the rounded end of the page
      // block below the cover.
      p.arcNegative(7.5, 19.25, 2.25, 3 * M_PI / 2, M_PI / 2);
      p.to(19, 21.5);
      p.segment(9, 8, 15, 8);
      p.stroke();
      break;
    case Icon::Clock:
      p.circle(12, 12, 8.5);
      p.move(12, 7.5);
      p.to(12, 12);
      p.to(15, 14);
      p.stroke();
      break;
  }
}

void playTriangle(Canvas& c, double cx, double cy, double size, Color color) {
  // Optically centred: the triangle's centroid sits on the centre.
  const double h = size, w = size * 0.9;
  // A triangle's centroid is a third of its width from the base. At size 30 the width is 27, so
  // the base sits 9 left of the centre and the tip 18 right of it.
  const double x0 = cx - w / 3;
  cairo_t* cr = c.cr();
  cairo_new_path(cr);
  const double r = size * 0.08;
  cairo_move_to(cr, x0, cy - h / 2 + r);
  cairo_line_to(cr, x0 + w - r, cy - r * 0.4);
  // Rounds the tip: the sides stop short of it, and both control points lie on the sharp corner
  // the curve replaces.
  cairo_curve_to(cr, x0 + w, cy, x0 + w, cy, x0 + w - r, cy + r * 0.4);
  cairo_line_to(cr, x0, cy + h / 2 - r);
  cairo_curve_to(cr, x0, cy + h / 2, x0, cy + h / 2, x0, cy + h / 2 - r);
  cairo_close_path(cr);
  c.fill(color);
}

void pauseBars(Canvas& c, double cx, double cy, double size, Color color) {
  // Two bars and the gap take 0.78 of the size across. At size 50 the bars are 14 wide and 11
  // apart, reaching 19.5 to each side of the centre.
  const double w = size * 0.28, gap = size * 0.22;
  c.roundRect(cx - gap / 2 - w, cy - size / 2, w, size, w * 0.3);
  c.fill(color);
  c.roundRect(cx + gap / 2, cy - size / 2, w, size, w * 0.3);
  c.fill(color);
}

void stopSquare(Canvas& c, double cx, double cy, double size, Color color) {
  // The corner radius grows with the size, so the shape looks alike at any scale: 9 at size 50.
  c.roundRect(cx - size / 2, cy - size / 2, size, size, size * 0.18);
  c.fill(color);
}

}  // namespace quorvia::art::icons
