// Login, upcoming lessons, lesson review, lesson detail and reminders.
#include "Artwork.h"
#include "Kit.h"

#include <cmath>

#include <optional>

namespace quorvia::art {

using namespace palette;
using icons::Icon;

namespace {

// Buttons that sit on the blue title bar.
Picture barButton(std::string_view entry, std::string_view text, bool pressed,
                  std::optional<Icon> icon = std::nullopt) {
  // Without an icon the text is centred alone at size 26; with one it drops to 24 to make room in
  // the same 112-wide button. The optional is captured by value and read only after the check, so
  // leaving the argument out is fine. The text is captured as a view and must outlive the Picture.
  return on(primary, {entry, 112, 56, [=](Canvas& c) {
                        kit::glassButton(c, pressed, 28);
                        if (icon) {
                          kit::iconLabel(c, *icon, text, 24, white, pressed, 24, 2.5, 6);
                        } else {
                          kit::label(c, text, 26, white, pressed);
                        }
                      }});
}

Picture backButton(std::string_view entry, bool pressed) {
  return on(primary, {entry, 110, 60, [=](Canvas& c) {
                        kit::glassButton(c, pressed, 30);
                        kit::iconLabel(c, Icon::ChevronLeft, "返回", 26, white, pressed, 26, 3.5,
                                       2);
                      }});
}

// The round arrow at the end of a lesson card.
Picture arrow(std::string_view entry, Color ring, Color ink, Color face) {
  // Face, ring and chevron are painted in that order, so a translucent ring colour mixes with the
  // face along its inner half. The chevron sits one pixel right of centre to look balanced.
  return {entry, 44, 44, [=](Canvas& c) {
            c.circle(22, 22, 20);
            c.fill(face);
            c.circle(22, 22, 20);
            c.stroke(ring, 2);
            icons::draw(c, Icon::ChevronRight, 23, 22, 24, ink, 3);
          }};
}

// A desk calendar: a coloured strip over a tinted page.
Picture calendarBox(std::string_view entry, Color strong, Color tint) {
  return {entry, 120, 120, [=](Canvas& c) {
            c.box(0, 0, 120, 120, 14, tint, strong.alpha(0.55), 2);
            // The strip's top corners use the same radius of 14 as the box, otherwise they would
            // stick out past its rounding. The two zeros keep its lower edge straight across the
            // page.
            c.roundRect(0, 0, 120, 16, 14, 14, 0, 0);
            c.fill(strong);
          }};
}

// Paints the coloured pill and no text. A radius of 18 is half the height of 36, so the ends are
// full half circles at any width from 36 up.
Picture stateBadge(std::string_view entry, int width, Color color) {
  return {entry, width, 36, [=](Canvas& c) {
            c.roundRect(0, 0, width, 36, 18);
            c.fill(color);
          }};
}

// Resource column of the lesson detail: one white card split into strips.
void cardSides(Canvas& c) {
  // Draws the card's left and right borders over the full canvas height, so strips stacked without
  // a gap show unbroken sides. The half-pixel positions put each line on the outermost pixel
  // column. Call it after the background is filled, or the fill hides the lines.
  c.line(0.5, 0, 0.5, c.height(), line, 1);
  c.line(c.width() - 0.5, 0, c.width() - 0.5, c.height(), line, 1);
}

Picture resourceRow(std::string_view entry, bool pressed) {
  return {entry, 640, 150, [=](Canvas& c) {
            // Clearing covers the whole canvas, so it has to come before the sides and the
            // divider.
            c.clear(pressed ? primaryTint : paper);
            cardSides(c);
            c.line(15, 149.5, 625, 149.5, line, 1);
          }};
}

// File-type badge: a page with a folded corner.
Picture fileIcon(std::string_view entry, Color color, bool pdf) {
  return {entry, 64, 72, [=](Canvas& c) {
            cairo_t* cr = c.cr();
            const double fold = 18;
            // Leaves the page outline as the current path for the fill that follows. It captures
            // by reference, which is fine because it is called inside this painter and not kept.
            auto page = [&]() {
              cairo_new_path(cr);
              cairo_move_to(cr, 8, 2);
              // The top edge stops at x = 42 and the next line runs to (60, 20), cutting off the
              // corner where the fold goes. Each cairo_arc below first draws a straight line from
              // the current point to its own start, which is why some edges have no line of their
              // own.
              cairo_line_to(cr, 60 - fold, 2);
              cairo_line_to(cr, 60, 2 + fold);
              cairo_line_to(cr, 60, 64);
              cairo_arc(cr, 54, 64, 6, 0, M_PI / 2);
              cairo_line_to(cr, 10, 70);
              cairo_arc(cr, 10, 64, 6, M_PI / 2, M_PI);
              cairo_line_to(cr, 4, 8);
              cairo_arc(cr, 10, 8, 6, M_PI, 3 * M_PI / 2);
              cairo_close_path(cr);
            };
            page();
            c.fill(color);
            cairo_new_path(cr);
            cairo_move_to(cr, 60 - fold, 2);
            cairo_line_to(cr, 60 - fold, 2 + fold - 4);
            // The flap's inner corner is rounded from (42, 16) to (46, 20). The negative variant
            // is needed because the angle falls from pi to pi / 2; cairo_arc would go the long way
            // round, three quarters of a circle.
            cairo_arc_negative(cr, 60 - fold + 4, 2 + fold - 4, 4, M_PI, M_PI / 2);
            cairo_line_to(cr, 60, 2 + fold);
            cairo_close_path(cr);
            // Half-transparent white lightens the badge colour below, so the flap suits any colour
            // passed in.
            c.fill(white.alpha(0.45));
            if (pdf) {
              c.text("PDF", 17, Weight::Bold, white, 32, 46);
            } else {
              icons::draw(c, Icon::MusicNote, 32, 45, 28, white, 2.5);
            }
          }};
}

// The solid flag picks between a filled button with white text and an outlined one with blue text.
// Both are 220 by 76, so a pair of them lines up side by side.
Picture reminderButton(std::string_view entry, std::string_view text, bool solid, bool pressed) {
  return {entry, 220, 76, [=](Canvas& c) {
            if (solid) {
              kit::solidButton(c, primary, pressed);
              kit::label(c, text, 30, white, pressed);
            } else {
              kit::outlineButton(c, primary, paper, primaryTint, pressed);
              kit::label(c, text, 30, primary, pressed);
            }
          }};
}

}  // namespace

// Appends the pictures to out in the order of the views that use them. Normal and pressed versions
// share one size, so swapping them does not shift the layout.
void addLessonPictures(std::vector<Picture>& out) {
  // Login view.
  out.push_back({"titleBackgroundClass", 640, 92, [](Canvas& c) {
                   cairo_rectangle(c.cr(), 0, 0, 640, 92);
                   c.fillVertical(Color(0x4795E2), primary, 0, 92);
                   // Drawn after the gradient and centred on the last pixel row, 91, to close the
                   // bar with a darker edge.
                   c.line(0, 91.5, 640, 91.5, primaryDark.alpha(0.6), 1);
                 }});
  out.push_back(kit::titlePicture("titleLoginClass", 110, "登录"));
  out.push_back({"backgroundLogoClass", 360, 250, [](Canvas& c) {
                   kit::emblem(c, 180, 70, 120);
                   c.text("岚栖语坊", 40, Weight::Bold, ink, 180, 175, 6);
                   c.text("QUORVIA", 18, Weight::Bold, muted, 180, 221, 8);
                 }});
  out.push_back({"titleTextBackgroundClass", 605, 168, [](Canvas& c) {
                   c.shadow(0, 1, 605, 167, 12, 1.5, Color(0x8A9BB0, 0.2));
                   c.box(0, 0, 605, 167, 12, paper, line);
                   c.line(20, 84.5, 585, 84.5, line, 1);
                   icons::draw(c, Icon::User, 46, 50, 34, muted, 2.5);
                   icons::draw(c, Icon::Lock, 46, 122, 34, muted, 2.5);
                 }});
  out.push_back({"selectedClass", 40, 40, [](Canvas& c) {
                   // Same 34-wide square at (3, 3) with radius 9 as the empty box below, so
                   // ticking it changes the look but not the position.
                   c.roundRect(3, 3, 34, 34, 9);
                   c.fill(primary);
                   icons::draw(c, Icon::Check, 20, 20.5, 28, white, 3.5);
                 }});
  out.push_back(
      {"unSelectedClass", 40, 40, [](Canvas& c) { c.box(3, 3, 34, 34, 9, paper, faint, 2); }});
  out.push_back(
      {"loginBackgroundClass", 290, 81, [](Canvas& c) { kit::solidButton(c, primary, false); }});
  out.push_back(
      {"loginBackgroundDownClass", 290, 81, [](Canvas& c) { kit::solidButton(c, primary, true); }});
  out.push_back(on(primary, {"loginTextClass", 100, 50, [](Canvas& c) {
                               c.text("登录", 32, Weight::Bold, white, 50, 25, 6);
                             }}));
  out.push_back({"registerBackgroundClass", 290, 81,
                 [](Canvas& c) { kit::outlineButton(c, primary, paper, primaryTint, false); }});
  out.push_back({"registerBackgroundDownClass", 290, 81,
                 [](Canvas& c) { kit::outlineButton(c, primary, paper, primaryTint, true); }});
  out.push_back({"registerTextClass", 100, 50,
                 [](Canvas& c) { c.text("注册", 32, Weight::Bold, primary, 50, 25, 6); }});
  out.push_back({"loginErrorClass", 36, 36, [](Canvas& c) {
                   c.circle(18, 18, 16);
                   c.fill(danger);
                   icons::draw(c, Icon::Exclamation, 18, 18, 28, white, 3.5);
                 }});

  // Upcoming lessons.
  out.push_back(kit::titlePicture("titleLessonArrangementClass", 180, "课程安排"));
  out.push_back(barButton("logoutClass", "注销", false, Icon::Logout));
  out.push_back(barButton("logoutMouseDownClass", "注销", true, Icon::Logout));
  // The bar itself ends at y = 85; the 13 rows below it hold a shadow that fades to nothing.
  // Content placed directly under the bar should start at 85, not at the picture's height of 98.
  out.push_back({"lessonArrangementTitleBackgroundClass", 640, 98, [](Canvas& c) {
                   cairo_rectangle(c.cr(), 0, 0, 640, 84);
                   c.fill(paper);
                   c.line(0, 84.5, 640, 84.5, line, 1);
                   cairo_rectangle(c.cr(), 0, 85, 640, 13);
                   c.fillVertical(Color(0x7D8FA5, 0.14), Color(0x7D8FA5, 0), 85, 98);
                 }});
  out.push_back({"calendarClass", 48, 48,
                 [](Canvas& c) { icons::draw(c, Icon::Calendar, 24, 24, 44, primary, 3); }});
  // The card is 628 by 826 inside a 632 by 831 picture. The margin leaves room for the shadow,
  // which sits 2 lower than the card and would be cut off at the edge otherwise.
  out.push_back({"lessonCardPanelsSpriteBackgroundClass", 632, 831, [](Canvas& c) {
                   c.shadow(2, 3, 628, 826, 12, 2, Color(0x7D8FA5, 0.22));
                   c.box(2, 1, 628, 826, 12, paper, line);
                 }});
  out.push_back({"lessonArrangementPanelBackgroundSelectedClass", 640, 154, [](Canvas& c) {
                   c.roundRect(0, 0, 640, 154, 12);
                   c.fillVertical(primaryLight, primary, 0, 154);
                 }});
  out.push_back(calendarBox("calendarBackgroundClass", primaryLight, primaryTint));
  out.push_back(calendarBox("calendarBackground_selectedClass", accent, accentTint));
  out.push_back(arrow("enterClass", line, faint, paper));
  // Pressed: a white disc that reads on the blue card and on the pale one alike.
  out.push_back(on(primary, arrow("enter_selectedClass", primaryLight.alpha(0.5), primary, paper)));
  out.push_back(arrow("enterTodayClass", accent.alpha(0.5), accent, paper));
  out.push_back({"lineClass", 552, 6, [](Canvas& c) {
                   // The rule is 2 thick in a picture 6 high, with 2 empty rows above and below
                   // it.
                   cairo_rectangle(c.cr(), 0, 2, 552, 2);
                   c.fill(line);
                 }});
  out.push_back({"noArrangementLessonClass", 320, 260,
                 [](Canvas& c) { kit::emptyState(c, Icon::Calendar, "暂无课程安排"); }});

  // Lesson review.
  out.push_back(kit::titlePicture("titleLessonReviewClass", 180, "课程回顾"));
  out.push_back({"monthlyGatherTitleBackgroundClass", 640, 61, [](Canvas& c) {
                   c.clear(Color(0xEDF2F8));
                   c.line(0, 60.5, 640, 60.5, line, 1);
                   // A tab on the left edge, rounded on its right side only. It runs from y = 16
                   // to 45, so its middle at 30.5 matches that of the 61-high strip.
                   c.roundRect(0, 16, 6, 29, 0, 3, 3, 0);
                   c.fill(primary);
                 }});
  out.push_back({"lessonCountBackgroundClass", 64, 40,
                 [](Canvas& c) { c.box(0, 0, 64, 40, 20, paper, primaryLight, 2); }});
  out.push_back({"lessonCardBackgroundClass", 640, 141, [](Canvas& c) {
                   c.clear(paper);
                   // A tinted left column, 131 wide, with its divider in the next pixel column at
                   // 131.5. The selected card repeats these numbers, so change both together or
                   // the divider jumps on selection.
                   cairo_rectangle(c.cr(), 0, 0, 131, 141);
                   c.fill(Color(0xF5F8FB));
                   c.line(131.5, 0, 131.5, 141, line, 1);
                   c.line(0, 140.5, 640, 140.5, line, 1);
                 }});
  out.push_back({"lessonCardBackgroundSelectedClass", 640, 141, [](Canvas& c) {
                   c.clear(primaryTint);
                   cairo_rectangle(c.cr(), 0, 0, 131, 141);
                   c.fill(primaryTintDeep);
                   c.line(131.5, 0, 131.5, 141, primaryLight.alpha(0.5), 1);
                   c.line(0, 140.5, 640, 140.5, line, 1);
                 }});
  out.push_back(stateBadge("lessonStatePassClass", 100, success));
  out.push_back(stateBadge("lessonStateAbsentClass", 100, danger));
  // Wider than the other two badges, at 136 instead of 100, while height and rounding stay the
  // same.
  out.push_back(stateBadge("lessonStateUnknownClass", 136, warning));
  out.push_back({"noReviewLessonClass", 320, 260,
                 [](Canvas& c) { kit::emptyState(c, Icon::Review, "暂无课程回顾"); }});

  // Lesson detail.
  out.push_back({"durationBackgroundClass", 150, 34,
                 [](Canvas& c) { c.box(0, 0, 150, 34, 17, accentTint, accent.alpha(0.6), 1.5); }});
  out.push_back({"lessonIntroduceBackgroundClass", 390, 220, [](Canvas& c) {
                   c.box(0, 0, 390, 220, 10, paper, line);
                   // The header is inset by 1 and its radius is 9 instead of 10, so it follows the
                   // inside of the card's border without covering it. It ends at y = 74, where the
                   // divider takes the next row.
                   c.roundRect(1, 1, 388, 73, 9, 9, 0, 0);
                   c.fill(primaryTint);
                   c.line(1, 74.5, 389, 74.5, primaryLight.alpha(0.35), 1);
                 }});
  out.push_back({"teacherPicBackgroundClass", 124, 127, [](Canvas& c) {
                   c.box(0, 0, 124, 127, 10, mist, line, 1);
                   c.circle(62, 50, 20);
                   c.fill(faint.alpha(0.7));
                   // A radius of 36 on each top corner of a 72-wide shape makes the two arcs meet
                   // in a dome for the shoulders; with the 4 below they use up the full height of
                   // 40. The head ends at y = 70 and this starts at 78, so the two translucent
                   // shapes never overlap into a darker patch.
                   c.roundRect(26, 78, 72, 40, 36, 36, 4, 4);
                   c.fill(faint.alpha(0.7));
                 }});
  out.push_back({"detailCalendarBackgroundClass", 230, 96, [](Canvas& c) {
                   c.box(0, 0, 230, 96, 12, primaryTint, primaryLight.alpha(0.5), 1.5);
                 }});
  out.push_back({"detailResourceTitleBackgroundClass", 640, 69, [](Canvas& c) {
                   c.clear(Color(0xF6F9FC));
                   cardSides(c);
                   c.line(15, 68.5, 625, 68.5, line, 1);
                   // Starts at x = 1 to leave the card's left border visible in column 0.
                   c.roundRect(1, 21, 5, 27, 0, 3, 3, 0);
                   c.fill(primary);
                 }});
  out.push_back(resourceRow("detailResourceBackgroundClass", false));
  out.push_back(resourceRow("detailResourceBackgroundSelectedClass", true));
  out.push_back({"resourceUpBackgroundClass", 640, 8, [](Canvas& c) {
                   // The shape is 16 high but the picture only 8, so the lower half falls outside
                   // and just the rounded top of the card remains. Its sides lie at 0.5 and 639.5,
                   // in line with those from cardSides().
                   c.roundRect(0.5, 0.5, 639, 16, 8);
                   // The true keeps the path after filling, so the stroke below can outline the
                   // same shape without building it again.
                   c.fill(paper, true);
                   c.stroke(line, 1);
                 }});
  out.push_back({"resourceDownBackgroundClass", 640, 18, [](Canvas& c) {
                   cairo_rectangle(c.cr(), 0, 10, 640, 8);
                   // The shadow is painted before the card's edge so that the outline lies on top
                   // of it. It fades out by y = 18, the bottom of the picture.
                   c.fillVertical(Color(0x7D8FA5, 0.16), Color(0x7D8FA5, 0), 10, 18);
                   // Starting at -10 pushes the upper corners off the canvas, which leaves the
                   // rounded bottom of the card ending at y = 10.
                   c.roundRect(0.5, -10, 639, 20, 8);
                   c.fill(paper, true);
                   c.stroke(line, 1);
                 }});
  out.push_back(backButton("backClass", false));
  out.push_back(backButton("backClickClass", true));
  // The last flag selects the "PDF" lettering; false draws a music note instead, so a third file
  // type would need more than this flag.
  out.push_back(fileIcon("pdfIconClass", danger, true));
  out.push_back(fileIcon("soundIconClass", success, false));
  out.push_back({"resourceEnterClass", 56, 56, [](Canvas& c) {
                   c.circle(28, 28, 26);
                   c.fill(primary);
                   icons::draw(c, Icon::ChevronRight, 29.5, 28, 30, white, 3.5);
                 }});
  out.push_back({"hornClass", 36, 32,
                 [](Canvas& c) { icons::draw(c, Icon::Speaker, 17, 16, 32, primary, 2.5); }});
  out.push_back(kit::stateIcon("resourceStateMouseUpClass", Icon::Download, primary, paper));
  out.push_back(kit::stateIcon("resourceStateInvalidClass", Icon::Download, faint, mist));

  // Reminders.
  out.push_back({"clockBackgroundClass", 640, 350, [](Canvas& c) {
                   c.roundRect(0, 0, 640, 350, 0, 0, 14, 14);
                   c.fill(paper);
                   cairo_rectangle(c.cr(), 0, 0, 640, 6);
                   c.fillHorizontal({primary, primaryLight}, 0, 640);
                   // The outline starts 14 above the canvas, so its top edge and upper corners are
                   // not seen and the panel looks hung from the screen edge. Its bottom lies at
                   // -14 + 363.5 = 349.5, which centres the line on the last pixel row.
                   c.roundRect(0.5, -14, 639, 363.5, 14);
                   c.stroke(line, 1);
                 }});
  out.push_back({"clockIconClass", 80, 80, [](Canvas& c) {
                   c.circle(40, 40, 39);
                   c.fill(accentTint);
                   icons::draw(c, Icon::Alarm, 40, 41, 56, accent, 3.5);
                 }});
  // The first flag is solid and the second pressed. The delay button is the outlined one and the
  // other is filled, which gives the filled one more weight.
  out.push_back(reminderButton("clockDelayClass", "稍后提醒", false, false));
  out.push_back(reminderButton("clockDelayClickClass", "稍后提醒", false, true));
  out.push_back(reminderButton("clockCanelClass", "知道了", true, false));
  out.push_back(reminderButton("clockCanelClickClass", "知道了", true, true));
}

}  // namespace quorvia::art
