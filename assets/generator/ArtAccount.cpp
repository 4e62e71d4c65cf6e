// Settings, registration and the small shared widgets.
#include "Artwork.h"
#include "Kit.h"

#include <cmath>

namespace quorvia::art {

using namespace palette;
using icons::Icon;

namespace {

// A settings section: a white card, with hairlines between its rows.
Picture section(std::string_view entry, int height, int rows) {
  // The card is one pixel shorter than the picture, and its shadow sits one pixel lower, so the
  // bottom row is left for the shadow to show in. The painter captures height and rows by value
  // because it runs after this function has returned.
  return {entry, 584, height, [=](Canvas& c) {
            c.shadow(0, 1, 584, height - 1, 12, 1.5, Color(0x8A9BB0, 0.2));
            c.box(0, 0, 584, height - 1, 12, paper, line);
            // Starting at 1 gives rows - 1 hairlines, so a one-row section gets none. For 272 high
            // and 3 rows, 271 / 3 floors to 90 and 542 / 3 to 180, giving y = 90.5 and 180.5. The
            // added half centres a one-pixel line on a pixel row; on a whole number it would blur
            // over two.
            for (int i = 1; i < rows; ++i) {
              const double y = std::floor((height - 1.0) * i / rows) + 0.5;
              c.line(20, y, 564, y, line, 1);
            }
          }};
}

Picture stepper(std::string_view entry, Icon chevron, bool pressed) {
  return {entry, 54, 54, [=](Canvas& c) {
            c.circle(27, 27, 25);
            c.fill(pressed ? primary : paper);
            if (!pressed) {
              c.circle(27, 27, 24.5);
              c.stroke(line, 1.5);
            }
            // The chevron sits 1.5 off the centre at 27 towards the side it points to, which makes
            // it look centred. Any icon other than ChevronLeft gets the rightward shift.
            icons::draw(c, chevron, chevron == Icon::ChevronLeft ? 25.5 : 28.5, pressed ? 28 : 27,
                        26, pressed ? white : primary, 3.5);
          }};
}

Picture switchKnob(std::string_view entry, bool on) {
  return {entry, 54, 54, [=](Canvas& c) {
            c.circle(27, 28.5, 25);
            c.fill(slate.alpha(0.14));
            c.circle(27, 27, 25);
            c.fill(on ? primary : muted);
            c.text(on ? "开" : "关", 22, Weight::Bold, white, 27, 27);
          }};
}

// Spinner frame k of 8: eight dots, the leading one darkest, the trail fading.
Picture spinner(std::string_view entry, int k) {
  return {entry, 64, 64, [=](Canvas& c) {
            for (int i = 0; i < 8; ++i) {
              // Subtracting 2 puts dot 0 at -90 degrees, the top of the ring. Since y grows
              // downwards, rising i runs clockwise.
              const double a = (i - 2) * M_PI / 4;
              // Age counts how many steps dot i trails the leading dot k. The + 8 keeps the left
              // side of % from going negative: for k = 0 and i = 1 it gives 7, the oldest dot,
              // with alpha 0.23 and radius 3.55.
              const int age = (k - i + 8) % 8;
              const double alpha = 1.0 - age * 0.11;
              const double r = 6.0 - age * 0.35;
              c.circle(32 + 22 * std::cos(a), 32 + 22 * std::sin(a), r);
              c.fill(primary.alpha(alpha));
            }
          }};
}

}  // namespace

void addAccountPictures(std::vector<Picture>& out) {
  // Settings.
  out.push_back(kit::titlePicture("titleMoreClass", 110, "更多"));
  out.push_back(section("moreArrangeBackgroundClass", 147, 1));
  out.push_back(section("moreShowBackgroundClass", 182, 2));
  out.push_back(section("moreAboutBackgroundClass", 272, 3));
  out.push_back({"selectedBackgroundClass", 200, 64, [](Canvas& c) {
                   c.box(0, 0, 200, 64, 32, mist, line, 1.5);
                   // The clip keeps the square-ended shading band inside the rounded corners. A
                   // cairo clip can only shrink, so the save and restore pair is what lifts it
                   // again.
                   cairo_save(c.cr());
                   c.roundRect(0, 0, 200, 64, 32);
                   cairo_clip(c.cr());
                   cairo_rectangle(c.cr(), 0, 0, 200, 8);
                   c.fillVertical(Color(0x7D8FA5, 0.14), Color(0x7D8FA5, 0), 0, 8);
                   cairo_restore(c.cr());
                 }});
  out.push_back(switchKnob("onIconClass", true));
  out.push_back(switchKnob("offIconClass", false));
  out.push_back(stepper("leftIconClass", Icon::ChevronLeft, false));
  out.push_back(stepper("leftIconClickClass", Icon::ChevronLeft, true));
  out.push_back(stepper("rightIconClass", Icon::ChevronRight, false));
  out.push_back(stepper("rightIconClickClass", Icon::ChevronRight, true));

  // Registration.
  out.push_back(kit::titlePicture("titleRegisterClass", 110, "注册"));
  out.push_back({"registerTextFieldBackgroundClass", 604, 86, [](Canvas& c) {
                   c.shadow(0, 1, 604, 85, 10, 1.5, Color(0x8A9BB0, 0.2));
                   c.box(0, 0, 604, 85, 10, paper, line);
                 }});
  out.push_back(on(primary, {"registerTextWhiteClass", 100, 50, [](Canvas& c) {
                               c.text("注册", 32, Weight::Bold, white, 50, 25, 6);
                             }}));
  out.push_back({"registerSuccessFlagClass", 96, 96, [](Canvas& c) {
                   c.circle(48, 48, 46);
                   c.fill(success.alpha(0.18));
                   c.circle(48, 48, 38);
                   c.fill(success);
                   icons::draw(c, Icon::Check, 48, 49, 52, white, 5);
                 }});

  // Small widgets.
  static constexpr const char* kSpinner[] = {"loading1Class", "loading2Class", "loading3Class",
                                             "loading4Class", "loading5Class", "loading6Class",
                                             "loading7Class", "loading8Class"};
  // Names count from 1 and frames from 0, so loading1Class gets frame 0, with its darkest dot at
  // the top. The bound 8 has to match both the name table and the ring size in spinner().
  for (int k = 0; k < 8; ++k) out.push_back(spinner(kSpinner[k], k));
  out.push_back({"progressBarBackgroundClass", 377, 10, [](Canvas& c) {
                   c.roundRect(0, 0, 377, 10, 5);
                   c.fill(Color(0xE2E8EF));
                 }});
  out.push_back({"progressBarClass", 378, 10, [](Canvas& c) {
                   c.roundRect(0, 0, 378, 10, 4);
                   c.fillHorizontal({primaryLight, primary}, 0, 378);
                 }});
}

}  // namespace quorvia::art
