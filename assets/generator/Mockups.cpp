/*
 * Composes nine mock phone screens from the generator's pictures and saves each as a PNG. A Screen
 * holds the canvas, looks pictures up by entry name and draws each one on first use, keeping the
 * result for later calls. The screen functions paint back to front, mostly with a running y that
 * moves down as blocks are placed, so the order of calls decides both position and overlap. An
 * unknown entry does not stop the drawing: the piece is left out and the final write reports
 * failure.
 */
#include "Mockups.h"

#include <algorithm>
#include <cmath>
#include <map>
#include <memory>
#include <string_view>

#include "Artwork.h"
#include "Palette.h"

namespace quorvia::art {

using namespace palette;

namespace {

constexpr int kW = 640, kH = 1136;

class Screen {
 public:
  Screen() : canvas_(kW, kH) {
    // Should two pictures share an entry name, emplace keeps the first and ignores the later one.
    for (Picture& p : pictures()) art_.emplace(p.entry, p);
  }

  Canvas& canvas() { return canvas_; }

  // A picture at its natural size (or scaled to w x h).
  void put(std::string_view entry, double x, double y, double w = 0, double h = 0) {
    Canvas* c = picture(entry);
    if (!c) return;
    cairo_t* cr = canvas_.cr();
    cairo_save(cr);
    cairo_translate(cr, x, y);
    // Scaling needs both w and h; with only one given, the picture keeps its natural size. It
    // comes after the translate so that x and y stay in screen pixels.
    if (w > 0 && h > 0) cairo_scale(cr, w / c->width(), h / c->height());
    cairo_set_source_surface(cr, c->surface(), 0, 0);
    cairo_paint(cr);
    cairo_restore(cr);
  }
  void centred(std::string_view entry, double cx, double cy) {
    Canvas* c = picture(entry);
    if (c) put(entry, cx - c->width() / 2.0, cy - c->height() / 2.0);
  }
  // Asking for a size draws the picture if it isn't cached yet. An unknown name gives 0 and also
  // marks the screen as failed.
  int width(std::string_view entry) { return picture(entry) ? picture(entry)->width() : 0; }
  int height(std::string_view entry) { return picture(entry) ? picture(entry)->height() : 0; }

  // A nine-slice picture laid out at w x h: corners kept, edges and centre
  // stretched without smoothing.
  void nine(std::string_view entry, double top, double bottom, double left, double right, double x,
            double y, double w, double h) {
    // All four insets are measured from the picture's top left corner, so bottom and right are
    // where the stretched band ends, not margins. Left must be less than right and top less than
    // bottom, since a stretched band divides by its source size.
    Canvas* c = picture(entry);
    if (!c) return;
    const double sw = c->width(), sh = c->height();
    // The fixed corners set a minimum size: a picture 100 wide with insets 10 and 90 is never laid
    // out narrower than 20.
    w = std::max(w, left + sw - right);
    h = std::max(h, top + sh - bottom);
    const double sx[] = {0, left, right, sw}, sy[] = {0, top, bottom, sh};
    // Source and target cut lines. That same picture drawn 300 wide has source cuts 0, 10, 90, 100
    // and target cuts 0, 10, 290, 300: the sides stay at 10 pixels and the middle grows from 80 to
    // 280, a factor of 3.5.
    const double dx[] = {0, left, w - (sw - right), w}, dy[] = {0, top, h - (sh - bottom), h};
    cairo_t* cr = canvas_.cr();
    for (int i = 0; i < 3; ++i) {
      for (int j = 0; j < 3; ++j) {
        const double cw = sx[i + 1] - sx[i], ch = sy[j + 1] - sy[j];
        const double tw = dx[i + 1] - dx[i], th = dy[j + 1] - dy[j];
        // At the minimum size the middle band is empty. Skipping it also keeps a zero factor out
        // of cairo_scale, which would put the context into an error state.
        if (tw <= 0 || th <= 0) continue;
        cairo_save(cr);
        // The paint below covers the whole picture, so the clip, set in screen pixels before the
        // scaling, limits it to this one cell.
        cairo_rectangle(cr, x + dx[i], y + dy[j], tw, th);
        cairo_clip(cr);
        cairo_translate(cr, x + dx[i], y + dy[j]);
        cairo_scale(cr, tw / cw, th / ch);
        // The negative offset brings the cell's source corner to the origin, where the translate
        // has placed the target cell.
        cairo_set_source_surface(cr, c->surface(), -sx[i], -sy[j]);
        // The filter belongs to the current source pattern, so it must be set after the source.
        // Nearest sampling keeps neighbouring cells from blending into the stretched edges.
        cairo_pattern_set_filter(cairo_get_source(cr), CAIRO_FILTER_NEAREST);
        cairo_paint(cr);
        cairo_restore(cr);
      }
    }
  }

