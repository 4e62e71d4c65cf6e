#include "object/BitmapScale9Grid.h"

#include <algorithm>
#include <cmath>
#include <tuple>
#include <utility>

#include "runtime/app/Application.h"
#include "runtime/display/WeakCache.h"

namespace quorvia {

BitmapScale9Grid::BitmapScale9Grid(std::shared_ptr<rt::BitmapData> source_, double top,
                                   double bottom, double left, double right)
    : source(std::move(source_)),
      scaleGridTop(top),
      scaleGridBottom(bottom),
      scaleGridLeft(left),
      scaleGridRight(right) {
  // The stretched pieces are drawn once per size, not every frame.
  cacheAsBitmap = true;
  cut();
}

BitmapScale9Grid::BitmapScale9Grid(const std::shared_ptr<rt::Bitmap>& source_, double top,
                                   double bottom, double left, double right)
    : BitmapScale9Grid(source_ ? source_->bitmapData : nullptr, top, bottom, left, right) {}

BitmapScale9Grid::BitmapScale9Grid(const PictureClass& source_, double top, double bottom,
                                   double left, double right)
    : BitmapScale9Grid(source_.bitmapData(), top, bottom, left, right) {}

namespace {

// The cut pieces in use, shared by every grid cut from the same picture along
// the same lines: the lists hold many cards of one background, and each would
// otherwise keep a copy of the whole picture. A piece is named by the source's
// version (unique to one picture's pixels: every picture and every change of
// one gets a new number) and the cut. Only the user-interface thread makes
// grids.
using PieceKey = std::tuple<uint64_t, int, int, int, int>;

rt::WeakCache<PieceKey, rt::BitmapData>& pieceCache() {
  static rt::WeakCache<PieceKey, rt::BitmapData> cache;
  return cache;
}

}  // namespace

std::shared_ptr<rt::Bitmap> BitmapScale9Grid::piece(int x, int y, int w, int h) {
  std::shared_ptr<rt::BitmapData> data;
  const PieceKey key{source ? source->version() : 0, x, y, w, h};
  if (source && w > 0 && h > 0) data = pieceCache().find(key);
  if (!data) {
    data = std::make_shared<rt::BitmapData>(std::max(w, 0), std::max(h, 0));
    if (source && w > 0 && h > 0) {
      // A plain copy of the premultiplied pixels keeps transparency exact
      // (read through the const side: reading is no change of the picture).
      const uint32_t* from = std::as_const(*source).pixels();
      uint32_t* to = data->pixels();
      for (int row = 0; row < h; ++row)
        std::copy_n(from + (y + row) * source->width() + x, w, to + row * w);
      data->markDirty();
      pieceCache().keep(key, data);
    }
  }
  // Artwork for a dense screen: the pieces keep its pixels per unit.
  const double scale = source ? source->scale() : 1;
  data->setScale(scale);
  auto bmp = std::make_shared<rt::Bitmap>(data, false);
  bmp->x = x / scale;
  bmp->y = y / scale;
  addChild(bmp);
  return bmp;
}

void BitmapScale9Grid::cut() {
  int W = source ? source->width() : 0;
  int H = source ? source->height() : 0;
  if (!source) rt::trace("BitmapScale9Grid: no picture to cut");
  // The cut lines are in layout units; a picture made for a dense screen has
  // `scale` pixels to the unit.
  const double scale = source ? source->scale() : 1;
  auto line = [scale](double v, int lo, int hi) {
    return std::clamp(static_cast<int>(std::lround(v * scale)), lo, std::max(lo, hi));
  };
  int l = line(scaleGridLeft, 1, W - 2);
  int r = line(scaleGridRight, l + 1, W - 1);
  int t = line(scaleGridTop, 1, H - 2);
  int b = line(scaleGridBottom, t + 1, H - 1);
  auto moved = [scale](int at, double wanted) { return std::fabs(at - wanted * scale) > 0.5; };
  if (source && (moved(l, scaleGridLeft) || moved(r, scaleGridRight) || moved(t, scaleGridTop) ||
                 moved(b, scaleGridBottom)))
    rt::trace("BitmapScale9Grid: cut lines outside the picture were pulled inside");
  if (W < 3 || H < 3) {
    // Too small for nine pieces: cells outside the picture come out empty.
    l = std::min(l, W);
    r = std::min(std::max(r, l), W);
    t = std::min(t, H);
    b = std::min(std::max(b, t), H);
  }
  _width = W / scale;
  _height = H / scale;
  leftUp = piece(0, 0, l, t);
  leftCenter = piece(0, t, l, b - t);
  leftBottom = piece(0, b, l, H - b);
  centerUp = piece(l, 0, r - l, t);
  center = piece(l, t, r - l, b - t);
  centerBottom = piece(l, b, r - l, H - b);
  rightUp = piece(r, 0, W - r, t);
  rightCenter = piece(r, t, W - r, b - t);
  rightBottom = piece(r, b, W - r, H - b);
  minWidth = (l + (W - r)) / scale;
  minHeight = (t + (H - b)) / scale;
}

void BitmapScale9Grid::layout() {
  double topH = leftUp->bitmapData->unitHeight();
  double bottomH = leftBottom->bitmapData->unitHeight();
  double leftW = leftUp->bitmapData->unitWidth();
  double rightW = rightUp->bitmapData->unitWidth();

  double midH = _height - topH - bottomH;
  for (auto* p : {&leftCenter, &center, &rightCenter}) {
    double natural = (*p)->bitmapData->unitHeight();
    (*p)->scaleY = natural > 0 ? midH / natural : 0;
  }
  for (auto* p : {&leftBottom, &centerBottom, &rightBottom}) (*p)->y = _height - bottomH;

  double midW = _width - leftW - rightW;
  for (auto* p : {&centerUp, &center, &centerBottom}) {
    double natural = (*p)->bitmapData->unitWidth();
    (*p)->scaleX = natural > 0 ? midW / natural : 0;
  }
  for (auto* p : {&rightUp, &rightCenter, &rightBottom}) (*p)->x = _width - rightW;
}

double BitmapScale9Grid::width() const {
  if (rotation != 0) return Node::width();
  return _width * std::fabs(scaleX);
}

double BitmapScale9Grid::height() const {
  if (rotation != 0) return Node::height();
  return _height * std::fabs(scaleY);
}

void BitmapScale9Grid::setWidth(double w) {
  if (std::isnan(w)) return rt::trace("BitmapScale9Grid: width is not a number; kept");
  _width = std::max(w, minWidth);
  layout();
}

void BitmapScale9Grid::setHeight(double h) {
  if (std::isnan(h)) return rt::trace("BitmapScale9Grid: height is not a number; kept");
  _height = std::max(h, minHeight);
  layout();
}

}  // namespace quorvia
