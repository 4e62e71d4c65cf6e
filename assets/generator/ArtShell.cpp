// Root background, tab bar, exit and update dialogs, first-run introduction.
#include "Artwork.h"
#include "Kit.h"

#include <cmath>

namespace quorvia::art {

using namespace palette;
using icons::Icon;

namespace {

// Tab buttons: icon over label; the selected one in the brand blue.
Picture tab(std::string_view entry, Icon icon, std::string_view text, bool selected) {
  // The lambda copies its captures, but for text that means the view and not the characters. The
  // string has to outlive the picture, which holds here because the labels are literals.
  return {entry, 120, 100, [=](Canvas& c) {
            Color ink = selected ? primary : muted;
            icons::draw(c, icon, 60, 38, 44, ink, 3);
            c.text(text, 20, selected ? Weight::Bold : Weight::Regular, ink, 60, 78);
          }};
}

// Dialog buttons on the dark dialog face: a warm solid one that confirms and
// a light outline one that declines.
Picture dialogSolid(std::string_view entry, std::string_view text, bool pressed) {
  // The slate given to on() is only recorded as the backdrop; the draw function never receives it
  // or paints it.
  return on(slate, {entry, 220, 76, [=](Canvas& c) {
                      kit::solidButton(c, accent, pressed);
                      kit::label(c, text, 30, white, pressed);
                    }});
}

// Same size and label settings as dialogSolid, so the two kinds can stand side by side and differ
// only in their face.
Picture dialogOutline(std::string_view entry, std::string_view text, bool pressed) {
  return on(slate, {entry, 220, 76, [=](Canvas& c) {
                      kit::glassButton(c, pressed, kit::kRadius);
                      kit::label(c, text, 30, white, pressed);
                    }});
}

// The slides share one backdrop: a soft wash that only depends on the height,
// so a slide and its (wider) background meet without a seam.
void slideWash(Canvas& c, Color top) { c.verticalGradient(top, paper); }

void slideText(Canvas& c, std::string_view headline, std::string_view line) {
  // 320 is the middle of the 640-wide slides, and both lines are centred on it. The trailing 2 is
  // letter spacing for the headline alone.
  c.text(headline, 46, Weight::Bold, ink, 320, 712, 2);
  c.text(line, 27, Weight::Regular, inkSoft, 320, 780);
}

// A floating white card with a soft shadow.
void card(Canvas& c, double x, double y, double w, double h, double r = 18) {
  // The shadow has to come first, because its rings also fill the area under the card and the
  // opaque box then covers that part. It is shifted 6 down, so with a spread of 16 it reaches 10
  // above the card and 22 below it.
  c.shadow(x, y + 6, w, h, r, 16, primaryDark.alpha(0.12));
  c.box(x, y, w, h, r, paper, line);
}

// Stands in for two lines of text: a strong bar and a thinner pale one whose top lies 24 lower.
// Each radius is half the bar's height, which gives fully round ends.
void textBars(Canvas& c, double x, double y, double w1, double w2, Color strong) {
  c.roundRect(x, y, w1, 12, 6);
  c.fill(strong);
  c.roundRect(x, y + 24, w2, 10, 5);
  c.fill(line);
}

void slideWelcome(Canvas& c) {
  slideWash(c, accentTint);
  // Largest disc first, or it would cover the smaller ones. The radii run 258, 212, 166 with
  // opacities 0.45, 0.57, 0.69, and as the layers add up the middle ends up brightest.
  for (int i = 3; i >= 1; --i) {
    c.circle(320, 420, 120 + i * 46);
    c.fill(paper.alpha(0.45 + 0.12 * (3 - i)));
  }
  kit::emblem(c, 320, 420, 200);
  c.circle(470, 250, 10);
  c.fill(accent.alpha(0.6));
  c.circle(160, 560, 7);
  c.fill(primary.alpha(0.45));
  c.circle(505, 600, 5);
  c.fill(success.alpha(0.55));
  slideText(c, "欢迎来到岚栖语坊", "老师、课程、课件，都在这里");
}

void slideLessons(Canvas& c) {
  slideWash(c, primaryTint);
  card(c, 150, 220, 340, 400);
  for (int i = 0; i < 3; ++i) {
    // Rows start at 250, 372 and 494, so the last 80-high tile ends at 574, inside the card's
    // lower edge at 620.
    const double y = 250 + i * 122;
    const bool today = i == 0;
    c.box(178, y, 80, 80, 14, today ? accentTint : primaryTint, today ? accent : primaryLight, 2);
    // The header strip repeats the tile's radius of 14 on its top corners only; the square lower
    // corners make a straight edge across the tile.
    c.roundRect(178, y, 80, 16, 14, 14, 0, 0);
    c.fill(today ? accent : primaryLight);
    textBars(c, 278, y + 22, 140, 100, today ? accent.alpha(0.75) : inkSoft.alpha(0.45));
    icons::draw(c, Icon::ChevronRight, 452, y + 40, 28, today ? accent : faint, 3.5);
    // Separators go between rows only, 24 below a tile and 18 above the next one, so the last row
    // has none.
    if (i < 2) c.line(178, y + 104, 462, y + 104, line, 2);
  }
  // Drawn after the card because the badge overlaps its upper right corner at (490, 220).
  c.circle(470, 230, 52);
  c.fill(primary);
  icons::draw(c, Icon::Calendar, 470, 230, 56, white, 3.5);
  slideText(c, "课程安排，一目了然", "近期的每一节课，都按时间排好");
}

void slideCourseware(Canvas& c) {
  slideWash(c, primaryTint);
  cairo_t* cr = c.cr();
  // The rear card is drawn around a pivot moved to (300, 420) and turned slightly anticlockwise.
  // The restore must come before the front card, or that card and all that follows would be
  // shifted and tilted too.
  cairo_save(cr);
  cairo_translate(cr, 300, 420);
  cairo_rotate(cr, -0.12);
  card(c, -150, -180, 260, 330);
  cairo_restore(cr);
  card(c, 200, 230, 260, 330);
  c.roundRect(226, 258, 64, 72, 10);
  c.fill(danger);
  c.text("PDF", 18, Weight::Bold, white, 258, 294);
  textBars(c, 306, 268, 124, 84, inkSoft.alpha(0.45));
  for (int i = 0; i < 4; ++i) {
    // The last of the four bars is 120 wide instead of 208, like the short final line of a
    // paragraph.
    c.roundRect(226, 360 + i * 34, i == 3 ? 120 : 208, 10, 5);
    c.fill(line);
  }
  // Download progress.
  c.roundRect(226, 510, 208, 12, 6);
  c.fill(line);
  // Painted over the full-width track from the same left edge: 140 of 208 shows the download about
  // two thirds done.
  c.roundRect(226, 510, 140, 12, 6);
  c.fill(primary);
  c.circle(452, 560, 58);
  c.fill(primary);
  // fill() used up the path, so the same circle is built again before its rim can be stroked.
  c.circle(452, 560, 58);
  c.stroke(paper, 6);
  icons::draw(c, Icon::Download, 452, 558, 60, white, 4);
  slideText(c, "课件下载，随时复习", "连上 WiFi 自动下载，离线也能看");
}

void slideReminder(Canvas& c) {
  slideWash(c, primaryTint);
  // Outer halo first: radius 190 at opacity 0.55, then 150 at 0.75. The white face of radius 110
  // goes on top of both.
  for (int i = 2; i >= 1; --i) {
    c.circle(320, 360, 110 + i * 40);
    c.fill(accentTint.alpha(0.55 + 0.2 * (2 - i)));
  }
  c.circle(320, 360, 110);
  c.fill(paper);
  c.circle(320, 360, 110);
  c.stroke(accent.alpha(0.35), 4);
  icons::draw(c, Icon::Alarm, 320, 360, 150, accent, 8);
  // Ringing marks.
  c.arc(320, 360, 182, -2.55, -2.2, accent.alpha(0.6), 6);
  // Mirror image of the left mark: an angle a becomes -pi - a, so -2.55 and -2.2 turn into about
  // -0.59 and -0.94. The radius of 182 keeps both marks within the outer halo of 190.
  c.arc(320, 360, 182, -0.94, -0.59, accent.alpha(0.6), 6);
  card(c, 140, 520, 360, 96, 20);
  c.circle(192, 568, 26);
  c.fill(primaryTint);
  icons::draw(c, Icon::Calendar, 192, 568, 30, primary, 2.5);
  c.textLeft("明天就要上课了", 26, Weight::Bold, ink, 232, 552);
  c.textLeft("快去下载课件吧", 22, Weight::Regular, muted, 232, 588);
  slideText(c, "上课提醒，不再错过", "课前一天和一小时，准时提醒你");
}

// Backgrounds of the slides: the same wash, with a few soft shapes that show
// only where the screen is wider than a slide.
void slideBackground(Canvas& c, Color top) {
  // The wash goes down first since it covers the whole canvas. Shapes on the right are placed from
  // the width, so at 800 their centres fall at x 770 and 730 and the larger one is cut by the
  // edge.
  slideWash(c, top);
  const double w = c.width();
  c.circle(40, 260, 90);
  c.fill(primaryTint.alpha(0.7));
  c.circle(w - 30, 520, 110);
  c.fill(accentTint.alpha(0.8));
  c.circle(60, 900, 60);
  c.fill(primaryTint.alpha(0.6));
  c.circle(w - 70, 180, 40);
  c.fill(primaryTint.alpha(0.8));
}

}  // namespace

// Appends descriptions to the list and leaves what is already in it alone. Nothing is drawn here;
// that happens when a picture's draw function is called with a canvas, so the lambdas must not
// depend on anything local to this function.
void addShellPictures(std::vector<Picture>& out) {
  // Root: the page behind everything, a quiet cool wash.
  out.push_back({"appBackgroundClass", 616, 1040,
                 [](Canvas& c) { c.verticalGradient(Color(0xF5F8FB), Color(0xE9EFF5)); }});
  // The window's icon (the installed icons are drawn by --icons).
  out.push_back({"appIconClass", 128, 128, [](Canvas& c) { kit::appIcon(c, 128); }});

  // Main panel: colour strip, tab bar, indicator and tabs.
  out.push_back({"colorLineClass", 640, 6, [](Canvas& c) {
                   // fillHorizontal() paints the current path and makes none of its own, so the
                   // rectangle has to be laid down first.
                   cairo_rectangle(c.cr(), 0, 0, 640, 6);
                   // Four evenly spaced stops fall at about x 0, 213, 427 and 640. The first and
                   // last are the same colour, so both ends of the strip match.
                   c.fillHorizontal({primary, success, accent, primary}, 0, 640);
                 }});
  out.push_back({"navigatorBackgroundClass", 640, 111, [](Canvas& c) {
                   c.clear(paper);
                   cairo_rectangle(c.cr(), 0, 0, 640, 6);
                   // A shade that fades from 16 percent to nothing over the top six units, laid on
                   // the paper colour painted just before.
                   c.fillVertical(Color(0x8A9BB0, 0.16), Color(0x8A9BB0, 0), 0, 6);
                   // A stroke spreads evenly to both sides of its path, so at y 0.5 a width of 1
                   // fills exactly the first row instead of blurring over two.
                   c.line(0, 0.5, 640, 0.5, line, 1);
                 }});
  out.push_back({"tabbedBackgroundClass", 140, 100, [](Canvas& c) {
                   c.roundRect(0, 0, 140, 100, 22);
                   c.fill(primaryTint);
                 }});
  out.push_back(tab("tabbedLessonArrangementClass", Icon::Calendar, "课程安排", false));
  out.push_back(tab("tabbedLessonArrangement_selectedClass", Icon::Calendar, "课程安排", true));
  out.push_back(tab("tabbedLessonReviewClass", Icon::Review, "课程回顾", false));
  out.push_back(tab("tabbedLessonReviewSelectedClass", Icon::Review, "课程回顾", true));
  out.push_back(tab("tabbedDownLoadArrangementClass", Icon::Download, "课件管理", false));
  out.push_back(tab("tabbedDownLoadArrangement_selectedClass", Icon::Download, "课件管理", true));
  out.push_back(tab("tabbedMoreClass", Icon::More, "更多", false));
  out.push_back(tab("tabbedMore_selectedClass", Icon::More, "更多", true));

  // Exit confirmation and update notice share the dark dialog face.
  out.push_back({"exitBackgroundClass", 575, 333,
                 [](Canvas& c) { c.box(0, 0, 575, 333, 10, slate, white.alpha(0.08), 1); }});
  out.push_back(dialogSolid("exitConfirmClass", "退出", false));
  out.push_back(dialogSolid("exitConfirmHoverClass", "退出", true));
  out.push_back(dialogOutline("exitCancelClass", "取消", false));
  out.push_back(dialogOutline("exitCancelHoverClass", "取消", true));
  out.push_back(dialogSolid("yesClass", "立即下载", false));
  out.push_back(dialogSolid("yesHoverClass", "立即下载", true));
  out.push_back(dialogOutline("noClass", "以后再说", false));
  out.push_back(dialogOutline("noHoverClass", "以后再说", true));
  out.push_back(dialogSolid("okClass", "知道了", false));
  out.push_back(dialogSolid("okHoverClass", "知道了", true));
  out.push_back(dialogSolid("continueClass", "继续", false));
  out.push_back(dialogSolid("continueHoverClass", "继续", true));

  // First-run introduction.
  out.push_back({"introduce0Class", 640, 1136, slideWelcome});
  // The slide functions already have the signature that Picture::draw expects, so they are passed
  // directly without a lambda.
  out.push_back({"introduce1Class", 640, 1136, slideLessons});
  out.push_back({"introduce2Class", 640, 1136, slideCourseware});
  out.push_back({"introduce3Class", 640, 1136, slideReminder});
  // Two backgrounds serve four slides: this one has the wash of the welcome slide, the next one
  // that of the other three. Keep their height equal to the slides' 1136, because the gradient is
  // stretched over the height and the colours would no longer agree row by row.
  out.push_back(
      {"introduceBackground0Class", 800, 1136, [](Canvas& c) { slideBackground(c, accentTint); }});
  out.push_back(
      {"introduceBackground1Class", 800, 1136, [](Canvas& c) { slideBackground(c, primaryTint); }});
  out.push_back({"introduceIconClass", 24, 24, [](Canvas& c) {
                   c.circle(12, 12, 7);
                   c.fill(faint);
                 }});
  out.push_back({"introduceIconSelectedClass", 24, 24, [](Canvas& c) {
                   // The halo goes under a core of radius 7, the same as the unselected dot, so
                   // selecting changes the colour and adds a ring while the dot keeps its size.
                   c.circle(12, 12, 10);
                   c.fill(primary.alpha(0.22));
                   c.circle(12, 12, 7);
                   c.fill(primary);
                 }});
  out.push_back(
      {"startBackgroundClass", 420, 80, [](Canvas& c) { kit::solidButton(c, accent, false); }});
  out.push_back(
      {"startBackgroundDownClass", 420, 80, [](Canvas& c) { kit::solidButton(c, accent, true); }});
  // The label is a picture apart from the button face. Four full-width characters of 34 plus three
  // gaps of 4 take about 148 of the 200 units, so drawText() has room to spare.
  out.push_back(on(accent, {"startTextClass", 200, 56, [](Canvas& c) {
                              c.text("开始体验", 34, Weight::Bold, white, 100, 28, 4);
                            }}));
}

}  // namespace quorvia::art
