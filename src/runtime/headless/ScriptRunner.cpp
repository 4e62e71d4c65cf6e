/*
 * Drives an application from a text script, one command per line, and stops at the first line that
 * fails, reporting the reason and the texts then on screen. runFile() reads the script, run()
 * splits it into lines, and command() turns each one into stage input, clock changes or checks.
 * Time passes through step(), which runs a frame and then moves the test clock by the frame
 * interval. Checks and text taps look at the screen through visibleTexts(), which walks the node
 * tree in drawing order and cuts away what clips, the screen edge and opaque covers hide.
 */
#include "runtime/headless/ScriptRunner.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdlib>
#include <fstream>
#include <ostream>
#include <sstream>
#include <thread>

#include "runtime/app/Application.h"
#include "runtime/app/Backend.h"
#include "runtime/app/Clock.h"
#include "runtime/display/Bitmap.h"
#include "runtime/display/BitmapData.h"
#include "runtime/display/Graphics.h"
#include "runtime/display/Stage.h"
#include "runtime/display/TextField.h"
#include "runtime/media/ImageDecoder.h"
#include "runtime/net/HttpClient.h"
#include "runtime/net/NetworkInfo.h"

namespace rt {

namespace {

// Strips \r as well, because getline leaves it at the end of lines from a file with \r\n endings.
// A string of blanks alone gives an empty one.
std::string trim(const std::string& s) {
  size_t b = s.find_first_not_of(" \t\r");
  if (b == std::string::npos) return {};
  size_t e = s.find_last_not_of(" \t\r");
  return s.substr(b, e - b + 1);
}

// Accepts a string only if the number runs to its very end, so "12" passes and "12a" fails. `out`
// is written on success alone, which lets callers preset a default.
bool parseInt(const std::string& s, long long* out) {
  if (s.empty()) return false;
  char* end = nullptr;
  long long v = std::strtoll(s.c_str(), &end, 10);
  if (*end != '\0') return false;
  *out = v;
  return true;
}

bool parseNumber(const std::string& s, double* out) {
  if (s.empty()) return false;
  char* end = nullptr;
  double v = std::strtod(s.c_str(), &end);
  // An overflowing value such as "1e999" becomes infinity in strtod, and "inf" or "nan" parse as
  // numbers too. All of them are refused here, so that no coordinate or scale is ever non-finite.
  if (*end != '\0' || !std::isfinite(v)) return false;
  *out = v;
  return true;
}

Rect intersect(const Rect& a, const Rect& b) {
  double l = std::max(a.x, b.x), t = std::max(a.y, b.y);
  double r = std::min(a.right(), b.right()), btm = std::min(a.bottom(), b.bottom());
  // Rectangles that merely touch share no area and count as apart: x 0..10 and x 10..20 give r = l
  // = 10 and so the empty result.
  if (r <= l || btm <= t) return {};
  return {l, t, r - l, btm - t};
}

// The part of a node's rectangle `r` (in its content coordinates) that shows
// on screen: every node up the chain visible and not transparent, cut by
// every clip on the way and by the screen. Empty when nothing shows.
Rect shownPart(const Node& node, const Rect& r, const Stage& stage) {
  // From here on the rectangle is in global coordinates, so each clip met on the way up is mapped
  // to global with the matrix of its own node before it is intersected.
  Rect shown = node.contentToGlobal().apply(r);
  for (const Node* n = &node; n; n = n->parent()) {
    if (!n->visible || n->alpha <= 0) return {};
    Matrix m = n->contentToGlobal();
    // A zero determinant means the node is squashed to a line or a point, for instance by a scale
    // of 0, and nothing of it can show.
    if (m.a * m.d - m.b * m.c == 0) return {};
    if (n->scrollRect) {
      const Rect& s = *n->scrollRect;
      shown = intersect(shown, m.apply(Rect{s.x, s.y, s.width, s.height}));
    }
    if (n->mask) shown = intersect(shown, m.apply(*n->mask));
    if (shown.empty()) return {};
  }
  // A chain that does not end at this stage belongs to a detached tree, which is not on screen
  // however visible its nodes are.
  if (&stage != node.stage()) return {};
  return intersect(shown, Rect{0, 0, static_cast<double>(stage.stageWidth()),
                               static_cast<double>(stage.stageHeight())});
}

// Whether every pixel of a picture is opaque (kept per picture version).
bool opaquePicture(const BitmapData& data, OpaqueCache& cache) {
  // Scanning every pixel is costly and visibleTexts() may run once per frame in a wait, so the
  // answer is reused while the picture's version stays the same and worked out again after it
  // changes.
  auto it = cache.find(&data);
  if (it != cache.end() && it->second.first == data.version()) return it->second.second;
  // A picture without pixels starts as not opaque, since it can hide nothing. The loop stops at
  // the first pixel whose top byte, the alpha, is below 0xFF.
  bool opaque = data.width() > 0 && data.height() > 0;
  const uint32_t* p = data.pixels();
  for (size_t i = 0, n = static_cast<size_t>(data.width()) * data.height(); opaque && i < n; ++i)
    opaque = (p[i] >> 24) == 0xFF;
  cache[&data] = {data.version(), opaque};
  return opaque;
}

// Whether the node and all above it are drawn fully opaque.
bool solid(const Node& n) {
  // Alpha is checked on the whole chain because a half transparent parent lets the background
  // through even where the node itself is opaque.
  for (const Node* p = &n; p; p = p->parent()) {
    if (p->alpha < 1) return false;
  }
  return true;
}

// What covers the screen where a node's own content is drawn: a fully opaque
// picture, an opaque plain rectangle of a drawing, a text field's background.
Rect coverOf(const Node& n, const Stage& stage, OpaqueCache& cache) {
  if (auto* b = dynamic_cast<const Bitmap*>(&n)) {
    if (b->bitmapData && opaquePicture(*b->bitmapData, cache) && solid(n))
      return shownPart(n, b->contentBounds(), stage);
  } else if (auto* s = dynamic_cast<const Sprite*>(&n)) {
    Rect r = s->graphics.opaqueRect();
    if (!r.empty() && solid(n)) return shownPart(n, r, stage);
  } else if (auto* f = dynamic_cast<const TextField*>(&n)) {
    if (f->background && solid(n)) return shownPart(n, f->contentBounds(), stage);
  }
  return {};
}

// Cuts from `r` what a cover drawn above it hides, where the cover spans the
// whole of one side (a bar over the top or bottom, a panel beside it).
Rect uncovered(Rect r, const Rect& c) {
  // The result must stay a single rectangle, so a cover that would leave a hole, a corner or two
  // pieces is ignored and the text counts as shown in full. Example: a text at y 0..40 under a bar
  // at y 0..10 of at least its width keeps y 10..40, while the same bar at y 15..25 changes
  // nothing.
  if (c.empty() || r.empty()) return r;
  // Tolerance of half a unit, so that edges moved slightly by scaling still count as lining up.
  const double e = 0.5;
  if (c.x <= r.x + e && c.right() >= r.right() - e) {
    if (c.y <= r.y + e && c.bottom() > r.y) {
      const double b = r.bottom();
      r.y = std::min(c.bottom(), b);
      r.height = b - r.y;
    } else if (c.bottom() >= r.bottom() - e && c.y < r.bottom()) {
      r.height = std::max(0.0, c.y - r.y);
    }
  } else if (c.y <= r.y + e && c.bottom() >= r.bottom() - e) {
    if (c.x <= r.x + e && c.right() > r.x) {
      const double rt = r.right();
      r.x = std::min(c.right(), rt);
      r.width = rt - r.x;
    } else if (c.right() >= r.right() - e && c.x < r.right()) {
      r.width = std::max(0.0, c.x - r.x);
    }
  }
  if (r.width <= 0 || r.height <= 0) return {};
  return r;
}

void collect(const Node& n, const Stage& stage, std::vector<ScriptRunner::VisibleText>* out,
             std::vector<std::pair<size_t, Rect>>* covers, OpaqueCache& cache) {
  // Invisible nodes end the walk for their whole subtree. A node is handled before its children,
  // and children in list order, which gives the drawing order that findText() relies on.
  if (!n.visible) return;
  if (auto* f = dynamic_cast<const TextField*>(&n)) {
    std::string shown = f->shownText();
    if (!shown.empty()) {
      Rect r = shownPart(*f, f->contentBounds(), stage);
      if (!r.empty()) out->push_back({shown, r, const_cast<TextField*>(f)});
    }
  }
  // A cover hides the texts found before it (drawn below it).
  Rect cover = coverOf(n, stage, cache);
  if (!cover.empty()) covers->push_back({out->size(), cover});
  for (const auto& c : n.children()) collect(*c, stage, out, covers, cache);
}

}  // namespace

ScriptRunner::ScriptRunner(Application& app, TestClock& clock) : app_(app), clock_(clock) {
  // Kept as a double beside the clock's whole milliseconds, so that the fractions of a frame
  // interval add up instead of being lost.
  frameTime_ = static_cast<double>(clock_.nowMs());
}

// The frame runs at the current clock time and the clock moves afterwards. With an interval of
// 33.33 ms from 0, frameTime_ goes 33.33, 66.67, 100 and the clock reads 33, 67, 100, so there is
// no drift over long waits.
void ScriptRunner::step() {
  app_.step();
  frameTime_ += app_.frameIntervalMs();
  auto due = static_cast<int64_t>(std::llround(frameTime_));
  // The clock may already stand at or past the due time, and it is never turned back.
  if (due > clock_.nowMs()) clock_.advance(due - clock_.nowMs());
  // Frames run much faster than real time; while a request is under way or a
  // picture is being decoded, give the peer or the decoding thread a moment,
  // so that a bounded wait measures the app, not the CPU.
  if (workElsewhere()) std::this_thread::sleep_for(std::chrono::milliseconds(2));
}

// Work that real threads or peers do in real time, which the test clock cannot hurry. step()
// sleeps briefly for it and wait-for leaves such frames out of its count.
bool ScriptRunner::workElsewhere() const {
  return app_.http().active() > 0 || app_.images().pending() > 0;
}

std::vector<ScriptRunner::VisibleText> ScriptRunner::visibleTexts() const {
  std::vector<VisibleText> all;
  std::vector<std::pair<size_t, Rect>> covers;
  collect(app_.stage(), app_.stage(), &all, &covers, opaque_);
  // A text counts only where no opaque node drawn above it hides it.
  std::vector<VisibleText> out;
  for (size_t i = 0; i < all.size(); ++i) {
    Rect r = all[i].rect;
    for (const auto& [before, cover] : covers) {
      if (before > i) r = uncovered(r, cover);
      if (r.empty()) break;
    }
    if (r.empty()) continue;
    // The cut rectangle is handed on, not the full one, so that tap-text aims at the middle of
    // what can still be seen and does not hit the cover.
    all[i].rect = r;
    out.push_back(std::move(all[i]));
  }
  return out;
}

bool ScriptRunner::textVisible(const std::string& text) const {
  for (const auto& t : visibleTexts()) {
    if (t.text.find(text) != std::string::npos) return true;
  }
  return false;
}

// An exact match beats a longer text that contains the words, even one drawn above it: "OK" picks
// the "OK" button rather than "Press OK to go on". The result points into `texts`, so the caller
// must keep that vector while using it. Null means no match.
const ScriptRunner::VisibleText* ScriptRunner::findText(const std::vector<VisibleText>& texts,
                                                        const std::string& text) {
  // Texts come in drawing order, so the last match is the top-most one.
  const VisibleText* best = nullptr;
  for (const auto& t : texts) {
    if (t.text == text) best = &t;
  }
  if (best) return best;
  for (const auto& t : texts) {
    if (t.text.find(text) != std::string::npos) best = &t;
  }
  return best;
}

// Finds the switch by its place on screen, since nothing ties it to the label: among nodes that
// carry a checked state and overlap the row vertically, the one whose middle lies closest to the
// row's middle wins. At equal distance the first in drawing order stays. Empty when no such switch
// shows.
std::optional<bool> ScriptRunner::switchInRow(const Rect& row) const {
  std::optional<bool> state;
  double nearest = 0;
  const Stage& stage = app_.stage();
  auto visit = [&](const Node& n, auto& self) -> void {
    if (!n.visible) return;
    if (n.checked) {
      const Rect r = shownPart(n, n.bounds(), stage);
      const double distance = std::abs(r.y + r.height / 2 - (row.y + row.height / 2));
      if (!r.empty() && r.y < row.bottom() && r.bottom() > row.y &&
          (!state || distance < nearest)) {
        state = *n.checked;
        nearest = distance;
      }
    }
    for (const auto& c : n.children()) self(*c, self);
  };
  visit(stage, visit);
  return state;
}

bool ScriptRunner::runFile(const std::string& path, std::ostream& err) {
  std::ifstream in(path, std::ios::binary);
  if (!in) {
    err << path << ": cannot read the script\n";
    return false;
  }
  std::stringstream ss;
  ss << in.rdbuf();
  return run(ss.str(), path, err);
}

bool ScriptRunner::run(const std::string& script, const std::string& name, std::ostream& err) {
  std::istringstream in(script);
  std::string raw;
  int lineNo = 0;
  while (std::getline(in, raw)) {
    ++lineNo;
    std::string line = trim(raw);
    if (line.empty() || line[0] == '#') continue;
    std::string reason;
    // This is the one command that passes once the application has quit. It is tested before the
    // general check below, which fails every other command from then on.
    if (line == "expect-ended") {
      if (app_.quitting()) continue;
      reason = "the application is still running";
    } else if (app_.quitting()) {
      reason = "the application has ended";
    } else if (command(line, &reason)) {
      continue;
    }
    err << name << ":" << lineNo << ": " << line << ": " << reason << "\n";
    auto texts = visibleTexts();
    err << "visible texts (" << texts.size() << "):";
    for (const auto& t : texts) err << " [" << t.text << "]";
    err << "\n";
    return false;
  }
  return true;
}

bool ScriptRunner::command(const std::string& line, std::string* reason) {
  size_t sp = line.find(' ');
  std::string cmd = line.substr(0, sp);
  // `rest` keeps the inner spaces for commands that take text, while `words` splits it for those
  // that take numbers. Because of the trimming, a script cannot type or expect blanks at either
  // end of a text.
  std::string rest = sp == std::string::npos ? std::string() : trim(line.substr(sp + 1));
  std::istringstream args(rest);
  std::vector<std::string> words;
  for (std::string w; args >> w;) words.push_back(w);
  Stage& stage = app_.stage();

  auto numbers = [&](size_t count, std::vector<double>* out) {
    if (words.size() != count) return false;
    for (const auto& w : words) {
      double v = 0;
      if (!parseNumber(w, &v)) return false;
      out->push_back(v);
    }
    return true;
  };
  // A frame count.
  auto frames = [&](const std::string& w, long long* n) {
    return parseInt(w, n) && *n >= 0 && *n <= 10'000'000;
  };

  // "on WxH COMMAND": the command only where the stage has that many units
  // (a tour's taps on a screen whose layout places a control elsewhere).
  if (cmd == "on") {
    int w = 0, h = 0;
    char x = 0;
    std::istringstream size(words.empty() ? std::string() : words[0]);
    const size_t at = rest.find(' ');
    // Reading the second number must use up the word, which eof() shows: "750x1334" passes,
    // "750x1334a" does not.
    if (words.size() < 2 || !(size >> w >> x >> h) || x != 'x' || !size.eof() ||
        at == std::string::npos) {
      *reason = "usage: on WxH COMMAND";
      return false;
    }
    // On another stage size the line counts as passed, and the inner command is not even checked
    // for errors.
    if (w != stage.stageWidth() || h != stage.stageHeight()) return true;
    return command(trim(rest.substr(at + 1)), reason);
  }
  if (cmd == "frame-stats-reset") {
    app_.resetFrameStats();
    return true;
  }
  if (cmd == "wait") {
    long long n = 0;
    if (words.size() != 1 || !frames(words[0], &n)) {
      *reason = "usage: wait N";
      return false;
    }
    // Quitting ends the wait early without an error, so that expect-ended can follow on the next
    // line.
    for (long long i = 0; i < n && !app_.quitting(); ++i) step();
    return true;
  }
  if (cmd == "tap") {
    std::vector<double> v;
    if (!numbers(2, &v)) {
      *reason = "usage: tap X Y";
      return false;
    }
    // One frame runs between press and release, so the app sees the pointer held down. None runs
    // after the release; what the app does in later frames needs a wait or wait-for before it is
    // checked.
    stage.pointerPress(v[0], v[1]);
    step();
    stage.pointerRelease(v[0], v[1]);
    return true;
  }
  if (cmd == "tap-text") {
    if (rest.empty()) {
      *reason = "usage: tap-text TEXT";
      return false;
    }
    auto texts = visibleTexts();
    const VisibleText* best = findText(texts, rest);
    if (!best) {
      *reason = "no visible text shows this";
      return false;
    }
    double x = best->rect.x + best->rect.width / 2, y = best->rect.y + best->rect.height / 2;
    stage.pointerPress(x, y);
    step();
    stage.pointerRelease(x, y);
    return true;
  }
  if (cmd == "drag") {
    std::vector<double> v;
    // The frame count is read as a double like the coordinates, so it must be whole and within
    // range before the cast to int.
    if (!numbers(5, &v) || v[4] < 1 || v[4] != std::floor(v[4]) || v[4] > 100000) {
      *reason = "usage: drag X1 Y1 X2 Y2 N (N >= 1 frames)";
      return false;
    }
    int n = static_cast<int>(v[4]);
    stage.pointerPress(v[0], v[1]);
    step();
    for (int i = 1; i <= n; ++i) {
      // Each position is computed from the start rather than added up, so the last move lands on
      // the end point. "drag 100 0 200 0 4" moves to x 125, 150, 175 and 200, with a frame after
      // each.
      stage.pointerMove(v[0] + (v[2] - v[0]) * i / n, v[1] + (v[3] - v[1]) * i / n);
      step();
    }
    stage.pointerRelease(v[2], v[3]);
    return true;
  }
  if (cmd == "pinch") {
    std::vector<double> v;
    if (!numbers(4, &v) || v[0] <= 0 || v[1] <= 0) {
      *reason = "usage: pinch SX SY CX CY (factors above 0)";
      return false;
    }
    stage.zoom(v[0], v[1], v[2], v[3]);
    step();
    return true;
  }
  if (cmd == "type") {
    if (!stage.focus()) {
      *reason = "no field has the focus";
      return false;
    }
    stage.textInput(rest);
    return true;
  }
  if (cmd == "paste" || cmd == "compose") {
    if (!stage.focus()) {
      *reason = "no field has the focus";
      return false;
    }
    if (rest.empty()) {
      *reason = "usage: " + cmd + " TEXT";
      return false;
    }
    if (cmd == "paste") {
      // Through the clipboard, as Ctrl+V and the paste bubble take it.
      app_.backend().setClipboardText(rest);
      stage.paste();
      return true;
    }
    // An input method's composition: shown in the field for a frame, then
    // committed.
    TextField* field = stage.focus();
    // The field was taken before the frame runs, because the app could move the focus during it
    // and the check below must look at the field that was composing.
    stage.compose(rest);
    step();
    bool shown = false;
    for (const auto& t : visibleTexts())
      shown = shown || (t.field == field && t.text.find(rest) != std::string::npos);
    if (!shown) {
      *reason = "the composition is not shown in the field";
      return false;
    }
    stage.textInput(rest);
    return true;
  }
  if (cmd == "key") {
    if (rest == "back") {
      stage.backKey();
      return true;
    }
    if (rest == "return" || rest == "tab") {
      if (!stage.focus()) {
        *reason = "no field has the focus";
        return false;
      }
      if (rest == "return")
        stage.keyReturn();
      else
        stage.keyTab();
      return true;
    }
    long long n = 1;
    // n stays 1 when no count is given. A count of 0 is allowed and deletes nothing.
    if (!words.empty() && words[0] == "backspace" &&
        (words.size() == 1 || (words.size() == 2 && frames(words[1], &n)))) {
      for (long long i = 0; i < n; ++i) stage.backspace();
      return true;
    }
    *reason = "usage: key back | key return | key tab | key backspace [N]";
    return false;
  }
  if (cmd == "clock") {
    long long ms = 0;
    if (rest.size() < 2 || rest[0] != '+' || !parseInt(rest.substr(1), &ms) || ms < 0) {
      *reason = "usage: clock +MS";
      return false;
    }
    clock_.advance(ms);
    // Without this, frameTime_ would lag behind the clock after the jump, and step() would leave
    // the clock standing until enough frames had caught up. After "clock +5000" at 1000, the next
    // frame is due one interval after 6000.
    frameTime_ = static_cast<double>(clock_.nowMs());
    return true;
  }
  if (cmd == "network") {
    if (rest != "wifi" && rest != "mobile" && rest != "none") {
      *reason = "usage: network wifi|mobile|none";
      return false;
    }
    app_.network().force(rest);
    return true;
  }
  if (cmd == "shot") {
    // "shot PATH" or "shot PATH SCALE" (0 < SCALE <= 1, for small copies).
    std::string path = rest;
    double scale = 1;
    size_t last = rest.find_last_of(' ');
    // The last word is a scale only if it reads as a number, so a path may hold spaces: "shot my
    // page.png" keeps the whole path at scale 1, and "shot page.png 0.5" saves at half size.
    if (last != std::string::npos && parseNumber(rest.substr(last + 1), &scale)) {
      path = trim(rest.substr(0, last));
    } else {
      scale = 1;
    }
    if (path.empty() || !(scale > 0 && scale <= 1)) {
      *reason = "usage: shot PATH [SCALE]";
      return false;
    }
    // Draws the state as it stands, without a step() first, so that the picture belongs to the
    // moment the script has reached.
    app_.renderFrame();
    const BitmapData& frame = app_.frame();
    bool written = false;
    if (scale == 1) {
      written = frame.writePng(path.c_str());
    } else {
      // At least one pixel each way, as a tiny scale would otherwise round a side to 0.
      int w = std::max(1, static_cast<int>(std::lround(frame.width() * scale)));
      int h = std::max(1, static_cast<int>(std::lround(frame.height() * scale)));
      BitmapData small(w, h);
      small.drawBitmap(frame, {0, 0, double(frame.width()), double(frame.height())},
                       {0, 0, double(w), double(h)}, true);
      written = small.writePng(path.c_str());
    }
    if (!written) {
      *reason = "cannot write the picture";
      return false;
    }
    return true;
  }
  if (cmd == "expect" || cmd == "expect-not") {
    if (rest.empty()) {
      *reason = "usage: " + cmd + " TEXT";
      return false;
    }
    bool seen = textVisible(rest);
    if (seen == (cmd == "expect")) return true;
    *reason = seen ? "the text is visible" : "no visible text contains this";
    return false;
  }
  if (cmd == "expect-switch") {
    const bool on = !words.empty() && words.back() == "on";
    const size_t last = rest.find_last_of(' ');
    const std::string text = last == std::string::npos ? std::string() : trim(rest.substr(0, last));
    // The text is everything before the last word and may contain spaces. If it is not empty,
    // `words` is not either, which is what allows words.back() here.
    if (text.empty() || (!on && words.back() != "off")) {
      *reason = "usage: expect-switch TEXT on|off";
      return false;
    }
    auto texts = visibleTexts();
    const VisibleText* row = findText(texts, text);
    if (!row) {
      *reason = "no visible text shows this";
      return false;
    }
    const std::optional<bool> state = switchInRow(row->rect);
    if (!state) {
      *reason = "no switch shows in the row of this text";
      return false;
    }
    if (*state == on) return true;
    *reason = std::string("the switch is ") + (*state ? "on" : "off");
    return false;
  }
  if (cmd == "wait-for" || cmd == "wait-for-not") {
    const bool want = cmd == "wait-for";
    long long n = 0;
    size_t last = rest.find_last_of(' ');
    std::string text = last == std::string::npos ? std::string() : trim(rest.substr(0, last));
    // The empty check comes first because without a space `last` is npos and there is no separate
    // count to read.
    if (text.empty() || !frames(rest.substr(last + 1), &n)) {
      *reason = "usage: " + cmd + " TEXT N";
      return false;
    }
    // N frames of the app's own work. Frames during which a transfer or a
    // decode is under way do not count: on a busy machine those threads lag
    // behind frames that cost nothing, so such frames count as real time
    // instead, up to the N frame intervals the frames would last on a device.
    // The wait ends after N frames at the earliest; without work on other
    // threads, after exactly N.
    const auto start = std::chrono::steady_clock::now();
    const std::chrono::duration<double, std::milli> realBudget(static_cast<double>(n) *
                                                               app_.frameIntervalMs());
    long long ran = 0, counted = 0;
    // The text is looked for before the first frame, so a condition that already holds costs no
    // time, and N = 0 is a plain check.
    while (textVisible(text) != want) {
      if (app_.quitting()) break;
      // Example with N = 60 at 20 ms per frame: with no outside work the loop stops after 60
      // frames. If a download runs throughout, `counted` stays 0 and the loop goes on past 60
      // frames until 1200 ms of real time have gone by.
      if (ran >= n && (counted >= n || std::chrono::steady_clock::now() - start >= realBudget)) {
        break;
      }
      if (!workElsewhere()) ++counted;
      step();
      ++ran;
    }
    // Looked at once more, since the loop may also have ended because the app quit.
    if (textVisible(text) == want) return true;
    *reason = std::string(want ? "not visible" : "still visible") + " after " +
              std::to_string(ran) + " frames";
    return false;
  }
  *reason = "unknown command";
  return false;
}

}  // namespace rt
