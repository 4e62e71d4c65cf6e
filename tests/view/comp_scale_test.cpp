#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <vector>

#include "object/BitmapScale9Grid.h"
#include "runtime/display/Bitmap.h"
#include "runtime/display/BitmapData.h"
#include "runtime/display/Graphics.h"
#include "runtime/testing/Harness.h"
#include "view/comp/ScaleBitmap.h"

using quorvia::BitmapScale9Grid;

namespace {

// A 40 x 30 source cut at top 8, bottom 20, left 10, right 28: corners with a
// colour of their own in every pixel (one of them see-through), edges that
// vary only across their stretch direction, and a plain centre.
constexpr int W = 40, H = 30, T = 8, B = 20, L = 10, R = 28;

std::shared_ptr<rt::BitmapData> makeSource() {
  auto d = std::make_shared<rt::BitmapData>(W, H);
  for (int y = 0; y < H; ++y) {
    for (int x = 0; x < W; ++x) {
      bool midX = x >= L && x < R, midY = y >= T && y < B;
      uint32_t c;
      if (midX && midY)
        c = 0xFF336699;
      else if (midX)
        c = 0xFF000000 | (40u + y) << 8;  // top and bottom edges: rows
      else if (midY)
        c = 0xFF000000 | (40u + x) << 16;  // left and right edges: columns
      else
        c = 0xFF000000 | static_cast<uint32_t>(x * 6) << 16 | static_cast<uint32_t>(y * 8) << 8 |
            static_cast<uint32_t>(x + y);
      d->setPixel(x, y, c);
    }
  }
  d->setPixel(0, 0, 0x00000000);
  d->setPixel(W - 1, H - 1, 0x80FF0000);
  return d;
}

// Renders a node alone into a transparent picture of the given size.
std::shared_ptr<rt::BitmapData> render(const rt::Node& n, int w, int h) {
  auto out = std::make_shared<rt::BitmapData>(w, h);
  out->draw(n);
  return out;
}

uint32_t raw(const rt::BitmapData& d, int x, int y) { return d.pixels()[y * d.width() + x]; }

// Every pixel of the laid-out node, compared with where it comes from in the source.
void expectLayout(const rt::BitmapData& out, const rt::BitmapData& src, int w, int h) {
  int right = w - (W - R), bottom = h - (H - B);
  for (int y = 0; y < h; ++y) {
    for (int x = 0; x < w; ++x) {
      bool cornerX = x < L || x >= right, cornerY = y < T || y >= bottom;
      int sx = x < L ? x : x >= right ? x - right + R : L;
      int sy = y < T ? y : y >= bottom ? y - bottom + B : T;
      if (cornerX && cornerY) {
        ASSERT_EQ(raw(out, x, y), raw(src, sx, sy)) << "corner pixel " << x << "," << y;
      } else {
        ASSERT_EQ(out.getPixel(x, y), src.getPixel(sx, sy)) << "pixel " << x << "," << y;
      }
    }
  }
}

}  // namespace

TEST(BitmapScale9Grid, CutsOnceAndLooksLikeTheSourceUntilResized) {
  auto src = makeSource();
  BitmapScale9Grid g(src, T, B, L, R);
  EXPECT_EQ(g.width(), W);
  EXPECT_EQ(g.height(), H);
  EXPECT_EQ(g.minWidth, L + (W - R));
  EXPECT_EQ(g.minHeight, T + (H - B));
  EXPECT_EQ(g.numChildren(), 9);
  EXPECT_EQ(g.leftUp->bitmapData->width(), L);
  EXPECT_EQ(g.rightBottom->bitmapData->height(), H - B);
  EXPECT_NE(g.center->bitmapData, src);
  auto out = render(g, W, H);
  for (int y = 0; y < H; ++y)
    for (int x = 0; x < W; ++x) ASSERT_EQ(raw(*out, x, y), raw(*src, x, y)) << x << "," << y;
  // Grids cut from the same picture along the same lines share the pieces'
  // pixels; other lines cut their own.
  BitmapScale9Grid same(src, T, B, L, R), other(src, T + 1, B, L, R);
  EXPECT_EQ(same.center->bitmapData, g.center->bitmapData);
  EXPECT_EQ(same.rightBottom->bitmapData, g.rightBottom->bitmapData);
  EXPECT_NE(other.center->bitmapData, g.center->bitmapData);
  // The pieces hold copies: changing the source later changes nothing.
  src->setPixel(1, 1, 0xFFFFFFFF);
  EXPECT_NE(raw(*render(g, W, H), 1, 1), raw(*src, 1, 1));
  // and a grid cut from the changed picture gets pieces of its own.
  BitmapScale9Grid later(src, T, B, L, R);
  EXPECT_NE(later.leftUp->bitmapData, g.leftUp->bitmapData);
  EXPECT_EQ(raw(*render(later, W, H), 1, 1), raw(*src, 1, 1));
}

TEST(BitmapScale9Grid, CornersStayPixelExactAtEverySize) {
  auto src = makeSource();
  BitmapScale9Grid g(src, T, B, L, R);
  struct Size {
    int w, h;
  };
  for (Size s : {Size{100, 60}, Size{41, 31}, Size{23, 19}, Size{300, 25}, Size{100, 60}}) {
    g.setWidth(s.w);
    g.setHeight(s.h);
    EXPECT_EQ(g.width(), s.w);
    EXPECT_EQ(g.height(), s.h);
    expectLayout(*render(g, s.w, s.h), *src, s.w, s.h);
  }
  // Only one axis set: the other stays as last laid out.
  BitmapScale9Grid wide(src, T, B, L, R);
  wide.setWidth(90);
  EXPECT_EQ(wide.height(), H);
  expectLayout(*render(wide, 90, H), *src, 90, H);
}

