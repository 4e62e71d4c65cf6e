/*
 * Checks when frames are drawn and that they show the current tree. With drawEveryFrame set, a
 * step draws if something has changed since the last frame; without it, drawing waits until a
 * pixel or a render is asked for. The frame and layout counters show how much work was done, and
 * the pixels show that skipping work lost nothing. Further tests compare cached groups with direct
 * drawing and check how invalid UTF-8 is measured.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <functional>
#include <memory>
#include <string>

#include "runtime/display/Bitmap.h"
#include "runtime/display/BitmapData.h"
#include "runtime/display/Graphics.h"
#include "runtime/display/TextField.h"
#include "runtime/testing/Harness.h"

namespace {

// Handles to the parts of one stage, kept so that a test can change a part after frames have been
// drawn. The connection starts empty and is filled by the animation case alone.
struct Scene {
  std::shared_ptr<rt::Sprite> box;  // red square at (10, 10)
  // The bitmap shows this same object, so painting into it changes the screen without touching the
  // node.
  std::shared_ptr<rt::BitmapData> picture;
  std::shared_ptr<rt::Bitmap> bitmap;  // at (100, 10)
  std::shared_ptr<rt::TextField> text;
  std::shared_ptr<rt::Node> cached;  // a cached group with one blue child at (300, 10)
  std::shared_ptr<rt::Sprite> cachedChild;
  rt::Connection tick;
};

// The parts lie apart, so a probe pixel belongs to one of them: the box covers 10..50 both ways,
// the bitmap 100..120 across, the cached child 300..330, and the text starts at row 200.
Scene build(rt::Stage& stage) {
  Scene s;
  s.box = stage.add(rt::make<rt::Sprite>());
  s.box->x = s.box->y = 10;
  s.box->graphics.beginFill(0xFF0000);
  s.box->graphics.drawRect(0, 0, 40, 40);
  // BitmapData takes its colour with the alpha in the top byte, while beginFill takes a plain
  // colour and a separate alpha.
  s.picture = std::make_shared<rt::BitmapData>(20, 20, 0xFF00FF00);
  s.bitmap = stage.add(rt::make<rt::Bitmap>(s.picture));
  s.bitmap->x = 100;
  s.bitmap->y = 10;
  s.text = stage.add(rt::make<rt::TextField>());
  s.text->y = 200;
  s.text->format.size = 30;
  s.text->autoSize = rt::AutoSize::Left;
  s.text->text = "课程";
  s.cached = stage.add(rt::make<rt::Container>());
  s.cached->cacheAsBitmap = true;
  s.cached->x = 300;
  s.cached->y = 10;
  s.cachedChild = s.cached->add(rt::make<rt::Sprite>());
  s.cachedChild->graphics.beginFill(0x0000FF);
  s.cachedChild->graphics.drawRect(0, 0, 30, 30);
  return s;
}

uint32_t rgb(const rt::BitmapData& f, int x, int y) { return f.getPixel(x, y) & 0xFFFFFF; }

}  // namespace

TEST(Frames, AChangeAfterAnIdleStretchIsDrawnInTheNextFrame) {
  // One kind of change and the pixel that proves it. Cases whose result doesn't fit a single pixel
  // carry zeros and are told apart by their name in the loop below.
  struct Case {
    const char* what;
    std::function<void(Scene&, rt::Stage&)> change;
    int x, y;           // a pixel that shows the change
    uint32_t expected;  // its colour after it
  };
  const Case cases[] = {
      {"property", [](Scene& s, rt::Stage&) { s.box->x = 500; }, 510, 20, 0xFF0000},
      {"visibility", [](Scene& s, rt::Stage&) { s.box->visible = false; }, 20, 20, 0xFFFFFF},
      {"alpha", [](Scene& s, rt::Stage&) { s.box->alpha = 0; }, 20, 20, 0xFFFFFF},
      {"child added",
       [](Scene& s, rt::Stage&) {
         // Local 0..5 in the box is 10..15 on the stage, which holds the probe at (12, 12).
         auto c = s.box->add(rt::make<rt::Shape>());
         c->graphics.beginFill(0x000000);
         c->graphics.drawRect(0, 0, 5, 5);
       },
       12, 12, 0x000000},
      {"child removed", [](Scene& s, rt::Stage& st) { st.removeChild(s.bitmap.get()); }, 105, 15,
       0xFFFFFF},
      {"child order",
       [](Scene& s, rt::Stage& st) {
         // Moved to 20..40, the bitmap lies within the box. It was added later and would show
         // green on top, so red at the probe proves the new order.
         s.bitmap->x = 20;
         st.setChildIndex(s.bitmap.get(), 0);  // now below the red square
       },
       25, 15, 0xFF0000},
      {"picture pixels",
       [](Scene& s, rt::Stage&) {
         s.picture->fillRect({0, 0, 20, 20}, 0xFF000000);
       },
       105, 15, 0x000000},
      {"drawing",
       [](Scene& s, rt::Stage&) {
         s.box->graphics.clear();
         s.box->graphics.beginFill(0x00FFFF);
         s.box->graphics.drawRect(0, 0, 40, 40);
       },
       20, 20, 0x00FFFF},
      {"text", [](Scene& s, rt::Stage&) { s.text->text = ""; }, 0, 0, 0},  // checked below
      {"child of a cached group", [](Scene& s, rt::Stage&) { s.cachedChild->x = 100; }, 405, 15,
       0x0000FF},
      {"running animation",
       [](Scene& s, rt::Stage&) {
         // Moves on each frame from the next one on, like a tween.
         s.tick = rt::Application::current().onFrame([b = s.box.get()] { b->y += 1; });
       },
       0, 0, 0},  // checked below
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // A new harness and scene for each case, so that one change can't cause the redraw expected of
    // another.
    rt::testing::Harness h({.drawEveryFrame = true});
    Scene s = build(h.stage());
    h.step();
    int64_t drawn = h.app().frameStats().drawn;
    EXPECT_EQ(drawn, 1);
    h.step(48);  // an idle stretch: nothing is drawn
    EXPECT_EQ(h.app().frameStats().drawn, drawn);
    std::string textBefore = s.text->text;
    // Taken before the change, because the step below already runs the animation once.
    int boxYBefore = static_cast<int>(s.box->y);
    c.change(s, h.stage());
    h.step();
    EXPECT_EQ(h.app().frameStats().drawn, drawn + 1);
    // What the frame shows, without drawing it again.
    const rt::BitmapData& f = h.app().frame();
    if (std::string(c.what) == "text") {
      EXPECT_NE(textBefore, s.text->text);
      EXPECT_EQ(rgb(f, 5, 215), 0xFFFFFFu);
    } else if (std::string(c.what) == "running animation") {
      h.step(3);
      // One step above and three here make four frames, each moving the box by one.
      EXPECT_EQ(h.app().frameStats().drawn, drawn + 4);
      EXPECT_EQ(static_cast<int>(s.box->y), boxYBefore + 4);
      // The box went from y 10 to 14, so row 12 is bare again.
      EXPECT_EQ(rgb(f, 20, 12), 0xFFFFFFu);  // the top rows are left behind
    } else {
      EXPECT_EQ(rgb(f, c.x, c.y), c.expected) << c.x << "," << c.y;
    }
  }
}

TEST(Frames, NothingChangedNothingDrawnYetAScreenshotShowsTheCurrentState) {
  rt::testing::Harness h;  // tests that never look draw nothing while stepping
  Scene s = build(h.stage());
  h.step(10);
  EXPECT_EQ(h.app().frameStats().drawn, 0);
  EXPECT_EQ(h.app().frameStats().stepped, 10);
  // Reading a pixel draws the pending frame on demand.
  EXPECT_EQ(h.pixel(20, 20) & 0xFFFFFF, 0xFF0000u);
  EXPECT_EQ(h.app().frameStats().drawn, 1);
  EXPECT_EQ(h.pixel(20, 20) & 0xFFFFFF, 0xFF0000u);
  EXPECT_EQ(h.app().frameStats().drawn, 1);  // still current: not drawn again
  s.box->x = 60;
  // The box now covers 60..100 across, so the old probe shows the stage.
  EXPECT_EQ(h.pixel(20, 20) & 0xFFFFFF, 0xFFFFFFu);
  EXPECT_EQ(h.app().frameStats().drawn, 2);
  // Still 10 steps: reading pixels draws frames but doesn't advance the application.
  EXPECT_NE(h.app().frameStats().summary().find("frames stepped 10, drawn 2"), std::string::npos);
}

TEST(Frames, ATextChangeInvalidatesItsLayoutAndOnlyThen) {
  rt::testing::Harness h({.drawEveryFrame = true});
  Scene s = build(h.stage());
  h.step();
  // Measured before the counter is read, so that a layout surely exists and later counts start
  // from it.
  double width = s.text->textWidth();
  int layouts = s.text->layoutCount();
  h.step(24);
  EXPECT_EQ(s.text->layoutCount(), layouts);  // kept between frames
  s.text->text = "课程安排课程安排";
  double longWidth = s.text->textWidth();
  EXPECT_GT(longWidth, width * 1.5);
  // Two glyphs became eight. The layout is made once on first use, and the later width read and
  // the next step reuse it.
  EXPECT_EQ(s.text->layoutCount(), layouts + 1);
  EXPECT_GT(s.text->width(), width * 1.5);  // autoSize follows
  h.step();
  EXPECT_EQ(s.text->layoutCount(), layouts + 1);
  s.text->format.size = 15;  // a format change counts too
  // Half the size gives about half the width, well under the limit of 0.6.
  EXPECT_LT(s.text->textWidth(), longWidth * 0.6);
  EXPECT_EQ(s.text->layoutCount(), layouts + 2);
}

TEST(Frames, ACachedGroupLooksLikeItsChildrenDrawnDirectly) {
  // Draws the same group with or without the cache. The half-transparent shape overlaps the opaque
  // picture, so blending inside the group is compared too, and the half-pixel y tests edges
  // between pixels.
  auto draw = [](bool cache, double x, double scale) {
    rt::testing::Harness h;
    auto g = h.stage().add(rt::make<rt::Container>());
    g->cacheAsBitmap = cache;
    g->x = x;
    g->y = 7.5;
    g->scaleX = g->scaleY = scale;
    auto a = g->add(rt::make<rt::Sprite>());
    a->graphics.beginFill(0x3366CC, 0.5);
    a->graphics.drawRoundRect(0, 0, 60, 40, 8);
    auto pic = std::make_shared<rt::BitmapData>(16, 16, 0xFFCC3300);
    auto b = g->add(rt::make<rt::Bitmap>(pic));
    b->x = 30;
    b->y = 20;
    b->scaleX = 2.5;
    const rt::BitmapData& f = h.render();
    // Copies the first 100 rows, which hold the whole group, because the harness and its frame end
    // with this call.
    std::vector<uint32_t> out(f.pixels(), f.pixels() + f.width() * 100);
    return out;
  };
  // A group off the screen is not drawn, and no picture is made for it.
  {
    rt::testing::Harness h;
    auto g = h.stage().add(rt::make<rt::Container>());
    g->cacheAsBitmap = true;
    g->y = 2000;
    g->add(rt::make<rt::Bitmap>(std::make_shared<rt::BitmapData>(50, 50, 0xFF00FF00)));
    h.render();
    EXPECT_EQ(g->renderCache, nullptr);
    g->y = 10;
    // On the screen again, the group gets its picture when the frame is drawn for this pixel.
    EXPECT_EQ(h.pixel(20, 20) & 0xFFFFFF, 0x00FF00u);
    EXPECT_NE(g->renderCache, nullptr);
  }
  // A whole and a fractional position, each at full and reduced scale.
  for (double x : {10.0, 10.25}) {
    for (double scale : {1.0, 0.75}) {
      auto direct = draw(false, x, scale), cached = draw(true, x, scale);
      // Equal but for the rounding of see-through pixels composed in two steps.
      int worst = 0;
      for (size_t i = 0; i < direct.size(); ++i) {
        // Compares the four 8-bit channels one by one, so that a small difference in a high byte
        // doesn't count as a huge one.
        for (int shift = 0; shift < 32; shift += 8) {
          int d = static_cast<int>((direct[i] >> shift) & 0xFF) -
                  static_cast<int>((cached[i] >> shift) & 0xFF);
          worst = std::max(worst, std::abs(d));
        }
      }
      EXPECT_LE(worst, 2) << "x " << x << " scale " << scale;
    }
  }
}

// Cached groups that show the same (the cards of a list) share one picture; a
// change inside one of them gives it a picture of its own and leaves the others.
TEST(Frames, CachedGroupsThatShowTheSameKeepTheirOwnPixelsWhenOneChanges) {
  rt::testing::Harness h;
  auto green = std::make_shared<rt::BitmapData>(40, 30, 0xFF00FF00);
  std::vector<std::shared_ptr<rt::Bitmap>> pieces;
  for (int i = 0; i < 3; ++i) {
    auto g = h.stage().add(rt::make<rt::Container>());
    g->cacheAsBitmap = true;
    g->x = 10;
    // The groups start at rows 10, 60 and 110; the probes at 20, 70 and 120 lie ten pixels inside
    // them.
    g->y = 10 + 50 * i;
    pieces.push_back(g->add(rt::make<rt::Bitmap>(green)));
  }
  h.render();
  for (int i = 0; i < 3; ++i) EXPECT_EQ(h.pixel(20, 20 + 50 * i) & 0xFFFFFF, 0x00FF00u) << i;
  // Gives the middle group another picture instead of painting into the shared one, which would
  // turn all three red.
  pieces[1]->bitmapData = std::make_shared<rt::BitmapData>(40, 30, 0xFFFF0000);
  h.render();
  EXPECT_EQ(h.pixel(20, 20) & 0xFFFFFF, 0x00FF00u);
  EXPECT_EQ(h.pixel(20, 70) & 0xFFFFFF, 0xFF0000u);
  EXPECT_EQ(h.pixel(20, 120) & 0xFFFFFF, 0x00FF00u);
  // Back to what the others show: the same pixels again.
  pieces[1]->bitmapData = green;
  h.render();
  for (int i = 0; i < 3; ++i) EXPECT_EQ(h.pixel(20, 20 + 50 * i) & 0xFFFFFF, 0x00FF00u) << i;
}

TEST(Frames, TextFromOutsideThatIsNotUtf8IsShownWithReplacementCharacters) {
  rt::testing::Harness h;
  auto broken = h.stage().add(rt::make<rt::TextField>());
  auto replaced = h.stage().add(rt::make<rt::TextField>());
  // The length of 8 keeps the zero byte inside the text. The literal is split because the hex
  // escape would otherwise take "cd" as further digits.
  broken->text = std::string(
      "ab\xff\xfe"
      "cd\0e",
      8);
  replaced->text =
      "ab\xEF\xBF\xBD\xEF\xBF\xBD"
      "cde";
  EXPECT_GT(broken->textWidth(), 0);
  // Equal widths mean one replacement character for each of the two bad bytes, and no width for
  // the zero byte, which the second text leaves out.
  EXPECT_DOUBLE_EQ(broken->textWidth(), replaced->textWidth());
  EXPECT_EQ(broken->numLines(), 1);
  h.render();
}
