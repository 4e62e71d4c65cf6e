#include "runtime/display/Compositor.h"

#include <cairo.h>

#include <algorithm>
#include <climits>
#include <cmath>
#include <unordered_map>
#include <vector>

#include "runtime/display/Bitmap.h"
#include "runtime/display/BitmapData.h"
#include "runtime/display/Fingerprint.h"
#include "runtime/display/Node.h"
#include "runtime/display/Renderer.h"
#include "runtime/display/TextField.h"

namespace rt {

namespace {

// Device pixels added around what a node may draw: antialiased edges and
// pictures placed at whole pixels reach up to a pixel past their bounds.
constexpr int kMargin = 2;
// Past this many separate regions a change is redrawn as one rectangle.
constexpr size_t kMaxRegions = 24;
// A change that covers more of the frame than this redraws all of it.
constexpr double kWholeFrameShare = 0.6;

struct IRect {
  int x0 = 0, y0 = 0, x1 = 0, y1 = 0;
  bool empty() const { return x1 <= x0 || y1 <= y0; }
  int64_t area() const { return empty() ? 0 : int64_t{x1 - x0} * (y1 - y0); }
  bool operator==(const IRect&) const = default;
};

IRect intersect(const IRect& a, const IRect& b) {
  IRect r{std::max(a.x0, b.x0), std::max(a.y0, b.y0), std::min(a.x1, b.x1), std::min(a.y1, b.y1)};
  return r.empty() ? IRect{} : r;
}

IRect unite(const IRect& a, const IRect& b) {
  if (a.empty()) return b;
  if (b.empty()) return a;
  return {std::min(a.x0, b.x0), std::min(a.y0, b.y0), std::max(a.x1, b.x1), std::max(a.y1, b.y1)};
}

bool touches(const IRect& a, const IRect& b) {
  return a.x0 <= b.x1 && b.x0 <= a.x1 && a.y0 <= b.y1 && b.y0 <= a.y1;
}

int clampToInt(double v) {
  return static_cast<int>(std::clamp(v, static_cast<double>(INT_MIN / 2), INT_MAX / 2.0));
}

// The whole device pixels a rectangle touches, grown by `margin`.
IRect outward(const Rect& r, int margin) {
  if (r.width <= 0 && r.height <= 0) return {};
  if (!std::isfinite(r.x) || !std::isfinite(r.y) || !std::isfinite(r.width) ||
      !std::isfinite(r.height))
    return {};
  return {clampToInt(std::floor(r.x)) - margin, clampToInt(std::floor(r.y)) - margin,
          clampToInt(std::ceil(r.x + std::max(r.width, 0.0))) + margin,
          clampToInt(std::ceil(r.y + std::max(r.height, 0.0))) + margin};
}

const IRect kEverywhere{INT_MIN / 2, INT_MIN / 2, INT_MAX / 2, INT_MAX / 2};

// A transform that keeps the pixel grid's lines on the grid's lines, scaled
// or turned by quarter turns (a page viewer turned to landscape): a subtree
// drawn with it can be kept as a picture at the fraction of a pixel it lies at.
bool alongAxes(const Matrix& m) {
  return (m.b == 0 && m.c == 0 && m.a != 0 && m.d != 0) ||
         (m.a == 0 && m.d == 0 && m.b != 0 && m.c != 0);
}

void toCairo(const Matrix& m, cairo_matrix_t* out) {
  cairo_matrix_init(out, m.a, m.b, m.c, m.d, m.tx, m.ty);
}

void addMatrix(Fingerprint& f, const Matrix& m) {
  f.add(m.a);
  f.add(m.b);
  f.add(m.c);
  f.add(m.d);
  f.add(m.tx);
  f.add(m.ty);
}

void addRect(Fingerprint& f, const Rect& r) {
  f.add(r.x);
  f.add(r.y);
  f.add(r.width);
  f.add(r.height);
}

constexpr uint64_t kHidden = 0x5BD1E9955BD1E995ull;

enum class Kind : uint8_t { Content, Subtree };

}  // namespace

struct Compositor::Impl {
  // A clip of the chain above an entry: a rectangle in the space of `m`.
  struct Clip {
    int parent = -1;
    Matrix m;
    Rect r;
    uint64_t hash = 0;
  };