TEST(BitmapScale9Grid, SizesBelowTheMinimumAreRaised) {
  rt::testing::Harness h;
  auto src = makeSource();
  auto g = h.stage().add(std::make_shared<BitmapScale9Grid>(src, T, B, L, R));
  g->x = 10;
  g->y = 10;
  g->setWidth(5);
  g->setHeight(-4);
  EXPECT_EQ(g->_width, g->minWidth);
  EXPECT_EQ(g->_height, g->minHeight);
  EXPECT_EQ(g->width(), L + W - R);
  EXPECT_EQ(g->height(), T + H - B);
  // The outer columns touch, the middle is zero wide and high.
  auto out = render(*g, W, H);
  expectLayout(*out, *src, L + W - R, T + H - B);
  for (int x = 0; x < W; ++x) EXPECT_EQ(raw(*out, x, T + H - B), 0u);

  // The empty middle neither blocks the drawing of what comes after it nor
  // takes touches elsewhere on the screen.
  auto after = h.stage().add(rt::make<rt::Sprite>());
  after->x = 200;
  after->graphics.beginFill(0x00FF00);
  after->graphics.drawRect(0, 0, 20, 20);
  EXPECT_EQ(h.pixel(210, 10) & 0xFFFFFF, 0x00FF00u);
  EXPECT_EQ(h.pixel(15, 15) & 0xFFFFFF, src->getPixel(5, 5) & 0xFFFFFF);
  EXPECT_EQ(h.stage().hitTest(400, 400), &h.stage());
  EXPECT_EQ(h.stage().hitTest(15, 15), g.get());
  // The node takes touches over its pieces, transparent pixels included.
  EXPECT_EQ(h.stage().hitTest(10, 10), g.get());
}

TEST(BitmapScale9Grid, ATallTopRowKeepsTheNodeAtLeastTopPlusBottomHigh) {
  // Like the application background: the top row (35) is taller than the bottom one.
  auto src = std::make_shared<rt::BitmapData>(20, 50, 0xFF808080);
  BitmapScale9Grid g(src, 35, 45, 5, 15);
  g.setHeight(20);
  EXPECT_EQ(g.height(), 40);
  EXPECT_EQ(g.leftBottom->y, 35);
  g.setHeight(100);
  EXPECT_EQ(g.leftBottom->y, 95);
  EXPECT_EQ(g.leftCenter->scaleY, 60.0 / 10);
}

TEST(ScaleBitmap, FitsBothPicturesToTheHeightAndCentresThemInAClippedFrame) {
  struct Case {
    int bgW, bgH;  // background
    int fgW, fgH;  // foreground
    double showW, showH;
  };
  for (const Case& c : {Case{100, 50, 40, 25, 300, 100},  // background narrower than the frame
                        Case{400, 100, 80, 50, 200, 200}}) {
    rt::testing::Harness h;
    auto bg =
        std::make_shared<rt::Bitmap>(std::make_shared<rt::BitmapData>(c.bgW, c.bgH, 0xFFFF0000));
    auto fg =
        std::make_shared<rt::Bitmap>(std::make_shared<rt::BitmapData>(c.fgW, c.fgH, 0xFF0000FF));
    auto sb = h.stage().add(std::make_shared<quorvia::ScaleBitmap>(fg, bg, c.showW, c.showH));
    sb->x = 20;
    double scale = c.showH / c.bgH;
    EXPECT_DOUBLE_EQ(sb->scale, scale);
    EXPECT_DOUBLE_EQ(bg->width(), c.bgW * scale);
    EXPECT_DOUBLE_EQ(bg->height(), c.showH);
    EXPECT_DOUBLE_EQ(bg->x, (c.showW - c.bgW * scale) / 2);
    EXPECT_DOUBLE_EQ(fg->width(), c.fgW * scale + 1);
    EXPECT_DOUBLE_EQ(fg->height(), c.showH);
    EXPECT_DOUBLE_EQ(fg->x, (c.showW - (c.fgW * scale + 1)) / 2);
    EXPECT_TRUE(bg->smoothing && fg->smoothing);
    EXPECT_EQ(sb->getChildIndex(fg.get()), 1);  // the slide above its background
    EXPECT_DOUBLE_EQ(sb->width(), c.showW);

    double bgLeft = 20 + bg->x, bgRight = bgLeft + bg->width();
    int y = static_cast<int>(c.showH / 2);
    auto& f = h.render();
    auto at = [&](double x) { return f.getPixel(static_cast<int>(x), y) & 0xFFFFFF; };
    if (bgLeft > 20) {
      EXPECT_EQ(at(21), 0xFFFFFFu);  // the side strips stay empty
      EXPECT_EQ(at(20 + c.showW - 2), 0xFFFFFFu);
      EXPECT_EQ(at(bgLeft + 2), 0xFF0000u);
    } else {
      EXPECT_EQ(at(21), 0xFF0000u);  // cut off equally on both sides
      EXPECT_EQ(at(20 + c.showW - 2), 0xFF0000u);
      EXPECT_EQ(at(20 + c.showW + 2), 0xFFFFFFu);  // nothing outside the frame
      EXPECT_EQ(at(18), 0xFFFFFFu);
      EXPECT_NEAR(bgLeft - 20, -(bgRight - 20 - c.showW), 1e-9);
    }
    EXPECT_EQ(at(20 + c.showW / 2), 0x0000FFu);
  }
}
