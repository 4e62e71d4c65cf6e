/*
 * Paints the artwork's buttons, labels, icons and emblem straight onto a canvas. A button takes
 * two steps: a face function fills the whole canvas, then a label or icon function centres its
 * content on it, both given the same pressed flag so face and text agree. Title pictures and state
 * icons instead come back as Picture records holding a lambda that paints when it is called.
 */
#include "Kit.h"

#include <algorithm>

namespace quorvia::art::kit {

using namespace palette;

void solidButton(Canvas& c, Color face, bool pressed, double radius) {
  const double w = c.width(), h = c.height();
  if (pressed) {
    Color deep = face.mix(black, 0.14);
    c.roundRect(0, 0, w, h, radius);
    c.fill(deep);
    // Inner shadow along the top: the face reads as pushed in.
    cairo_save(c.cr());
    // The shadow band is a plain rectangle, so it is clipped to the button's outline to keep it
    // out of the rounded corners. The restore below lifts the clip again for later drawing.
    c.roundRect(0, 0, w, h, radius);
    cairo_clip(c.cr());
    cairo_new_path(c.cr());
    cairo_rectangle(c.cr(), 0, 0, w, 8);
    c.fillVertical(black.alpha(0.16), black.alpha(0), 0, 8);
    cairo_restore(c.cr());
  } else {
    // A slightly darker lip at the bottom gives the face some lift.
    c.roundRect(0, 0, w, h, radius);
    // The dark shape has the full height and the face over it ends 3 pixels short, so only the
    // bottom 3 pixels show as the lip.
    c.fill(face.mix(black, 0.12));
    c.roundRect(0, 0, w, h - 3, radius);
    c.fillVertical(face.mix(white, 0.08), face, 0, h - 3);
  }
}

void outlineButton(Canvas& c, Color border, Color face, Color pressedFace, bool pressed,
                   double radius) {
  c.box(0, 0, c.width(), c.height(), radius, pressed ? pressedFace : face, border, 2);
}

void glassButton(Canvas& c, bool pressed, double radius) {
  c.box(0, 0, c.width(), c.height(), radius, white.alpha(pressed ? 0.30 : 0.14),
        white.alpha(pressed ? 0.55 : 0.38), 1.5);
}

void label(Canvas& c, std::string_view text, double px, Color color, bool pressed, Weight weight) {
  c.text(text, px, weight, color, c.width() / 2.0, c.height() / 2.0 + (pressed ? 1 : 0));
}

void iconLabel(Canvas& c, icons::Icon icon, std::string_view text, double px, Color color,
               bool pressed, double iconSize, double stroke, double gap) {
  // Measured at the size and weight it is drawn with, or the pair would sit off centre. On a
  // 240-pixel canvas, a 36-pixel icon, a gap of 8 and 96 pixels of text total 140: x0 is 50, the
  // icon centres on 68 and the text starts at 94.
  const double tw = Canvas::measure(text, px, Weight::Bold);
  const double total = iconSize + gap + tw;
  const double x0 = (c.width() - total) / 2;
  const double cy = c.height() / 2.0 + (pressed ? 1 : 0);
  icons::draw(c, icon, x0 + iconSize / 2, cy, iconSize, color, stroke);
  c.textLeft(text, px, Weight::Bold, color, x0 + iconSize + gap, cy);
}

void title(Canvas& c, std::string_view text) {
  c.text(text, 36, Weight::Bold, white, c.width() / 2.0, c.height() / 2.0, 2);
}

void emptyState(Canvas& c, icons::Icon icon, std::string_view text) {
  const double cx = c.width() / 2.0;
  // The disc reaches down to 176, so the canvas needs about 220 pixels of height to keep the text
  // clear of it.
  c.circle(cx, 92, 84);
  c.fill(primaryTint);
  c.circle(cx, 92, 62);
  c.fill(paper.alpha(0.7));
  icons::draw(c, icon, cx, 92, 72, primary.mix(muted, 0.35), 4);
  c.text(text, 28, Weight::Regular, muted, cx, c.height() - 30);
}

void roundIcon(Canvas& c, icons::Icon icon, Color face, Color ring, Color ink, double iconSize,
               double stroke, bool pressed) {
  const double cx = c.width() / 2.0, cy = c.height() / 2.0;
  const double r = std::min(cx, cy) - 1;
  c.circle(cx, cy, r);
  c.fill(face);
  // A fully transparent ring means no ring. Its 2-pixel stroke runs at r - 1, so its outer edge
  // meets the disc's edge.
  if (ring.a > 0) {
    c.circle(cx, cy, r - 1);
    c.stroke(ring, 2);
  }
  icons::draw(c, icon, cx, cy + (pressed ? 1 : 0), iconSize, ink, stroke);
}

}  // namespace quorvia::art::kit