  struct Layer {
    // What the node's subtree showed when it was last listed, and where.
    uint64_t hash = 0;
    int64_t seenFrame = -1;
    int64_t usedFrame = -1;
    Matrix place;
    double alpha = 1;
    // The picture and what it was drawn for.
    std::unique_ptr<BitmapData> picture;
    uint64_t pictureHash = 0;
    double pa = 0, pb = 0, pc = 0, pd = 0, pfx = 0, pfy = 0;
    int relX = 0, relY = 0;
    size_t bytes() const {
      return picture ? static_cast<size_t>(picture->width()) * picture->height() * 4 : 0;
    }
  };

  struct Item {
    const Node* node = nullptr;
    Kind kind = Kind::Content;
    uint64_t key = 0;
    IRect box;  // device pixels it may change, inside the clips above it
    Matrix m;   // content space (Content) or node space (Subtree) to device
    double alpha = 1;
    int clip = -1;
    bool inexact = false;
  };

  // Whether an entry is a picture drawn at its own pixels, unturned.
  static bool atOwnPixels(const Item& it) {
    const auto* b = dynamic_cast<const Bitmap*>(it.node);
    if (it.kind != Kind::Content || !b || !b->bitmapData) return false;
    const double s = b->bitmapData->scale();
    return std::fabs(it.m.a / s - 1) <= 1e-9 && std::fabs(it.m.d / s - 1) <= 1e-9 && it.m.b == 0 &&
           it.m.c == 0;
  }

  // A layer: the entries [start, end) drawn at once from its picture.
  struct Group {
    const Node* node = nullptr;
    size_t start = 0, end = 0;
    IRect box;   // as an entry's
    IRect full;  // the whole subtree, clipped only by its own clips
    Matrix m;    // node space to device
    double alpha = 1;
    int clip = -1;
    uint64_t inner = 0;
    Layer* layer = nullptr;
    bool moving = false;  // placed or faded otherwise than in the last frame
    IRect cb;             // where the clips above it let its entries be listed
    // The layers inside it: nested[nestedBegin, nestedEnd), in order.
    size_t nestedBegin = 0, nestedEnd = 0;
  };

  struct Walked {
    uint64_t inner = 0, outer = kHidden;
    IRect box;
    // What the subtree draws looks the same a whole number of pixels away
    // (else it is drawn where it is, never from a picture).
    bool moves = true;
  };

  // Frame being drawn.
  std::vector<Clip> clips;
  std::vector<Item> items;
  std::vector<Group> groups;
  std::vector<Group> nested;
  int64_t frame = 0;
  double drawDensity = 1;
  bool exact = true;
  bool layersEnabled = true;
  int64_t maxLayerArea = 0;
  IRect frameBox;

  // Last frame drawn.
  struct Drawn {
    const Node* node;
    Kind kind;
    uint64_t key;
    IRect box;
    bool inexact;
  };
  std::vector<Drawn> drawn;
  bool valid = false;
  int width = 0, height = 0;
  double density = 0;
  uint32_t background = 0;

  std::unordered_map<const Node*, Layer> layers;
  size_t layerBytes = 0;
  size_t budget = 0;
  Stats stats;

  std::vector<IRect> damage;
  bool wholeFrame = false;

  int addClip(int parent, const Matrix& m, const Rect& r) {
    Fingerprint f;
    f.add(parent >= 0 ? clips[parent].hash : uint64_t{0});
    addMatrix(f, m);
    addRect(f, r);
    clips.push_back({parent, m, r, f.value()});
    return static_cast<int>(clips.size()) - 1;
  }

  uint64_t clipHash(int clip) const { return clip >= 0 ? clips[clip].hash : 0; }

  uint64_t itemKey(Kind kind, uint64_t content, const Matrix& m, double alpha, int clip) const {
    Fingerprint f;
    f.add(static_cast<int>(kind));
    f.add(content);
    addMatrix(f, m);
    f.add(alpha);
    f.add(clipHash(clip));
    return f.value();
  }

