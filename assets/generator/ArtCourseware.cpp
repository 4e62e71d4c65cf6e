// Courseware manager, edit mode, page viewer and audio player.
#include "Artwork.h"
#include "Kit.h"

#include <cmath>

namespace quorvia::art {

using namespace palette;
using icons::Icon;

namespace {

// The painter copies the string_view, not the characters behind it, so text must outlive the
// Picture. The callers here pass string literals, which do.
Picture barButton(std::string_view entry, std::string_view text, bool pressed) {
  return on(primary, {entry, 112, 56, [=](Canvas& c) {
                        kit::glassButton(c, pressed, 28);
                        kit::label(c, text, 26, white, pressed);
                      }});
}

// Network notice: a tab that hangs from the top edge of the screen.
// It drops over the middle of the title bar, so it is tall enough to cover
// the title while it shows.
Picture networkTip(std::string_view entry, Icon icon, std::string_view text, Color color) {
  return on(primary, {entry, 400, 80, [=](Canvas& c) {
                        c.shadow(4, 0, 392, 74, 18, 4, slate.alpha(0.22));
                        // The last four numbers are corner radii, starting at the top left and
                        // going clockwise. The top corners stay square so the tab looks attached
                        // to the screen edge.
                        c.roundRect(4, 0, 392, 74, 0, 0, 18, 18);
                        c.fill(color);
                        const double iw = 30, gap = 12;
                        // Icon, gap and text are centred as one group, so the text is measured
                        // first, with the same size and weight it is drawn in below. If it
                        // measures 208, total is 250 and x0 is 75, which puts the icon's centre at
                        // 90 and the start of the text at 117. Nothing wraps or shrinks, so a text
                        // wider than 350 would run past the 392-wide tab.
                        const double total = iw + gap + Canvas::measure(text, 26, Weight::Bold);
                        const double x0 = (400 - total) / 2;
                        icons::draw(c, icon, x0 + iw / 2, 37, iw, white, 3);
                        c.textLeft(text, 26, Weight::Bold, white, x0 + iw + gap, 37);
                      }});
}

Picture selectionMark(std::string_view entry, bool selected) {
  return {entry, 44, 44, [=](Canvas& c) {
            if (selected) {
              c.circle(22, 22, 19);
              c.fill(primary);
              icons::draw(c, Icon::Check, 22, 22.5, 26, white, 3.5);
            } else {
              // A radius of 18 with a 2-wide stroke reaches out to 19, the radius of the solid
              // disc above, so the mark keeps its size when the selection changes.
              c.circle(22, 22, 18);
              c.fill(paper);
              c.circle(22, 22, 18);
              c.stroke(faint, 2);
            }
          }};
}

// Both faces fill the same 600 by 81 area, so one can replace the other without moving anything.
// The raised face shows a lip along the bottom; the pressed one drops the lip and gets shading
// under its top edge instead.
Picture deleteFace(std::string_view entry, bool pressed) {
  return {entry, 600, 81, [=](Canvas& c) {
            if (pressed) {
              c.box(0, 0, 600, 81, 12, Color(0xE6EBF1), Color(0xCBD4DE), 1);
              // The shading band is a plain rectangle, so it is clipped to the button's outline to
              // stay out of the rounded corners. Without the restore, the clip would stay in force
              // for later drawing on this context.
              cairo_save(c.cr());
              c.roundRect(0, 0, 600, 81, 12);
              cairo_clip(c.cr());
              cairo_rectangle(c.cr(), 0, 0, 600, 8);
              c.fillVertical(black.alpha(0.10), black.alpha(0), 0, 8);
              cairo_restore(c.cr());
            } else {
              c.roundRect(0, 0, 600, 81, 12);
              c.fill(Color(0xCBD4DE));
              // The paper face is 3 shorter than the grey shape under it, and that difference is
              // the visible lip. The grey has to be painted first.
              c.roundRect(0, 0, 600, 78, 12);
              c.fill(paper);
            }
          }};
}

// Round control on a dark bar: white ring and sign; pressed fills the disc,
// invalid fades everything.
enum class Look { Normal, Pressed, Invalid };

Picture zoomButton(std::string_view entry, Icon sign, Look look) {
  return on(slate, {entry, 64, 64, [=](Canvas& c) {
                      // This factor dims the ring and the sign: for Invalid the ring's alpha is
                      // 0.85 * 0.32 = 0.272. The disc's fill depends on Pressed alone, so Normal
                      // and Invalid share the faint 0.08.
                      const double a = look == Look::Invalid ? 0.32 : 1.0;
                      c.circle(32, 32, 29);
                      c.fill(white.alpha(look == Look::Pressed ? 0.30 : 0.08));
                      c.circle(32, 32, 29);
                      c.stroke(white.alpha(0.85 * a), 2.5);
                      icons::draw(c, sign, 32, 32 + (look == Look::Pressed ? 1 : 0), 32,
                                  white.alpha(a), 3.5);
                    }});
}

Picture backButton(std::string_view entry, bool pressed) {
  return on(slate, {entry, 110, 60, [=](Canvas& c) {
                      kit::glassButton(c, pressed, 30);
                      kit::iconLabel(c, Icon::ChevronLeft, "返回", 26, white, pressed, 26, 3.5, 2);
                    }});
}

// Player buttons: a big blue disc for play and pause, a light one for stop.
void playerDisc(Canvas& c, bool pressed) {
  // The geometry comes from the canvas, but the radius from its width alone, so the canvas should
  // be square. At 140 wide the disc has radius 66 and its halo 69, one short of the edge.
  const double cx = c.width() / 2.0, cy = c.height() / 2.0, r = cx - 4;
  c.circle(cx, cy, r + 3);
  c.fill(primary.alpha(0.18));
  c.circle(cx, cy, r);
  if (pressed) {
    c.fill(primaryDark);
  } else {
    c.fillVertical(primaryLight, primary, cy - r, cy + r);
  }
}

// The two flags sit side by side and the compiler won't notice a swap: pause picks the sign,
// pressed picks the darker disc and moves the sign down by one.
Picture playButton(std::string_view entry, bool pause, bool pressed) {
  return {entry, 140, 140, [=](Canvas& c) {
            playerDisc(c, pressed);
            const double dy = pressed ? 1 : 0;
            if (pause) {
              icons::pauseBars(c, 70, 70 + dy, 48, white);
            } else {
              // The triangle is placed 2 to the right of the disc's centre at 70, because its
              // weight lies towards its flat left side. The symmetric pause bars need no such
              // shift.
              icons::playTriangle(c, 72, 70 + dy, 52, white);
            }
          }};
}

Picture stopButton(std::string_view entry, Look look) {
  return {entry, 100, 100, [=](Canvas& c) {
            const bool invalid = look == Look::Invalid;
            c.circle(50, 50, 46);
            // The conditions are tried in order: Invalid gives mist, Pressed gives the blue tint,
            // and Normal falls through to paper.
            c.fill(invalid ? mist : look == Look::Pressed ? primaryTint : paper);
            c.circle(50, 50, 45);
            c.stroke(invalid ? line : primary, 3);
            icons::stopSquare(c, 50, 50 + (look == Look::Pressed ? 1 : 0), 30,
                              invalid ? faint : primary);
          }};
}

// A circular gradient is stretched into an ellipse that fills the picture. Width and height must
// be above zero, because cairo treats a zero scale factor as an error and stops drawing on that
// context.
Picture discShadow(std::string_view entry, int width, int height) {
  return {entry, width, height, [=](Canvas& c) {
            const double cx = width / 2.0, cy = height / 2.0;
            // The gradient is defined on a unit circle, from alpha 0.30 in the centre to 0 at the
            // rim, so the ellipse ends without a hard edge.
            cairo_pattern_t* p = cairo_pattern_create_radial(0, 0, 0, 0, 0, 1);
            cairo_pattern_add_color_stop_rgba(p, 0, 0.18, 0.24, 0.31, 0.30);
            cairo_pattern_add_color_stop_rgba(p, 1, 0.18, 0.24, 0.31, 0);
            cairo_t* cr = c.cr();
            cairo_save(cr);
            cairo_translate(cr, cx, cy);
            // For a 140 by 28 shadow this scales by 70 and 14, so the unit circle below becomes an
            // ellipse touching all four sides.
            cairo_scale(cr, cx, cy);
            cairo_arc(cr, 0, 0, 1, 0, 2 * M_PI);
            // Cairo fixes a pattern to the transformation in force when it becomes the source, so
            // this has to come after the translate and scale. Set earlier, the gradient would stay
            // about one pixel wide.
            cairo_set_source(cr, p);
            cairo_fill(cr);
            cairo_restore(cr);
            // The context keeps its own reference while the pattern is its source, so this gives
            // up the one from the create call. Without it each painting would leak a pattern.
            cairo_pattern_destroy(p);
          }};
}

Picture knob(std::string_view entry, Color ring) {
  return {entry, 36, 36, [=](Canvas& c) {
            c.circle(18, 19, 16);
            c.fill(slate.alpha(0.15));
            c.circle(18, 18, 15);
            c.fill(paper);
            // A 3-wide stroke at radius 13.5 covers 12 to 15, so the ring ends exactly at the rim
            // of the white disc.
            c.circle(18, 18, 13.5);
            c.stroke(ring, 3);
            c.circle(18, 18, 5);
            c.fill(ring);
          }};
}

Picture strip(std::string_view entry, int width, Color color, double radius) {
  return {entry, width, 10, [=](Canvas& c) {
            c.roundRect(0, 0, width, 10, radius);
            c.fill(color);
          }};
}

// Page colour shared by the player's background and the area around the wave card. Both must use
// it, or the card's corners would show as patches against the page.
constexpr uint32_t kPlayerPage = 0xEEF3F9;

}  // namespace

// Appends to out and leaves what is already there. Each entry string is the name its picture goes
// by, so renaming one also means changing whatever looks it up.
void addCoursewarePictures(std::vector<Picture>& out) {
  // Courseware manager.
  out.push_back(kit::titlePicture("titleResourceManageClass", 180, "课件管理"));
  out.push_back(networkTip("mobileTipClass", Icon::Signal, "正在使用移动网络", accent));
  out.push_back(networkTip("wifiTipClass", Icon::Wifi, "已连接 WiFi 网络", success));
  out.push_back({"subheadPanelBackgroundClass", 640, 70, [](Canvas& c) {
                   c.clear(paper);
                   c.line(0, 69.5, 640, 69.5, line, 1);
                 }});
  out.push_back({"subheadPanelArrowsClass", 100, 12, [](Canvas& c) {
                   cairo_t* cr = c.cr();
                   // Starts a fresh path, so nothing left over from earlier drawing joins the
                   // triangle.
                   cairo_new_path(cr);
                   cairo_move_to(cr, 42, 7);
                   cairo_line_to(cr, 50, 0);
                   cairo_line_to(cr, 58, 7);
                   cairo_close_path(cr);
                   c.fill(primary);
                   // The bar starts at y = 6 while the triangle's base lies at 7. The one-pixel
                   // overlap prevents a pale seam between the two shapes.
                   c.roundRect(0, 6, 100, 6, 3);
                   c.fill(primary);
                 }});
  out.push_back({"noResourceClass", 320, 260,
                 [](Canvas& c) { kit::emptyState(c, Icon::Folder, "暂无课件"); }});
  out.push_back(kit::stateIcon("loadingState1Class", Icon::Hourglass, muted, paper));
  out.push_back(kit::stateIcon("loadingState2Class", Icon::Pause, primary, paper));
  out.push_back(kit::stateIcon("loadingState3Class", Icon::Refresh, accent, paper));

  // Edit mode.
  out.push_back(barButton("editMouseUpClass", "编辑", false));
  out.push_back(barButton("editMouseDownClass", "编辑", true));
  out.push_back(barButton("cancelMouseUpClass", "取消", false));
  out.push_back(barButton("cancelMouseDownClass", "取消", true));
  out.push_back(selectionMark("resourceSelectedClass", true));
  out.push_back(selectionMark("resourceUnSelectedClass", false));
  out.push_back(deleteFace("deleteBackgroundMouseUpClass", false));
  out.push_back(deleteFace("deleteBackgroundMouseDownClass", true));
  out.push_back({"deleteIconClass", 40, 40,
                 [](Canvas& c) { icons::draw(c, Icon::Trash, 20, 20, 36, danger, 2.8); }});
  out.push_back({"deleteIconInvalidClass", 40, 40,
                 [](Canvas& c) { icons::draw(c, Icon::Trash, 20, 20, 36, faint, 2.8); }});

  // Page viewer: dark translucent bars over the pages.
  out.push_back({"resourceTitleBackgroundClass", 640, 88, [](Canvas& c) {
                   c.clear(slate.alpha(0.92));
                   c.line(0, 87.5, 640, 87.5, white.alpha(0.10), 1);
                 }});
  out.push_back(backButton("pdfBackClass", false));
  out.push_back(backButton("pdfBackClickClass", true));
  out.push_back(zoomButton("zoomInClass", Icon::Plus, Look::Normal));
  out.push_back(zoomButton("zoomInClickClass", Icon::Plus, Look::Pressed));
  out.push_back(zoomButton("zoomInInvalidClass", Icon::Plus, Look::Invalid));
  out.push_back(zoomButton("zoomOutClass", Icon::Minus, Look::Normal));
  out.push_back(zoomButton("zoomOutClickClass", Icon::Minus, Look::Pressed));
  out.push_back(zoomButton("zoomOutInvalidClass", Icon::Minus, Look::Invalid));
  out.push_back({"pdfPageBackgroundClass", 140, 52, [](Canvas& c) {
                   c.roundRect(0, 0, 140, 52, 26);
                   c.fill(slate.alpha(0.82));
                 }});
  out.push_back(on(slate, {"pdfPageScrollbarBackgroundClass", 592, 46, [](Canvas& c) {
                             c.box(0, 0, 592, 46, 10, white.alpha(0.12), white.alpha(0.28), 1);
                             c.line(20, 23, 572, 23, white.alpha(0.25), 2);
                           }}));
  out.push_back({"sliderClass", 80, 44, [](Canvas& c) {
                   c.box(0, 0, 80, 44, 9, paper, line, 1);
                   // Three grip lines around the middle of the handle, at x = 31, 40 and 49.
                   for (int i = -1; i <= 1; ++i) c.line(40 + i * 9, 14, 40 + i * 9, 30, faint, 2.5);
                 }});

  // Audio player.
  out.push_back({"soundViewBackgroundClass", 640, 553, [](Canvas& c) {
                   c.clear(Color(kPlayerPage));
                   cairo_rectangle(c.cr(), 0, 0, 640, 10);
                   // The gradient ends in the page colour at y = 10, where the rectangle stops, so
                   // no edge shows there.
                   c.fillVertical(Color(0xDCE4ED), Color(kPlayerPage), 0, 10);
                 }});
  out.push_back({"waveBackgroundClass", 640, 227, [](Canvas& c) {
                   c.clear(Color(kPlayerPage));
                   c.box(0, 0, 640, 227, 16, paper, line, 1.5);
                 }});
  out.push_back({"tableClass", 640, 128, [](Canvas& c) {
                   // A low, wide shelf the buttons stand on: a light top face with a
                   // thin front edge and a soft shadow below.
                   c.shadow(14, 62, 612, 52, 26, 10, Color(0x7D8FA5, 0.10));
                   // The front edge spans y = 64 to 114 and the top face, painted over it, 56 to
                   // 106. The 8 rows still showing below the face are the shelf's thickness, so
                   // moving one shape alone changes it.
                   c.roundRect(14, 64, 612, 50, 25);
                   c.fill(Color(0xD5DEE8));
                   c.roundRect(14, 56, 612, 50, 25);
                   c.fillVertical(paper, Color(0xEDF2F7), 56, 106);
                   // Inset by half a pixel on every side, with the radius cut by the same half, so
                   // the one-pixel outline lies just inside the top face.
                   c.roundRect(14.5, 56.5, 611, 49, 24.5);
                   c.stroke(Color(0xDCE4ED), 1);
                 }});
  out.push_back(knob("playerIconClass", primary));
  out.push_back(knob("playerIconInvalidClass", faint));
  out.push_back(playButton("playClass", false, false));
  out.push_back(playButton("playClickClass", false, true));
  // As wide as the 140-wide play and pause pictures; the stop shadow matches its own 100-wide
  // button in the same way.
  out.push_back(discShadow("playShadowClass", 140, 28));
  out.push_back(playButton("pauseClass", true, false));
  out.push_back(playButton("pauseClickClass", true, true));
  out.push_back(stopButton("stopClass", Look::Normal));
  out.push_back(stopButton("stopClickClass", Look::Pressed));
  out.push_back(stopButton("stopInvalidClass", Look::Invalid));
  out.push_back(discShadow("stopShadowClass", 100, 22));
  // Same width, height and corner radius as the background strip below, so the coloured line
  // covers the grey one exactly when laid over it.
  out.push_back(strip("timeLineClass", 456, primary, 4));
  out.push_back(strip("timeLineBackgroundClass", 456, Color(0xD5DEE8), 4));
}

}  // namespace quorvia::art