namespace quorvia::art::kit {

// At size 100 the tile spans 6 to 94 across and 4 to 92 down, leaving more room below for the
// shadow.
void appIcon(Canvas& c, double size) { emblem(c, size / 2, size * 0.48, size * 0.88); }

void emblem(Canvas& c, double cx, double cy, double size) {
  using namespace palette;
  const double x = cx - size / 2, y = cy - size / 2, u = size / 100;
  c.shadow(x, y + 3 * u, size, size, 26 * u, 6 * u, primaryDark.alpha(0.18));
  c.roundRect(x, y, size, size, 26 * u);
  c.fillVertical(primaryLight, primary, y, y + size);
  cairo_t* cr = c.cr();
  cairo_save(cr);
  // The peaks run to the tile's bottom edge and past its left side, so the clip trims them to the
  // rounded corners.
  c.roundRect(x, y, size, size, 26 * u);
  cairo_clip(cr);
  // Sun.
  c.circle(x + 68 * u, y + 32 * u, 11 * u);
  c.fill(accent.mix(white, 0.15));
  // Peaks: the far one lighter.
  cairo_new_path(cr);
  cairo_move_to(cr, x + 30 * u, y + 100 * u);
  cairo_line_to(cr, x + 62 * u, y + 46 * u);
  cairo_line_to(cr, x + 100 * u, y + 100 * u);
  cairo_close_path(cr);
  c.fill(white.alpha(0.45));
  cairo_new_path(cr);
  cairo_move_to(cr, x - 5 * u, y + 100 * u);
  cairo_line_to(cr, x + 36 * u, y + 38 * u);
  cairo_line_to(cr, x + 78 * u, y + 100 * u);
  cairo_close_path(cr);
  c.fill(white.alpha(0.92));
  cairo_restore(cr);
  // Mist: two soft waves across the peaks.
  for (int i = 0; i < 2; ++i) {
    const double wy = y + (70 + i * 12) * u;
    cairo_new_path(cr);
    cairo_move_to(cr, x + (14 + i * 10) * u, wy);
    cairo_curve_to(cr, x + (30 + i * 10) * u, wy - 7 * u, x + (44 + i * 10) * u, wy + 7 * u,
                   x + (60 + i * 10) * u, wy);
    cairo_curve_to(cr, x + (70 + i * 10) * u, wy - 5 * u, x + (78 + i * 8) * u, wy - 2 * u,
                   x + (86 + i * 4) * u, wy);
    c.stroke(primary.alpha(0.55), 4.5 * u);
  }
}

Picture titlePicture(std::string_view entry, int width, std::string_view text) {
  // The lambda copies the view, not its characters, so the text must outlive the picture.
  return on(palette::primary, {entry, width, 56, [=](Canvas& c) { title(c, text); }});
}

Picture stateIcon(std::string_view entry, icons::Icon icon, Color color, Color face) {
  return {entry, 56, 56, [=](Canvas& c) {
            c.circle(28, 28, 26);
            c.fill(face);
            c.circle(28, 28, 25);
            c.stroke(color, 2.5);
            icons::draw(c, icon, 28, 28, 30, color, 3);
          }};
}

}  // namespace quorvia::art::kit