  // Lists what `n` draws (as Renderer's drawNode would), below the clips
  // `clip` whose device pixels lie inside `cb`; returns what its subtree shows.
  Walked walk(const Node& n, const Matrix& parentM, double parentAlpha, int clip, const IRect& cb,
              bool emit, bool isRoot) {
    Walked w;
    if (!n.visible || n.alpha <= 0.0005) return w;
    // Content first: a text field lays itself out (and may move under
    // autoSize) before its position is taken.
    Fingerprint content;
    n.hashContent(content);
    const Matrix lm = n.localMatrix();
    if (lm.a * lm.d - lm.b * lm.c == 0) return w;
    const Matrix L = parentM * lm;
    const double a = parentAlpha * n.alpha;
    const bool show = emit && a > 0.0005;

    Fingerprint inner;
    inner.add(content.value());
    Matrix M = L;
    int ownClip = clip;
    IRect clipOwn = kEverywhere;
    if (n.scrollRect) {
      const Rect& s = *n.scrollRect;
      const Rect r{0, 0, s.width, s.height};
      ownClip = addClip(ownClip, L, r);
      clipOwn = intersect(clipOwn, outward(L.apply(r), 0));
      M = L * Matrix::translation(-s.x, -s.y);
      inner.add(true);
      addRect(inner, s);
    }
    if (n.mask) {
      ownClip = addClip(ownClip, M, *n.mask);
      clipOwn = intersect(clipOwn, outward(M.apply(*n.mask), 0));
      inner.add(false);
      addRect(inner, *n.mask);
    }
    const IRect ownCb = intersect(cb, clipOwn);
    const bool cached = n.cacheAsBitmap && n.numChildren() > 0;
    const size_t start = items.size();

    IRect sub;
    if (!n.contentBounds().empty()) {
      if (!n.movesByWholePixels(M, drawDensity)) w.moves = false;
      sub = intersect(outward(M.apply(n.inkBounds()), kMargin), clipOwn);
      IRect box = intersect(sub, ownCb);
      if (show && !cached && !box.empty()) {
        Item it;
        it.node = &n;
        it.kind = Kind::Content;
        it.key = itemKey(Kind::Content, content.value(), M, a, ownClip);
        it.box = box;
        it.m = M;
        it.alpha = a;
        it.clip = ownClip;
        items.push_back(it);
      }
    }
    const auto& kids = n.children();
    inner.add(static_cast<uint64_t>(kids.size()));
    const bool emitKids = show && !cached && !ownCb.empty();
    for (const auto& c : kids) {
      Walked cw = walk(*c, M, a, ownClip, ownCb, emitKids, false);
      inner.add(c.get());
      inner.add(cw.outer);
      sub = unite(sub, intersect(cw.box, clipOwn));
      // A cached subtree is drawn from a picture of its own, made for the
      // fraction of a pixel it lies at.
      if (!cached && !cw.moves) w.moves = false;
    }
    w.inner = inner.value();
    Fingerprint outer;
    outer.add(w.inner);
    outer.add(n.x);
    outer.add(n.y);
    outer.add(n.scaleX);
    outer.add(n.scaleY);
    outer.add(n.rotation);
    outer.add(n.alpha);
    w.outer = outer.value();
    w.box = sub;

    const IRect box = intersect(sub, cb);
    if (!show || box.empty()) return w;
    if (cached) {
      // Drawn whole, from the picture of its children.
      Item it;
      it.node = &n;
      it.kind = Kind::Subtree;
      it.key = itemKey(Kind::Subtree, w.inner, L, a, clip);
      it.box = box;
      it.m = L;
      it.alpha = a;
      it.clip = clip;
      items.push_back(it);
      // The renderer keeps that picture only for a subtree drawn unturned;
      // turned (the page viewer's bars), the subtree is kept as a layer.
      if (L.b == 0 && L.c == 0 && L.a > 0 && L.d > 0) return w;
    }
    if (isRoot || !layersEnabled || !w.moves) return w;
    if (!alongAxes(L) || sub.area() > maxLayerArea) return w;
    if (kids.empty() && !dynamic_cast<const TextField*>(&n)) return w;
    Layer& e = layers[&n];
    const bool seenLast = e.seenFrame == frame - 1;
    const bool stable = seenLast && e.hash == w.inner;
    const bool moving = seenLast && (e.place.tx != L.tx || e.place.ty != L.ty || e.alpha != a);
    e.hash = w.inner;
    e.seenFrame = frame;
    e.place = L;
    e.alpha = a;
    // A see-through layer shows its parts as one picture (overlaps differ
    // from drawing each part with the alpha): only while it fades or moves
    // in a live frame.
    if (!stable || (a < 1 && (exact || !moving))) return w;
    if (items.size() == start) return w;
    // A picture at its own pixels alone costs what composing a picture of it does.
    if (items.size() == start + 1 && atOwnPixels(items[start])) return w;
    // The layer stands for the entries of its subtree (which the next frame
    // is compared with, entry by entry) and for any layer inside it.
    // Those, kept in order, can make its picture from theirs.
    Group g;
    size_t firstInside = groups.size();
    while (firstInside > 0 && groups[firstInside - 1].start >= start) --firstInside;
    g.nestedBegin = nested.size();
    nested.insert(nested.end(), groups.begin() + static_cast<std::ptrdiff_t>(firstInside),
                  groups.end());
    g.nestedEnd = nested.size();
    groups.resize(firstInside);
    g.node = &n;
    g.start = start;
    g.end = items.size();
    g.box = box;
    g.full = sub;
    g.m = L;
    g.alpha = a;
    g.clip = clip;
    g.inner = w.inner;
    g.layer = &e;
    g.moving = moving;
    g.cb = cb;
    groups.push_back(g);
    return w;
  }