  void text(std::string_view s, double px, Color c, double x, double cy, bool centred = false,
            Weight weight = Weight::Regular) {
    // The flag changes what x means, the text's middle or its left edge; cy is the vertical middle
    // in both cases.
    centred ? canvas_.text(s, px, weight, c, x, cy) : canvas_.textLeft(s, px, weight, c, x, cy);
  }

  void titleBar(std::string_view title) {
    nine("titleBackgroundClass", 10, 83, 10, 630, 0, 0, kW, 92);
    centred(title, kW / 2.0, 46);
  }

  // Expects selected from 0 to 3 and covers the bottom 111 pixels, so screens call it after their
  // content.
  void tabBar(int selected) {
    const double y = kH - 111;
    nine("navigatorBackgroundClass", 10, 102, 10, 631, 0, y, kW, 111);
    const int tw = width("tabbedMoreClass");
    // The free width is split into eight parts, one on either side of each tab. With tabs 80 wide,
    // rest is 40 and the tabs start at 40, 200, 360 and 520.
    const double rest = (kW - 4.0 * tw) / 8;
    const char* tabs[4][2] = {
        {"tabbedLessonArrangementClass", "tabbedLessonArrangement_selectedClass"},
        {"tabbedLessonReviewClass", "tabbedLessonReviewSelectedClass"},
        {"tabbedDownLoadArrangementClass", "tabbedDownLoadArrangement_selectedClass"},
        {"tabbedMoreClass", "tabbedMore_selectedClass"}};
    // Half the difference in width, which centres the highlight behind the selected tab. It is
    // placed before the icons so that they lie on top.
    const double margin = (width("tabbedBackgroundClass") - tw) / 2.0;
    const double tabX = rest * (2 * selected + 1) + tw * selected;
    put("tabbedBackgroundClass", tabX - margin, y + (111 - height("tabbedBackgroundClass")) / 2.0);
    for (int i = 0; i < 4; ++i) {
      const double x = rest * (2 * i + 1) + tw * i;
      // The comparison picks column 0 or 1, plain or selected. The height is taken from the plain
      // picture either way, so a tab keeps its top edge when selected.
      put(tabs[i][i == selected], x, y + (111 - height(tabs[i][0])) / 2.0);
    }
  }

  bool write(const std::string& path) {
    cairo_surface_flush(canvas_.surface());
    // The PNG is written even when an entry was missing; the result is then false although the
    // file exists.
    return cairo_surface_write_to_png(canvas_.surface(), path.c_str()) == CAIRO_STATUS_SUCCESS &&
           ok_;
  }

 private:
  // Returns the drawn picture, or null for an unknown entry. The canvas stays owned by drawn_, so
  // callers must not free it, and the pointer holds until the Screen is destroyed.
  Canvas* picture(std::string_view entry) {
    auto cached = drawn_.find(entry);
    if (cached != drawn_.end()) return cached->second.get();
    auto found = art_.find(entry);
    if (found == art_.end()) {
      ok_ = false;
      return nullptr;
    }
    auto c = std::make_unique<Canvas>(found->second.width, found->second.height);
    found->second.draw(*c);
    // Finishes pending drawing before the surface serves as a source for the screen.
    cairo_surface_flush(c->surface());
    // The key is a view of the caller's characters, so names must live as long as the Screen; the
    // string literals used below do.
    return drawn_.emplace(entry, std::move(c)).first->second.get();
  }

