/*
 * Shapes, measures, draws and edits the text of one field with pango, and finds its font through
 * fontconfig. Measuring, hit-testing and drawing go through layout(), which puts together the
 * string to show (text or stars, plus the composition) and shapes it again only when that string
 * or a shaping property differs. A rebuild ends in applyAutoSize(), which may move and resize the
 * box, so the box is current only after layout(). Carets and limits count characters while pango
 * counts UTF-8 bytes; utf8Length() and byteOfChar() convert between them. Edits change text and
 * caret first, then dispatch Change.
 */
#include "runtime/display/TextField.h"

#include <cairo.h>
#include <fontconfig/fontconfig.h>
#include <pango/pangocairo.h>

#include <algorithm>
#include <cmath>
#include <map>
#include <mutex>

#include "runtime/display/Fingerprint.h"
#include "runtime/display/Renderer.h"
#include "runtime/display/Stage.h"

namespace rt {

namespace {

constexpr double kGutter = 2;
// The most of a text that is laid out, in bytes (some 5000 Chinese
// characters): a text from outside may be megabytes long, and shaping it
// would hold up the frames for minutes. More is cut with "...".
constexpr size_t kMaxShapedBytes = 16 * 1024;

struct FontState {
  std::mutex lock;
  bool configured = false;
  std::string family = "Noto Sans CJK SC";
  std::string file;
  PangoFontMap* map = nullptr;
  PangoContext* context = nullptr;
};

FontState& fonts() {
  static FontState s;
  return s;
}

std::string familyOfFile(const std::string& file) {
  std::string family;
  int count = 0;
  FcBlanks* blanks = nullptr;
  FcPattern* p = FcFreeTypeQuery(reinterpret_cast<const FcChar8*>(file.c_str()), 0, blanks, &count);
  if (p) {
    FcChar8* fam = nullptr;
    // The name belongs to the pattern, so it is copied out before the pattern is destroyed. A file
    // without a readable name gives an empty string.
    if (FcPatternGetString(p, FC_FAMILY, 0, &fam) == FcResultMatch && fam)
      family = reinterpret_cast<const char*>(fam);
    FcPatternDestroy(p);
  }
  return family;
}

std::string matchFile(const std::string& family) {
  std::string file;
  FcPattern* pat = FcNameParse(reinterpret_cast<const FcChar8*>(family.c_str()));
  // Fontconfig expects both substitutions before a match. The match is the nearest font it has,
  // which need not be of the family asked for.
  FcConfigSubstitute(nullptr, pat, FcMatchPattern);
  FcDefaultSubstitute(pat);
  FcResult r;
  FcPattern* m = FcFontMatch(nullptr, pat, &r);
  if (m) {
    FcChar8* f = nullptr;
    if (FcPatternGetString(m, FC_FILE, 0, &f) == FcResultMatch && f)
      file = reinterpret_cast<const char*>(f);
    FcPatternDestroy(m);
  }
  FcPatternDestroy(pat);
  return file;
}

PangoContext* context() {
  auto& s = fonts();
  // configure() takes the lock, and a std::mutex cannot be taken twice by one thread, so this must
  // not run with the lock held.
  if (!s.configured) Fonts::configure("");
  if (!s.context) {
    s.map = pango_cairo_font_map_new();
    s.context = pango_font_map_create_context(s.map);
    // Metrics independent of any device, so that measuring and drawing agree.
    cairo_font_options_t* opts = cairo_font_options_create();
    cairo_font_options_set_hint_metrics(opts, CAIRO_HINT_METRICS_OFF);
    cairo_font_options_set_hint_style(opts, CAIRO_HINT_STYLE_NONE);
    cairo_font_options_set_antialias(opts, CAIRO_ANTIALIAS_GRAY);
    pango_cairo_context_set_font_options(s.context, opts);
    cairo_font_options_destroy(opts);
  }
  return s.context;
}

int utf8Length(const std::string& s) {
  int n = 0;
  for (unsigned char c : s) {
    // Continuation bytes have the form 10xxxxxx; counting the others counts characters.
    if ((c & 0xC0) != 0x80) ++n;
  }
  return n;
}

// The byte offset of character `index` (the end when there are fewer).
size_t byteOfChar(const std::string& s, int index) {
  // In "a粘b" character 2 starts at byte 4, since the middle one takes three bytes. A negative
  // index matches nothing and gives the end as well.
  int n = 0;
  for (size_t i = 0; i < s.size(); ++i) {
    if ((static_cast<unsigned char>(s[i]) & 0xC0) == 0x80) continue;
    if (n == index) return i;
    ++n;
  }
  return s.size();
}

// The floor at 0 keeps a negative count from turning into a huge size_t.
std::string stars(int n) { return std::string(static_cast<size_t>(std::max(0, n)), '*'); }

// What may be typed, pasted or composed into a field: a single-line field
// takes no line breaks and no other control characters (a pasted tab or
// a carriage return is dropped); a multi-line one keeps its line breaks.
std::string inputOnly(const std::string& utf8, bool multiline) {
  std::string add;
  for (char ch : utf8) {
    // Unsigned, so that the bytes of a multi-byte character (0x80 and up) do not compare as
    // negative and get dropped as control characters.
    auto c = static_cast<unsigned char>(ch);
    if (multiline && ch == '\n') {
      add += ch;
      continue;
    }
    if (c < 0x20 || c == 0x7F) continue;
    add += ch;
  }
  return add;
}

}  // namespace

std::string Fonts::configure(const std::string& fontFile) {
  auto& s = fonts();
  std::lock_guard<std::mutex> g(s.lock);
  if (!fontFile.empty()) {
    FcConfigAppFontAddFile(FcConfigGetCurrent(),
                           reinterpret_cast<const FcChar8*>(fontFile.c_str()));
    std::string fam = familyOfFile(fontFile);
    // When no family can be read from the file, the one set before stays in use.
    if (!fam.empty()) s.family = fam;
    // An empty argument keeps a file given earlier; fontconfig is asked only while none is known.
    s.file = fontFile;
  } else if (s.file.empty()) {
    s.file = matchFile(s.family);
  }
  s.configured = true;
  return s.family;
}

std::string Fonts::resolve(const std::string& family) {
  auto& s = fonts();
  if (!s.configured) configure("");
  if (family.empty() || family == "微软雅黑" || family == "Microsoft YaHei") return s.family;
  return family;
}

std::string Fonts::standInFile() {
  auto& s = fonts();
  if (!s.configured) configure("");
  return s.file;
}

// The shaped text together with the inputs it was shaped from. A new property that affects shaping
// must be recorded here and compared in layout(), or changing it would leave the old shape in
// place.
struct TextField::Layout {
  PangoLayout* layout = nullptr;
  // What the layout was made from (the composition is the byte range
  // [compStart, compEnd) of `shown`).
  std::string shown;
  size_t compStart = 0, compEnd = 0;
  TextFormat format;
  bool wrap = false;
  bool multi = false;
  double wrapWidth = -1;
  bool valid = false;
  double width = 0, height = 0;
  ~Layout() {
    if (layout) g_object_unref(layout);
  }
};

TextField::TextField() = default;
TextField::~TextField() = default;

int TextField::length() const { return utf8Length(text); }

std::string TextField::displayText() const {
  if (!displayAsPassword) return text;
  // One star for each character, so a character index into the text is also valid in the stars.
  return stars(length());
}

int TextField::caretIndex() const {
  int n = length();
  // A negative caret means "at the end" and stays there as the text grows; one past the end is
  // read as the end.
  return caret < 0 || caret > n ? n : caret;
}

std::string TextField::shownText() const {
  std::string shown = displayText();
  if (composition.empty()) return shown;
  // Only the returned copy holds the composition; the text itself changes when input is committed
  // through insertText().
  shown.insert(byteOfChar(shown, caretIndex()),
               displayAsPassword ? stars(utf8Length(composition)) : composition);
  return shown;
}

TextField::Layout& TextField::layout() const {
  if (!layout_) layout_ = std::make_unique<Layout>();
  Layout& L = *layout_;
  std::string shown = shownText();
  size_t compStart = 0, compEnd = 0;
  if (!composition.empty()) {
    // The characters before the caret are the same with or without the composition, so the caret
    // gives its start. Text "ab", caret 1 and composition "粘" give the range [1, 4); with stars it
    // is [1, 2).
    compStart = byteOfChar(shown, caretIndex());
    compEnd = compStart + (displayAsPassword ? static_cast<size_t>(utf8Length(composition))
                                             : composition.size());
  }
  if (shown.size() > kMaxShapedBytes) {
    // Steps back to the first byte of a character so that none is split. With three-byte
    // characters, byte 16384 lies inside one, so the cut falls at 16383, after 5461 whole
    // characters.
    size_t cut = kMaxShapedBytes;
    while (cut > 0 && (static_cast<unsigned char>(shown[cut]) & 0xC0) == 0x80) --cut;
    shown.resize(cut);
    shown += "...";
    if (compEnd > cut) compStart = compEnd = 0;
  }
  // Text from outside (a feed, an answer) may be any bytes; pango takes only
  // UTF-8: NULs are dropped and broken sequences shown as U+FFFD.
  if (shown.find('\0') != std::string::npos) {
    std::erase(shown, '\0');
    // Byte offsets taken before the removal no longer fit, so the composition loses its underline
    // but still shows.
    compStart = compEnd = 0;
  }
  if (!g_utf8_validate(shown.data(), static_cast<gssize>(shown.size()), nullptr)) {
    gchar* valid = g_utf8_make_valid(shown.data(), static_cast<gssize>(shown.size()));
    shown = valid;
    g_free(valid);
    compStart = compEnd = 0;
  }
  if (!multiline && !wordWrap) {
    // A single-line field shows line breaks as nothing.
    for (auto& c : shown) {
      // One byte replaces one byte, so the composition range and the character indices still hold.
      if (c == '\n' || c == '\r') c = ' ';
    }
  }
  // -1 stands for no wrapping. Without the floor of 1, a box 3 wide would come to 3 - 4 = -1 and
  // be taken for that.
  double ww = wordWrap ? std::max(1.0, boxWidth - 2 * kGutter) : -1;
  if (L.valid && L.shown == shown && L.compStart == compStart && L.compEnd == compEnd &&
      L.format == format && L.wrap == wordWrap && L.multi == multiline && L.wrapWidth == ww)
    return L;
  // The pango layout is kept from one rebuild to the next, so each setting below is made every
  // time, defaults included; a skipped one would linger from the last rebuild.
  if (!L.layout) L.layout = pango_layout_new(context());
  PangoFontDescription* fd = pango_font_description_new();
  pango_font_description_set_family(fd, Fonts::resolve(format.font).c_str());
  // An absolute size is in layout units, not points, so it does not depend on a screen resolution.
  pango_font_description_set_absolute_size(fd, std::max(1.0, format.size) * PANGO_SCALE);
  pango_font_description_set_weight(fd, format.bold ? PANGO_WEIGHT_BOLD : PANGO_WEIGHT_NORMAL);
  pango_layout_set_font_description(L.layout, fd);
  pango_font_description_free(fd);
  PangoAttrList* attrs = pango_attr_list_new();
  if (!format.kerning) pango_attr_list_insert(attrs, pango_attr_font_features_new("kern 0"));
  if (format.letterSpacing != 0)
    pango_attr_list_insert(
        attrs, pango_attr_letter_spacing_new(static_cast<int>(format.letterSpacing * PANGO_SCALE)));
  if (format.underline)
    pango_attr_list_insert(attrs, pango_attr_underline_new(PANGO_UNDERLINE_SINGLE));
  if (compEnd > compStart && compEnd <= shown.size()) {
    // The composition, as input methods show it: underlined in place.
    PangoAttribute* u = pango_attr_underline_new(PANGO_UNDERLINE_SINGLE);
    // A new attribute covers the whole text until its range is set.
    u->start_index = static_cast<guint>(compStart);
    u->end_index = static_cast<guint>(compEnd);
    pango_attr_list_insert(attrs, u);
  }
  pango_layout_set_attributes(L.layout, attrs);
  pango_attr_list_unref(attrs);
  pango_layout_set_spacing(L.layout, static_cast<int>(format.leading * PANGO_SCALE));
  pango_layout_set_single_paragraph_mode(L.layout, !multiline && !wordWrap);
  if (wordWrap) {
    pango_layout_set_width(L.layout, static_cast<int>(ww * PANGO_SCALE));
    pango_layout_set_wrap(L.layout, PANGO_WRAP_WORD_CHAR);
  } else {
    pango_layout_set_width(L.layout, -1);
  }
  pango_layout_set_text(L.layout, shown.c_str(), static_cast<int>(shown.size()));
  ++layoutCount_;
  int w = 0, h = 0;
  pango_layout_get_pixel_size(L.layout, &w, &h);
  // Empty text counts as 0 wide but keeps the height of a line, so an empty auto-sized field does
  // not collapse.
  L.width = shown.empty() ? 0 : w;
  L.height = h;
  L.shown = shown;
  L.compStart = compStart;
  L.compEnd = compEnd;
  L.format = format;
  L.wrap = wordWrap;
  L.multi = multiline;
  L.wrapWidth = ww;
  L.valid = true;
  applyAutoSize();
  return L;
}

void TextField::applyAutoSize() const {
  // Reads layout_ directly: layout() calls this method, so calling it back from here would be
  // circular.
  if (autoSize == AutoSize::None || !layout_) return;
  auto* self = const_cast<TextField*>(this);
  double newW = wordWrap ? boxWidth : layout_->width + 2 * kGutter;
  double newH = layout_->height + 2 * kGutter;
  if (!wordWrap) {
    // The box changes around its middle, or around its right edge for Right. At scale 1, going
    // from 100 to 60 wide moves x by 20 for Center and by 40 for Right.
    if (autoSize == AutoSize::Center) self->x += (boxWidth - newW) / 2;
    if (autoSize == AutoSize::Right) self->x += boxWidth - newW;
  }
  self->boxWidth = newW;
  self->boxHeight = newH;
}

double TextField::textWidth() const { return layout().width; }
double TextField::textHeight() const { return layout().height; }

int TextField::numLines() const { return pango_layout_get_line_count(layout().layout); }

double TextField::width() const {
  layout();
  return boxWidth * std::abs(scaleX);
}
double TextField::height() const {
  layout();
  return boxHeight * std::abs(scaleY);
}
// The inverse of width(): 200 at scale 2 stores a box of 100. A scale of 0 is treated as 1 to
// avoid dividing by zero.
void TextField::setWidth(double w) { boxWidth = w / (scaleX == 0 ? 1 : std::abs(scaleX)); }
void TextField::setHeight(double h) { boxHeight = h / (scaleY == 0 ? 1 : std::abs(scaleY)); }

Rect TextField::contentBounds() const {
  layout();
  return {0, 0, boxWidth, boxHeight};
}

void TextField::hashContent(Fingerprint& f) const {
  // Lays out first: autoSize moves and sizes the box.
  const Layout& L = layout();
  // The string as shaped already reflects stars, composition and cut. Whatever else drawContent()
  // depends on must be added too, since the renderer reuses a cached picture while the fingerprint
  // is equal.
  f.add(std::string_view(L.shown));
  f.add(static_cast<int>(L.compStart));
  f.add(static_cast<int>(L.compEnd));
  f.add(caretShown);
  // A hidden caret may move without changing the picture.
  if (caretShown) f.add(caretIndex());
  f.add(std::string_view(format.font));
  f.add(format.size);
  f.add(format.color);
  f.add(format.bold);
  f.add(format.kerning);
  f.add(format.leading);
  f.add(format.letterSpacing);
  f.add(format.underline);
  f.add(static_cast<int>(format.align));
  f.add(wordWrap);
  f.add(multiline);
  f.add(background);
  f.add(backgroundColor);
  f.add(boxWidth);
  f.add(boxHeight);
}

// The shift of unwrapped text past the left gutter. A box of 100 and text 56 wide give 20 for
// Center and 40 for Right; text too wide for the box gives 0, so its start stays in view.
static double alignOffset(const TextField& f, double lineWidth, double box) {
  switch (f.format.align) {
    case TextAlign::Center:
      return std::max(0.0, (box - 2 * kGutter - lineWidth) / 2);
    case TextAlign::Right:
      return std::max(0.0, box - 2 * kGutter - lineWidth);
    default:
      return 0;
  }
}

int TextField::getCharIndexAtPoint(double px, double py) const {
  Layout& L = layout();
  if (L.shown.empty()) return -1;
  double ox = kGutter + (wordWrap ? 0 : alignOffset(*this, L.width, boxWidth));
  double lx = px - ox, ly = py - kGutter;
  // Wrapped lines are aligned by pango and may lie beyond the measured width, so the right bound
  // is loosened for them and pango's own answer below decides.
  if (lx < 0 || ly < 0 || lx >= L.width + (wordWrap ? boxWidth : 0) || ly >= L.height) return -1;
  int index = 0, trailing = 0;
  bool inside = pango_layout_xy_to_index(L.layout, static_cast<int>(lx * PANGO_SCALE),
                                         static_cast<int>(ly * PANGO_SCALE), &index, &trailing);
  if (!inside) return -1;
  // Byte offset to character index.
  return utf8Length(L.shown.substr(0, static_cast<size_t>(index)));
}

int TextField::caretIndexAtPoint(double px, double py) const {
  Layout& L = layout();
  // During a composition the shown indices do not match those of the text, so the answer is the
  // end.
  if (L.shown.empty() || !composition.empty()) return length();
  double ox = kGutter + (wordWrap ? 0 : alignOffset(*this, L.width, boxWidth));
  int index = 0, trailing = 0;
  pango_layout_xy_to_index(L.layout, static_cast<int>((px - ox) * PANGO_SCALE),
                           static_cast<int>((py - kGutter) * PANGO_SCALE), &index, &trailing);
  // A point on the right half of a character sets `trailing`, which puts the caret after it: the
  // right half of character 2 gives 3. Unlike getCharIndexAtPoint(), a point outside the text
  // still gets a position.
  int at = utf8Length(L.shown.substr(0, static_cast<size_t>(index))) + trailing;
  return std::clamp(at, 0, length());
}

Rect TextField::caretRect() const {
  Layout& L = layout();
  double ox = kGutter + (wordWrap ? 0 : alignOffset(*this, L.width, boxWidth));
  // After the composition: that is where the next committed text ends.
  size_t at = composition.empty() ? byteOfChar(L.shown, caretIndex()) : L.compEnd;
  PangoRectangle pos{};
  pango_layout_index_to_pos(L.layout, static_cast<int>(std::min(at, L.shown.size())), &pos);
  // When pango reports no height, one is derived from the font size: 20 gives 28.
  double h = pos.height > 0 ? pos.height / double(PANGO_SCALE) : format.size * 1.4;
  return {ox + pos.x / double(PANGO_SCALE), kGutter + pos.y / double(PANGO_SCALE), 2, h};
}

void TextField::drawContent(RenderContext& ctx) const {
  Layout& L = layout();
  cairo_t* cr = ctx.cr;
  if (background) {
    cairo_set_source_rgba(cr, ((backgroundColor >> 16) & 0xFF) / 255.0,
                          ((backgroundColor >> 8) & 0xFF) / 255.0, (backgroundColor & 0xFF) / 255.0,
                          ctx.alpha);
    cairo_rectangle(cr, 0, 0, boxWidth, boxHeight);
    cairo_fill(cr);
  }
  if (L.shown.empty() && !caretShown) return;
  cairo_save(cr);
  // Text and caret longer or taller than the box are cut at its edges.
  cairo_rectangle(cr, 0, 0, boxWidth, boxHeight);
  cairo_clip(cr);
  uint32_t c = format.color;
  cairo_set_source_rgba(cr, ((c >> 16) & 0xFF) / 255.0, ((c >> 8) & 0xFF) / 255.0,
                        (c & 0xFF) / 255.0, ctx.alpha);
  if (caretShown) {
    Rect r = caretRect();
    cairo_rectangle(cr, r.x, r.y, r.width, r.height);
    cairo_fill(cr);
  }
  double ox = kGutter;
  if (!wordWrap) {
    ox += alignOffset(*this, L.width, boxWidth);
    // The offset has already aligned the block as a whole; within it, the lines of an unwrapped
    // text start at the same left edge.
    pango_layout_set_alignment(L.layout, PANGO_ALIGN_LEFT);
  } else {
    pango_layout_set_alignment(L.layout, format.align == TextAlign::Center  ? PANGO_ALIGN_CENTER
                                         : format.align == TextAlign::Right ? PANGO_ALIGN_RIGHT
                                                                            : PANGO_ALIGN_LEFT);
  }
  cairo_move_to(cr, ox, kGutter);
  pango_cairo_show_layout(cr, L.layout);
  cairo_restore(cr);
}

void TextField::insertText(const std::string& utf8) {
  std::string add = inputOnly(utf8, multiline);
  if (add.empty()) return;
  int count = utf8Length(add);
  if (maxChars > 0) {
    // With maxChars 10 and 8 characters present, a paste of 5 keeps its first 2. A full field
    // changes nothing and sends no event.
    int room = maxChars - length();
    if (room <= 0) return;
    // Whole characters only.
    count = std::min(count, room);
    add.resize(byteOfChar(add, count));
  }
  int at = caretIndex();
  text.insert(byteOfChar(text, at), add);
  // A caret of -1 is left alone, as it already follows the end. Text and caret are both settled
  // before listeners hear of the change.
  if (caret >= 0) caret = at + count;
  Event e(EventType::Change, true);
  dispatchEvent(e);
}

void TextField::deleteBackward() {
  int at = caretIndex();
  if (at == 0) return;
  // Removes a whole character: at the end of "a粘" this erases three bytes, from 1 to 4.
  size_t from = byteOfChar(text, at - 1);
  text.erase(from, byteOfChar(text, at) - from);
  if (caret >= 0) caret = at - 1;
  Event e(EventType::Change, true);
  dispatchEvent(e);
}

// Line breaks are dropped even in a multi-line field. No Change is sent, since the text stays as
// it was; an empty string ends the composition.
void TextField::setComposition(const std::string& utf8) { composition = inputOnly(utf8, false); }

}  // namespace rt