  void addDamage(const IRect& r) {
    IRect c = intersect(r, frameBox);
    if (!c.empty()) damage.push_back(c);
  }

  // Compares the list with the last frame's: what differs is redrawn.
  void findDamage() {
    damage.clear();
    const size_t n = std::min(drawn.size(), items.size());
    size_t i = 0;
    for (; i < n; ++i) {
      const Drawn& d = drawn[i];
      const Item& it = items[i];
      if (d.node != it.node || d.kind != it.kind) break;
      if (d.key != it.key || d.box != it.box || d.inexact) {
        addDamage(d.box);
        addDamage(it.box);
      }
    }
    if (i < drawn.size() || i < items.size()) {
      auto id = [](const Node* node, Kind kind) {
        return reinterpret_cast<uintptr_t>(node) * 4 + static_cast<uintptr_t>(kind);
      };
      std::unordered_map<uintptr_t, size_t> before;
      before.reserve(drawn.size() - i);
      for (size_t k = i; k < drawn.size(); ++k) before.emplace(id(drawn[k].node, drawn[k].kind), k);
      std::vector<bool> matched(drawn.size(), false);
      size_t order = 0;  // the last frame's index of the latest entry kept in order
      for (size_t k = i; k < items.size(); ++k) {
        const Item& it = items[k];
        auto f = before.find(id(it.node, it.kind));
        if (f == before.end() || matched[f->second]) {
          addDamage(it.box);
          continue;
        }
        const Drawn& d = drawn[f->second];
        matched[f->second] = true;
        // An entry drawn before one that it used to be drawn after changes
        // the pixels where they overlap.
        const bool reordered = f->second < order;
        if (!reordered) order = f->second;
        if (reordered || d.key != it.key || d.box != it.box || d.inexact) {
          addDamage(d.box);
          addDamage(it.box);
        }
      }
      for (size_t k = i; k < drawn.size(); ++k) {
        if (!matched[k]) addDamage(drawn[k].box);
      }
    }
    mergeDamage();
  }

  void mergeDamage() {
    bool merged = true;
    while (merged && damage.size() > 1) {
      merged = false;
      for (size_t a = 0; a < damage.size() && !merged; ++a) {
        for (size_t b = a + 1; b < damage.size(); ++b) {
          if (!touches(damage[a], damage[b])) continue;
          damage[a] = unite(damage[a], damage[b]);
          damage.erase(damage.begin() + static_cast<std::ptrdiff_t>(b));
          merged = true;
          break;
        }
      }
    }
    if (damage.size() > kMaxRegions) {
      IRect all;
      for (const auto& r : damage) all = unite(all, r);
      damage.assign(1, all);
    }
    int64_t area = 0;
    for (const auto& r : damage) area += r.area();
    if (static_cast<double>(area) > kWholeFrameShare * static_cast<double>(frameBox.area()))
      wholeFrame = true;
  }