  Canvas canvas_;
  std::map<std::string_view, Picture> art_;
  std::map<std::string_view, std::unique_ptr<Canvas>> drawn_;
  // Turns false at the first unknown entry and is not set back, so one missing picture fails the
  // whole screen.
  bool ok_ = true;
};

// Each block's top is derived from the one above: the text box at 137, the check row at 345, the
// buttons at 445 and the guest line at 566. Changing one height shifts what follows.
void login(Screen& s) {
  s.nine("appBackgroundClass", 35, 1030, 10, 606, 0, 0, kW, kH);
  s.titleBar("titleLoginClass");
  const double box = 92 + 45;
  s.nine("titleTextBackgroundClass", 15, 154, 80, 590, 40, box, 560, 168);
  s.text("请输入您的用户名", 30, faint, 130, box + 50);
  s.text("请输入密码", 30, faint, 130, box + 122);
  const double check = box + 168 + 40;
  s.put("selectedClass", 40, check);
  s.text("记住密码", 30, inkSoft, 92, check + 20);
  const double buttons = check + 40 + 60;
  s.nine("registerBackgroundClass", 10, 71, 10, 280, 40, buttons, 260, 81);
  s.centred("registerTextClass", 170, buttons + 40.5);
  s.nine("loginBackgroundClass", 10, 71, 10, 280, 340, buttons, 260, 81);
  s.centred("loginTextClass", 470, buttons + 40.5);
  s.centred("loginErrorClass", 220, check + 70);
  s.text("用户名或密码错误", 24, danger, 246, check + 70);
  const double guest = buttons + 81 + 20 + 20;
  // Measured at the size and weight of the text drawn next, so that it ends 40 pixels from the
  // right edge and the underline matches its width.
  const double gw = Canvas::measure("我是游客，体验一下", 30, Weight::Regular);
  s.text("我是游客，体验一下", 30, primary, kW - 40 - gw, guest);
  s.canvas().line(kW - 40 - gw, guest + 20, kW - 40, guest + 20, primary, 1.5);
  const double free = kH - (guest + 20) - 40;
  // Leaves 40 pixels below the underline, then puts 38.2 percent of the spare height above the
  // logo. For a logo 200 high, free is 510 and the logo starts at 626 + 0.382 * 310, about 744.
  const double logoY = guest + 20 + 40 + 0.382 * (free - s.height("backgroundLogoClass"));
  s.put("backgroundLogoClass", (kW - s.width("backgroundLogoClass")) / 2.0, logoY);
  s.nine("colorLineClass", 1, 5, 1, 639, 0, kH - 6, kW, 6);
}

void lessons(Screen& s) {
  s.nine("appBackgroundClass", 35, 1030, 10, 606, 0, 0, kW, kH);
  s.titleBar("titleLessonArrangementClass");
  s.put("logoutClass", kW - 20 - s.width("logoutClass"), (92 - s.height("logoutClass")) / 2.0);
  const double top = 92;
  // The calendar picture sets the card's height, with 17 pixels of space above and below it.
  const int card = s.height("calendarBackgroundClass") + 34;
  const char* titles[][3] = {{"05/20", "今天(19:30)", "新概念英语 第二册"},
                             {"05/21", "明天", "剑桥少儿英语 二级"},
                             {"05/24", "四天后", "日常口语 旅行篇"},
                             {"06/02", "一周后", "新概念英语 第二册"}};
  const double listY = top + 98;
  s.nine("lessonCardPanelsSpriteBackgroundClass", 15, 816, 15, 617, 9, listY, 622,
         kH - 111 - listY);
  for (int i = 0; i < 4; ++i) {
    // The 6 pixels between cards hold the divider, which is drawn after the first three cards
    // only.
    const double y = listY + i * (card + 6);
    const bool today = i == 0, pressed = i == 1;
    if (pressed) {
      s.nine("lessonArrangementPanelBackgroundSelectedClass", 15, 139, 15, 625, 9, y, 622, card);
    }
    s.put(today ? "calendarBackground_selectedClass" : "calendarBackgroundClass", 30, y + 17);
    s.text(titles[i][0], 28, today ? accentDark : primaryDark, 90, y + 17 + 50, true, Weight::Bold);
    s.text(titles[i][1], 20, today ? accentDark : inkSoft, 90, y + 17 + 90, true);
    // The local name hides the palette's from its own initializer on, hence the qualified
    // palette::ink here.
    Color ink = pressed ? white : palette::ink;
    s.text(titles[i][2], 28, ink, 175, y + 55, false, Weight::Bold);
    s.text("Lesson 12", 24, pressed ? white : muted, 175, y + 112);
    s.centred(pressed ? "enter_selectedClass"
              : today ? "enterTodayClass"
                      : "enterClass",
              585, y + card / 2.0);
    if (i < 3) s.nine("lineClass", 1, 5, 1, 551, 30, y + card, 562, 6);
  }
  // The strip ends at 190, exactly where the list starts, and is painted after the cards so that
  // it lies over their top edge.
  s.nine("lessonArrangementTitleBackgroundClass", 20, 79, 20, 621, 0, top, kW, 98);
  // Icon, a gap of 40 and text are measured as one block and centred together.
  const double hw =
      s.width("calendarClass") + 40 + Canvas::measure("近期课程安排", 30, Weight::Bold);
  s.put("calendarClass", (kW - hw) / 2, top + 42 - s.height("calendarClass") / 2.0);
  s.text("近期课程安排", 30, palette::ink, (kW - hw) / 2 + s.width("calendarClass") + 40, top + 42,
         false, Weight::Bold);
  s.tabBar(0);
}

void review(Screen& s) {
  s.nine("appBackgroundClass", 35, 1030, 10, 606, 0, 0, kW, kH);
  s.titleBar("titleLessonReviewClass");
  // Moves down past every block: the first heading is at 92, its rows at 153 and 294, the second
  // heading at 435 and its single row at 496.
  double y = 92;
  for (int g = 0; g < 2; ++g) {
    s.nine("monthlyGatherTitleBackgroundClass", 10, 52, 10, 631, 0, y, kW, 61);
    s.text(g == 0 ? "2013年05月" : "2013年04月", 28, palette::ink, 24, y + 30, false, Weight::Bold);
    s.centred("lessonCountBackgroundClass", kW - 60, y + 30);
    s.text(g == 0 ? "2" : "1", 24, palette::ink, kW - 60, y + 30, true);
    y += 61;
    for (int i = 0; i < (g == 0 ? 2 : 1); ++i) {
      const bool pressed = g == 0 && i == 1;
      s.nine(pressed ? "lessonCardBackgroundSelectedClass" : "lessonCardBackgroundClass", 1, 140,
             135, 631, 0, y, kW, 141);
      s.text(i == 0 ? "周一" : "周五", 24, muted, 65, y + 40, true);
      s.text(i == 0 ? "20" : "03", 48, palette::ink, 65, y + 90, true, Weight::Bold);
      s.text("新概念英语 第二册", 28, palette::ink, 160, y + 36, false, Weight::Bold);
      s.text("Lesson 12", 24, inkSoft, 160, y + 72);
      s.text("19:30 - 20:15", 24, muted, 160, y + 108);
      const char* badge = i == 0 ? "lessonStatePassClass" : "lessonStateUnknownClass";
      s.put(badge, 330, y + 90);
      // The badge's own width gives the centre of its caption, so the text stays in the middle
      // whichever badge is used.
      s.text(i == 0 ? "已出席" : "正在登记中", 20, white, 330 + s.width(badge) / 2.0, y + 108,
             true);
      s.centred(pressed ? "enter_selectedClass" : "enterClass", kW - 30 - 22, y + 70);
      y += 141;
    }
  }
  s.tabBar(1);
}

void detail(Screen& s) {
  s.nine("appBackgroundClass", 35, 1030, 10, 606, 0, 0, kW, kH);
  s.titleBar("titleLessonArrangementClass");
  s.put("backClass", 16, (92 - s.height("backClass")) / 2.0);
  const double cy = 92 + 20;
  s.nine("lessonIntroduceBackgroundClass", 75, 210, 10, 380, 22, cy, 596, 260);
  s.text("新概念英语 第二册 Lesson 12 Travel plans", 26, palette::ink, kW / 2.0, cy + 37, true,
         Weight::Bold);
  s.put("teacherPicBackgroundClass", 46, cy + 95);
  s.text("教师 :", 24, muted, 190, cy + 120);
  s.text("Emily", 28, palette::ink, 190, cy + 160, false, Weight::Bold);
  // Starts 75 pixels left of x = 108, the point on which the caption below is centred.
  s.put("durationBackgroundClass", 46 + 62 - 75, cy + 95 + 127 - 20);
  s.text("时长 : 45分钟", 18, accentDark, 46 + 62, cy + 95 + 127 - 3, true);
  // Counts back from the card's right edge at 618: 20 pixels of margin and a 230-pixel panel put
  // its left side at 368. The date and time centre on 483, the panel's middle.
  s.put("detailCalendarBackgroundClass", 22 + 596 - 20 - 230, cy + 95);
  s.text("2013/05/20", 26, primaryDark, 22 + 596 - 20 - 115, cy + 95 + 32, true, Weight::Bold);
  s.text("19:30 - 20:15", 22, inkSoft, 22 + 596 - 20 - 115, cy + 95 + 66, true);
  // Shared by reference with header and row, which paint at y and then advance it by 69 and 150.
  // Their call order is the layout: starting from 392, the list closes at 1035, inside the
  // 1136-pixel screen.
  double y = cy + 280;
  const double x = 40, w = 560;
  s.nine("resourceUpBackgroundClass", 1, 7, 15, 625, x, y, w, 8);
  y += 8;
  auto header = [&](std::string_view t) {
    s.nine("detailResourceTitleBackgroundClass", 10, 59, 15, 625, x, y, w, 69);
    s.text(t, 26, palette::ink, x + 24, y + 34, false, Weight::Bold);
    y += 69;
  };
  // Here state is the entry name of the picture at the right end, while name is text to show.
  // Sound rows get the extra horn picture.
  auto row = [&](bool pdf, bool pressed, const char* state, std::string_view name) {
    s.nine(pressed ? "detailResourceBackgroundSelectedClass" : "detailResourceBackgroundClass", 10,
           140, 15, 625, x, y, w, 150);
    s.put(pdf ? "pdfIconClass" : "soundIconClass", x + 24, y + 39);
    s.text(name, 28, palette::ink, x + 110, y + 55, false, Weight::Bold);
    s.text("1024kb", 22, muted, x + 110, y + 98);
    if (!pdf) s.put("hornClass", x + 210, y + 82);
    s.centred(state, x + w - 50, y + 75);
    y += 150;
  };
  header("课件");
  row(true, false, "resourceStateMouseUpClass", "Travel plans");
  header("音频");
  row(false, true, "resourceEnterClass", "20130520上课录音");
  header("评价");
  s.nine("detailResourceBackgroundClass", 10, 140, 15, 625, x, y, w, 110);
  s.text("课堂表现很好，口语流利，继续加油！", 24, inkSoft, x + 24, y + 50);
  y += 110;
  s.nine("resourceDownBackgroundClass", 1, 17, 15, 625, x, y, w, 18);
}

void player(Screen& s) {
  s.canvas().clear(Color(0xEEF3F9));
  s.nine("resourceTitleBackgroundClass", 10, 78, 10, 630, 0, 0, kW, 88);
  s.put("pdfBackClass", 16, 14);
  s.text("20130520上课录音", 30, palette::ink, kW / 2.0, 88 + 30 + 20, true, Weight::Bold);
  const double area = 88 + 30 + 40;
  // The height left after the fixed parts, 570 pixels. Of it, spacing takes (570 - 80) / 4 =
  // 122.5, cut to 122 so that the parts below start on whole pixels.
  const double F = kH - 88 - 30 - 40 - 138 - 270;
  const double spacing = static_cast<int>((F - 80) / 4);
  // Gives 422, so the 128-pixel table ends at 550, exactly where the sound view begins.
  const double tableY = area + spacing + 270 - 128;
  s.nine("tableClass", 122, 125, 110, 530, 0, tableY, kW, 128);
  // Shadows go on after the table and before the buttons, so they fall on the table but stay
  // behind the buttons.
  s.put("playShadowClass", 200 - 70, tableY + 48);
  s.put("stopShadowClass", 420 - 50, tableY + 52);
  s.put("playClass", 200 - 70, tableY - 90);
  s.put("stopInvalidClass", 420 - 50, tableY - 46);
  const double timeY = area + spacing + 270;
  s.nine("soundViewBackgroundClass", 10, 543, 10, 630, 0, timeY, kW, kH - timeY);
  s.text("00:12:05", 24, inkSoft, 30, timeY + 69);
  s.text("00:45:00", 24, inkSoft, kW - 130, timeY + 69);
  s.nine("timeLineBackgroundClass", 4, 7, 10, 446, 140, timeY + 64, 360, 10);
  // The played part matches the times shown: 725 of 2700 seconds over 360 pixels is about 96. The
  // marker is therefore centred on 140 + 96 = 236.
  s.nine("timeLineClass", 4, 7, 10, 446, 140, timeY + 64, 96, 10);
  s.centred("playerIconClass", 236, timeY + 69);
  // Makes the frame 425 high, from 688 to 1113, which leaves the same 23 pixels below it as at its
  // sides.
  const double frameH = F - spacing - 23;
  s.nine("waveBackgroundClass", 20, 207, 30, 610, 23, timeY + 138, kW - 46, frameH);
  cairo_t* cr = s.canvas().cr();
  // Starts the curve on an empty path, so that no earlier outline is stroked with it.
  cairo_new_path(cr);
  const double ax = 23 + 30, aw = kW - 46 - 60, ay = timeY + 138 + 20, ah = frameH - 40;
  cairo_move_to(cr, ax, ay + ah);
  for (int i = 1; i < 256; ++i) {
    // A ripple that fades to the right. The bracket stays between 0.2 and 1, so v is above 0 and
    // below 0.7 and the curve keeps inside the frame; it is subtracted because y grows downwards.
    const double v = 0.7 * std::exp(-i / 40.0) * (0.6 + 0.4 * std::sin(i * 0.7));
    cairo_line_to(cr, ax + aw / 256 * i, ay + ah - ah * v);
  }
  s.canvas().stroke(Color(0x2F7FE0), 1);
}

void settings(Screen& s) {
  s.nine("appBackgroundClass", 35, 1030, 10, 606, 0, 0, kW, kH);
  s.titleBar("titleMoreClass");
  double y = 92 + 30;
  const double x = 20, w = 600;
  // Draws a section title and moves y past it, so the panel that follows can be placed at y
  // directly. The three panels start at 172, 399 and 661, and the last ends at 933, above the tab
  // bar at 1025.
  auto heading = [&](std::string_view t) {
    s.text(t, 30, muted, x + 10, y + 20);
    y += 50;
  };
  heading("课件管理");
  s.nine("moreArrangeBackgroundClass", 15, 132, 15, 569, x, y, w, 147);
  s.text("自动下载课件", 30, palette::ink, x + 24, y + 45);
  // Counts back from the panel's right edge: 24 pixels of margin, then a field 200 wide. The knob
  // sits 5 pixels inside it.
  s.put("selectedBackgroundClass", x + w - 24 - 200, y + 13);
  s.put("onIconClass", x + w - 24 - 200 + 5, y + 18);
  s.text("当有WIFI时，系统检测到有课件，会自动下载。", 24, muted, x + 24, y + 110);
  y += 147 + 30;
  heading("课程显示");
  s.nine("moreShowBackgroundClass", 15, 167, 15, 569, x, y, w, 182);
  for (int r = 0; r < 2; ++r) {
    const double ry = y + 45 + r * 91;
    s.text(r == 0 ? "近期安排显示" : "回顾课程显示", 30, palette::ink, x + 24, ry);
    const double sx = x + 300;
    s.put("selectedBackgroundClass", sx, ry - 32);
    s.put(r == 0 ? "leftIconClickClass" : "leftIconClass", sx + 5, ry - 27);
    // Mirrors the left arrow's 5-pixel inset, taking 54 as the arrow's width.
    s.put("rightIconClass", sx + 200 - 5 - 54, ry - 27);
    s.text(r == 0 ? "10" : "20", 30, palette::ink, sx + 100, ry, true, Weight::Bold);
    s.text("次课", 30, palette::ink, sx + 215, ry);
  }
  y += 182 + 30;
  heading("关于岚栖");
  s.nine("moreAboutBackgroundClass", 15, 257, 15, 569, x, y, w, 272);
  const char* rows[][2] = {
      {"联系电话", "400-000-0000"}, {"电子邮件", "support@quorvia.example"}, {"版本号", "1.04"}};
  for (int r = 0; r < 3; ++r) {
    const double ry = y + 45 + r * 90;
    s.text(rows[r][0], 30, palette::ink, x + 24, ry);
    // The measured width sets the left edge, so values of different lengths all end 24 pixels
    // inside the panel.
    const double vw = Canvas::measure(rows[r][1], 26, Weight::Regular);
    s.text(rows[r][1], 26, muted, x + w - 24 - vw, ry);
  }
  s.tabBar(3);
}

void manager(Screen& s) {
  s.nine("appBackgroundClass", 35, 1030, 10, 606, 0, 0, kW, kH);
  s.titleBar("titleResourceManageClass");
  s.put("editMouseUpClass", kW - 20 - 112, 18);
  s.put("wifiTipClass", (kW - s.width("wifiTipClass")) / 2.0, 0);
  double y = 92;
  s.nine("subheadPanelBackgroundClass", 10, 60, 10, 630, 0, y, kW, 70);
  s.text("正在下载", 28, primary, 160, y + 32, true, Weight::Bold);
  s.text("下载完成", 28, muted, 480, y + 32, true);
  s.put("subheadPanelArrowsClass", 160 - 50, y + 70 - 12);
  y += 70;
  const char* states[] = {"loadingState2Class", "loadingState1Class", "loadingState3Class"};
  for (int i = 0; i < 3; ++i) {
    // Rows are 133 high but 134 apart, so one pixel of background shows between them as a divider.
    s.canvas().roundRect(0, y, kW, 133, 0);
    s.canvas().fill(paper);
    s.put(i == 1 ? "soundIconClass" : "pdfIconClass", 24, y + 30);
    s.text(i == 1 ? "20130520上课录音" : "Travel plans", 28, palette::ink, 110, y + 35, false,
           Weight::Bold);
    s.text("2048Kb", 24, muted, 470, y + 35);
    s.canvas().line(110, y + 62, 560, y + 62, line, 1);
    if (i == 2) {
      s.text("请点击重新下载", 24, accentDark, 110, y + 95);
    } else {
      s.nine("progressBarBackgroundClass", 5, 6, 10, 367, 110, y + 90, 440, 10);
      s.canvas().roundRect(110, y + 90, i == 0 ? 260 : 0, 10, 0);
      cairo_save(s.canvas().cr());
      // The bar is laid out at its full 440 pixels and clipped to the progress, so its rounded
      // left end is not squeezed. The first row shows 260 pixels, the second none; the third is
      // the failed state and has no bar.
      cairo_rectangle(s.canvas().cr(), 110, y + 90, i == 0 ? 260 : 0, 10);
      cairo_clip(s.canvas().cr());
      s.nine("progressBarClass", 5, 6, 4, 374, 110, y + 90, 440, 10);
      cairo_restore(s.canvas().cr());
    }
    s.centred(states[i], 595, y + 66);
    y += 134;
  }
  // Edit mode's delete bar in place of the tab bar.
  const double bar = kH - 111;
  s.canvas().roundRect(0, bar, kW, 111, 0);
  s.canvas().fill(Color(0x4A5663));
  s.nine("deleteBackgroundMouseUpClass", 15, 66, 15, 585, 20, bar + 15, 600, 81);
  // Centres a 40-pixel icon, a 20-pixel gap and the text as one group. With text 100 wide, gx is
  // 240 and the text starts at 300.
  const double lw = Canvas::measure("删除(2)", 30, Weight::Bold);
  const double gx = (kW - (40 + 20 + lw)) / 2;
  s.put("deleteIconClass", gx, bar + 55.5 - 20);
  s.text("删除(2)", 30, danger, gx + 60, bar + 55.5, false, Weight::Bold);
}

void intro(Screen& s) {
  // The last slide: a slide fitted to the screen's height over its background.
  const double scale = kH / static_cast<double>(s.height("introduceBackground1Class"));
  // Only the height is fitted, so the width may differ from the screen's. A 400 by 568 slide
  // doubles to 800 wide and starts at -80, and the canvas cuts off both sides.
  const double bw = s.width("introduceBackground1Class") * scale;
  s.put("introduceBackground1Class", (kW - bw) / 2, 0, bw, kH);
  const double fw = s.width("introduce3Class") * scale + 1;
  s.put("introduce3Class", (kW - fw) / 2, 0, fw, kH);
  // Cut from 931.52 to 931, so that the button's nine-slice cells fall on whole pixels.
  const double by = static_cast<int>(kH * 0.82);
  s.nine("startBackgroundClass", 10, 70, 10, 410, 95, by, kW - 190, 74);
  s.centred("startTextClass", kW / 2.0, by + 37);
  const double dy = kH * 0.95;
  for (int i = 0; i < 4; ++i) {
    s.centred(i == 3 ? "introduceIconSelectedClass" : "introduceIconClass",
              kW / 2.0 + (i - 1.5) * 50, dy);
  }
}

void overlays(Screen& s) {
  // Paints the complete lesson screen first; the half-black layer then dims it, and both dialogs
  // come afterwards so that they keep their full brightness.
  lessons(s);
  Canvas& c = s.canvas();
  c.roundRect(0, 0, kW, kH, 0);
  c.fill(black.alpha(0.5));
  // Reminder at the top.
  const int ch = s.height("clockBackgroundClass");
  s.nine("clockBackgroundClass", 10, 320, 10, 630, 0, 0, kW, ch);
  s.put("clockIconClass", (kW - s.width("clockIconClass")) / 2.0, 40);
  s.text("明天就要上课了，快去下载课件吧。", 30, palette::ink, kW / 2.0, 160, true);
  const int bh = s.height("clockDelayClass");
  // Both buttons take their top from this one's height, so they line up and it ends 60 pixels
  // above the panel's bottom.
  s.put("clockDelayClass", 40, ch - 60 - bh);
  s.put("clockCanelClass", kW - 40 - s.width("clockCanelClass"), ch - 60 - bh);
  // Exit dialog in the middle.
  const int eh = s.height("exitBackgroundClass");
  const double ey = (kH - eh) / 2.0;
  s.nine("exitBackgroundClass", 10, 323, 10, 565, 40, ey, 560, eh);
  s.text("退出", 36, white, 65, ey + 50, false, Weight::Bold);
  s.text("您是否要退出岚栖语坊？", 24, white, 65, ey + 130);
  // Two 220-pixel buttons leave 120 pixels, shared as three gaps of 40, so the buttons start at 80
  // and 340.
  const double gap = (560 - 2 * 220) / 3.0;
  s.put("exitCancelClass", 40 + gap, ey + eh - 30 - 76);
  s.put("exitConfirmClass", 40 + 2 * gap + 220, ey + eh - 30 - 76);
}

}  // namespace

// Files are named like prefix-login.png. The result is true only if every screen found all its
// pictures and was saved. Paths are appended to written, which may be null and is not cleared
// first.
bool writeMockups(const std::string& prefix, std::vector<std::string>* written) {
  struct Mock {
    const char* name;
    void (*build)(Screen&);
  };
  const Mock mocks[] = {{"login", login},     {"lessons", lessons},   {"review", review},
                        {"detail", detail},   {"player", player},     {"settings", settings},
                        {"manager", manager}, {"overlays", overlays}, {"intro", intro}};
  bool ok = true;
  for (const Mock& m : mocks) {
    // A new Screen for each mock gives it an empty canvas and its own failure flag, at the cost of
    // drawing shared pictures again.
    Screen s;
    m.build(s);
    const std::string path = prefix + "-" + m.name + ".png";
    // The write stands first in the expression, so an earlier failure does not short-circuit it
    // and the remaining screens are still saved.
    ok = s.write(path) && ok;
    // Recorded whether or not the write succeeded.
    if (written) written->push_back(path);
  }
  return ok;
}

}  // namespace quorvia::art