  bool overlapsDamage(const IRect& box) const {
    if (wholeFrame) return !intersect(box, frameBox).empty();
    for (const auto& r : damage) {
      if (!intersect(box, r).empty()) return true;
    }
    return false;
  }

  // Applies the clips of the chain from `clip` up to `stop` (not included),
  // in device pixels less (dx, dy).
  void applyClip(cairo_t* cr, int clip, int stop = -1, int dx = 0, int dy = 0) const {
    if (clip < 0 || clip == stop) return;
    const Clip& c = clips[static_cast<size_t>(clip)];
    applyClip(cr, c.parent, stop, dx, dy);
    cairo_matrix_t m;
    toCairo(shifted(c.m, dx, dy), &m);
    cairo_set_matrix(cr, &m);
    cairo_rectangle(cr, c.r.x, c.r.y, c.r.width, c.r.height);
    cairo_clip(cr);
  }

  static Matrix shifted(Matrix m, int dx, int dy) {
    m.tx -= dx;
    m.ty -= dy;
    return m;
  }

  template <class T>
  void drawSubtree(cairo_t* cr, const T& it, int dx = 0, int dy = 0) const {
    cairo_matrix_t m;
    toCairo(shifted(it.m, dx, dy), &m);
    cairo_set_matrix(cr, &m);
    Renderer::paintNode(*it.node, cr, it.alpha, false);
  }

  // Whether a layer's picture shows its subtree as it is now, at its scale
  // and turn (wherever it lies).
  static bool fits(const Layer& e, const Group& it) {
    return e.picture && e.pictureHash == it.inner && e.pa == it.m.a && e.pb == it.m.b &&
           e.pc == it.m.c && e.pd == it.m.d;
  }

  // Whether a layer's picture shows its subtree exactly where it lies now.
  static bool inPlace(const Layer& e, const Group& it) {
    const double ox = std::floor(it.m.tx), oy = std::floor(it.m.ty);
    return fits(e, it) && e.pfx == it.m.tx - ox && e.pfy == it.m.ty - oy &&
           e.relX == it.full.x0 - static_cast<int>(ox) &&
           e.relY == it.full.y0 - static_cast<int>(oy);
  }

  // Draws the entries [start, end) into a layer's picture at (dx, dy) of the
  // frame, below the clip `stop`: the layers among them that are drawn in
  // place already are composed from their pictures (at whole pixels, as the
  // frame would compose them), the rest drawn.
  void drawRange(cairo_t* cr, size_t start, size_t end, size_t nb, size_t ne, int stop, int dx,
                 int dy) {
    size_t c = nb;
    for (size_t i = start; i < end;) {
      if (c < ne && nested[c].start == i) {
        const Group& g = nested[c++];
        const Layer& e = *g.layer;
        if (g.alpha >= 1 && inPlace(e, g)) {
          cairo_save(cr);
          applyClip(cr, g.clip, stop, dx, dy);
          cairo_identity_matrix(cr);
          const int x = g.full.x0 - dx, y = g.full.y0 - dy;
          cairo_set_source_surface(cr, e.picture->surface(), x, y);
          cairo_pattern_set_filter(cairo_get_source(cr), CAIRO_FILTER_NEAREST);
          cairo_rectangle(cr, x, y, e.picture->width(), e.picture->height());
          cairo_fill(cr);
          cairo_restore(cr);
        } else {
          drawRange(cr, g.start, g.end, g.nestedBegin, g.nestedEnd, stop, dx, dy);
        }
        i = g.end;
        continue;
      }
      drawEntry(cr, items[i], stop, dx, dy);
      ++i;
    }
  }

  void drawEntry(cairo_t* cr, const Item& it, int stop = -1, int dx = 0, int dy = 0) {
    cairo_save(cr);
    applyClip(cr, it.clip, stop, dx, dy);
    switch (it.kind) {
      case Kind::Content: {
        cairo_matrix_t m;
        toCairo(shifted(it.m, dx, dy), &m);
        cairo_set_matrix(cr, &m);
        RenderContext ctx{cr, it.alpha, density};
        it.node->drawContent(ctx);
        break;
      }
      case Kind::Subtree:
        drawSubtree(cr, it, dx, dy);
        break;
    }
    cairo_restore(cr);
  }

  // Draws the layer's picture for where it is shown now.
  bool makePicture(Layer& e, const Group& it) {
    const int w = it.full.x1 - it.full.x0, h = it.full.y1 - it.full.y0;
    const size_t bytes = static_cast<size_t>(w) * static_cast<size_t>(h) * 4;
    if (layerBytes - e.bytes() + bytes > budget) return false;
    layerBytes -= e.bytes();
    if (!e.picture || e.picture->width() != w || e.picture->height() != h)
      e.picture = std::make_unique<BitmapData>(w, h);
    else
      e.picture->fillRect({0, 0, static_cast<double>(w), static_cast<double>(h)}, 0);
    layerBytes += e.bytes();
    cairo_t* pc = cairo_create(e.picture->surface());
    const bool listedWhole = it.cb.x0 <= it.full.x0 && it.cb.y0 <= it.full.y0 &&
                             it.full.x1 <= it.cb.x1 && it.full.y1 <= it.cb.y1;
    if (it.alpha >= 1 && listedWhole) {
      // From its entries (every one of them listed), with the layers inside
      // it that stand still composed rather than drawn again.
      drawRange(pc, it.start, it.end, it.nestedBegin, it.nestedEnd, it.clip, it.full.x0,
                it.full.y0);
    } else {
      cairo_matrix_t pm;
      toCairo(shifted(it.m, it.full.x0, it.full.y0), &pm);
      cairo_set_matrix(pc, &pm);
      Renderer::paintNode(*it.node, pc, 1, false);
    }
    cairo_destroy(pc);
    cairo_surface_flush(e.picture->surface());
    e.picture->markDirty();
    const double ox = std::floor(it.m.tx), oy = std::floor(it.m.ty);
    e.pictureHash = it.inner;
    e.pa = it.m.a;
    e.pb = it.m.b;
    e.pc = it.m.c;
    e.pd = it.m.d;
    e.pfx = it.m.tx - ox;
    e.pfy = it.m.ty - oy;
    e.relX = it.full.x0 - static_cast<int>(ox);
    e.relY = it.full.y0 - static_cast<int>(oy);
    ++stats.layersMade;
    return true;
  }

  // Returns false when the layer was shown away from its exact place.
  bool drawLayer(cairo_t* cr, const Group& it) {
    Layer& e = *it.layer;
    double x = 0, y = 0;
    bool exactly = true;
    if (inPlace(e, it)) {
      x = it.full.x0;
      y = it.full.y0;
    } else if (fits(e, it) && !exact && it.moving) {
      // On its way: the picture at the nearest whole pixel, drawn exactly
      // again once the layer stands still.
      x = std::round(it.m.tx - e.pfx) + e.relX;
      y = std::round(it.m.ty - e.pfy) + e.relY;
      exactly = false;
    } else if (makePicture(e, it)) {
      x = it.full.x0;
      y = it.full.y0;
    } else {
      drawSubtree(cr, it);  // over the budget: drawn directly
      return true;
    }
    if (it.alpha < 1) exactly = false;
    cairo_identity_matrix(cr);
    cairo_set_source_surface(cr, e.picture->surface(), x, y);
    cairo_pattern_set_filter(cairo_get_source(cr), CAIRO_FILTER_NEAREST);
    cairo_rectangle(cr, x, y, e.picture->width(), e.picture->height());
    if (it.alpha >= 1) {
      cairo_fill(cr);
    } else {
      cairo_clip(cr);
      cairo_paint_with_alpha(cr, it.alpha);
    }
    return exactly;
  }

  void drawGroup(cairo_t* cr, const Group& g) {
    cairo_save(cr);
    applyClip(cr, g.clip);
    const bool exactly = drawLayer(cr, g);
    cairo_restore(cr);
    for (size_t i = g.start; i < g.end; ++i) items[i].inexact = !exactly;
  }

  void draw(cairo_t* cr, Item& it) {
    drawEntry(cr, it);
    ++stats.redrawn;
  }
};

Compositor::Compositor() : impl_(std::make_unique<Impl>()) {}
Compositor::~Compositor() = default;

void Compositor::forget() { impl_->valid = false; }

size_t Compositor::layerBytes() const { return impl_->layerBytes; }

void Compositor::render(const Node& root, BitmapData& frame, uint32_t background, double density,
                        bool exact) {
  Impl& I = *impl_;
  ++I.frame;
  I.stats = {};
  I.exact = exact;
  I.layersEnabled = layersEnabled;
  I.clips.clear();
  I.items.clear();
  I.groups.clear();
  I.nested.clear();
  I.frameBox = {0, 0, frame.width(), frame.height()};
  const int64_t frameArea = I.frameBox.area();
  I.maxLayerArea = frameArea;
  I.budget = budgetBytes ? budgetBytes : static_cast<size_t>(frameArea) * 4 * 4;
  if (!I.valid || I.width != frame.width() || I.height != frame.height() || I.density != density ||
      I.background != background) {
    I.valid = false;
    I.drawn.clear();
  }
  I.drawDensity = density;
  {
    Renderer::DensityScope scope(density);
    I.walk(root, Matrix{density, 0, 0, density, 0, 0}, 1, -1, I.frameBox, true, true);
  }
  for (auto& g : I.groups) g.layer->usedFrame = I.frame;
  I.wholeFrame = !I.valid;
  I.damage.clear();
  if (I.valid) I.findDamage();
  I.density = density;
  I.width = frame.width();
  I.height = frame.height();
  I.background = background;

  if (I.wholeFrame) {
    I.damage.assign(1, I.frameBox);
  }
  for (const auto& r : I.damage) {
    frame.fillRect({static_cast<double>(r.x0), static_cast<double>(r.y0),
                    static_cast<double>(r.x1 - r.x0), static_cast<double>(r.y1 - r.y0)},
                   background);
  }
  if (!I.damage.empty()) {
    Renderer::DensityScope scope(density);
    cairo_t* cr = cairo_create(frame.surface());
    if (!I.wholeFrame) {
      for (const auto& r : I.damage) cairo_rectangle(cr, r.x0, r.y0, r.x1 - r.x0, r.y1 - r.y0);
      cairo_clip(cr);
    }
    size_t g = 0;
    for (size_t i = 0; i < I.items.size();) {
      if (g < I.groups.size() && I.groups[g].start == i) {
        const Impl::Group& group = I.groups[g++];
        if (I.overlapsDamage(group.box)) I.drawGroup(cr, group);
        i = group.end;
        continue;
      }
      if (I.overlapsDamage(I.items[i].box)) I.draw(cr, I.items[i]);
      ++i;
    }
    cairo_destroy(cr);
    cairo_surface_flush(frame.surface());
    frame.markDirty();
  }
  int64_t damaged = 0;
  for (const auto& r : I.damage) damaged += r.area();

  // Layers of nodes that are gone or off the screen lose their pictures; one
  // not composed in this frame nor in the last (a layer inside a layer of its
  // parent's, shown from that one while the parent stood still for a frame)
  // as well.
  for (auto it = I.layers.begin(); it != I.layers.end();) {
    Impl::Layer& e = it->second;
    if (e.seenFrame != I.frame) {
      I.layerBytes -= e.bytes();
      it = I.layers.erase(it);
      continue;
    }
    if (e.usedFrame < I.frame - 1 && e.picture) {
      I.layerBytes -= e.bytes();
      e.picture.reset();
    }
    ++it;
  }

  settled_ = true;
  I.drawn.clear();
  I.drawn.reserve(I.items.size());
  for (const auto& it : I.items) {
    I.drawn.push_back({it.node, it.kind, it.key, it.box, it.inexact});
    if (it.inexact) settled_ = false;
  }
  I.stats.layers = static_cast<int>(I.groups.size());
  I.valid = true;
  I.stats.entries = static_cast<int>(I.items.size());
  I.stats.damaged =
      static_cast<double>(damaged) / static_cast<double>(std::max<int64_t>(1, frameArea));
  stats_ = I.stats;
}

}  // namespace rt
