#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <functional>
#include <memory>
#include <string>

#include "runtime/display/Bitmap.h"
#include "runtime/display/BitmapData.h"
#include "runtime/display/Compositor.h"
#include "runtime/display/Graphics.h"
#include "runtime/display/Renderer.h"
#include "runtime/display/TextField.h"
#include "runtime/testing/Harness.h"

namespace {

// A list of cards as the lesson views make them: a rounded background, a
// title, a picture and a badge in each, the list moved as a whole.
struct Cards {
  std::shared_ptr<rt::Container> list;
  std::shared_ptr<rt::Container> card;  // the second card
  std::shared_ptr<rt::TextField> title;
  std::shared_ptr<rt::BitmapData> picture;
  std::shared_ptr<rt::Bitmap> bitmap;
  std::shared_ptr<rt::Sprite> badge;
  std::shared_ptr<rt::Sprite> background;
};

Cards build(rt::Stage& stage) {
  Cards s;
  s.list = stage.add(rt::make<rt::Container>());
  s.list->x = 20;
  s.list->y = 40;
  for (int i = 0; i < 4; ++i) {
    auto card = s.list->add(rt::make<rt::Container>());
    card->y = i * 130;
    auto bg = card->add(rt::make<rt::Sprite>());
    bg->graphics.beginFill(0xF2F5FA);
    bg->graphics.lineStyle(2, 0x3A7BD5);
    bg->graphics.drawRoundRect(0, 0, 400, 120, 16);
    auto title = card->add(rt::make<rt::TextField>());
    title->format.size = 26;
    title->autoSize = rt::AutoSize::Left;
    title->text = "课程 Lesson " + std::to_string(i);
    title->x = 16;
    title->y = 12;
    auto picture = std::make_shared<rt::BitmapData>(40, 40, 0xFF20A060);
    auto bitmap = card->add(rt::make<rt::Bitmap>(picture, true));
    bitmap->x = 330;
    bitmap->y = 60;
    bitmap->scaleX = bitmap->scaleY = 1.25;
    auto badge = card->add(rt::make<rt::Sprite>());
    badge->graphics.beginFill(0xE04040, 0.8);
    badge->graphics.drawCircle(0, 0, 14);
    badge->x = 300;
    badge->y = 80;
    if (i == 1) {
      s.card = card;
      s.title = title;
      s.picture = picture;
      s.bitmap = bitmap;
      s.badge = badge;
      s.background = bg;
    }
  }
  return s;
}

// The largest difference of a channel between the frame and the same tree
// rasterised whole.
int differenceFromWholeDrawing(rt::testing::Harness& h) {
  const rt::BitmapData& frame = h.app().frame();
  rt::BitmapData whole(frame.width(), frame.height());
  rt::Renderer::render(h.stage(), whole, 0xFF000000u | h.stage().color, h.app().density());
  int worst = 0;
  const uint32_t* a = frame.pixels();
  const uint32_t* b = whole.pixels();
  for (int i = 0; i < frame.width() * frame.height(); ++i) {
    for (int shift = 0; shift < 32; shift += 8) {
      int d = static_cast<int>((a[i] >> shift) & 0xFF) - static_cast<int>((b[i] >> shift) & 0xFF);
      worst = std::max(worst, std::abs(d));
    }
  }
  return worst;
}

uint32_t rgb(const rt::BitmapData& f, double x, double y, double density) {
  return f.getPixel(static_cast<int>(x * density), static_cast<int>(y * density)) & 0xFFFFFF;
}

}  // namespace

TEST(Layers, AChangeInsideACachedCardShowsInTheNextFrameAsAWholeDrawingWould) {
  struct Case {
    const char* what;
    std::function<void(Cards&)> change;
    // A point of the card that shows the change, and its colour after it;
    // 0xFFFFFFFF: only compared with the whole drawing.
    double x, y;
    uint32_t expected;
    bool composed;  // shown from the layers as they are, nothing drawn again
  };
  const Case cases[] = {
      {"text", [](Cards& s) { s.title->text = "已上课"; }, 0, 0, 0xFFFFFFFF, false},
      {"text colour", [](Cards& s) { s.title->format.color = 0xFF0000; }, 0, 0, 0xFFFFFFFF, false},
      {"picture pixels",
       [](Cards& s) {
         s.picture->fillRect({0, 0, 40, 40}, 0xFF000000);
       },
       350, 80, 0x000000, false},
      {"picture replaced",
       [](Cards& s) {
         s.bitmap->bitmapData = std::make_shared<rt::BitmapData>(40, 40, 0xFF0000FF);
       },
       350, 80, 0x0000FF, false},
      {"size", [](Cards& s) { s.bitmap->scaleX = 2; }, 400, 80, 0x20A060, false},
      {"drawing colour",
       [](Cards& s) {
         s.background->graphics.clear();
         s.background->graphics.beginFill(0xFFEE00);
         s.background->graphics.drawRoundRect(0, 0, 400, 120, 16);
       },
       200, 100, 0xFFEE00, false},
      {"visibility", [](Cards& s) { s.bitmap->visible = false; }, 350, 80, 0xF2F5FA, false},
      {"child order",
       [](Cards& s) { s.card->setChildIndex(s.background.get(), s.card->numChildren() - 1); }, 350,
       80, 0xF2F5FA, false},
      {"child added",
       [](Cards& s) {
         auto dot = s.card->add(rt::make<rt::Shape>());
         dot->graphics.beginFill(0x000000);
         dot->graphics.drawRect(100, 80, 20, 20);
       },
       110, 90, 0x000000, false},
      {"child removed", [](Cards& s) { s.card->removeChild(s.bitmap.get()); }, 350, 80, 0xF2F5FA,
       false},
      {"card moved (a scroll)", [](Cards& s) { s.list->y -= 37; }, 0, 0, 0xFFFFFFFF, true},
      {"card moved sideways", [](Cards& s) { s.card->x += 50; }, 0, 0, 0xFFFFFFFF, true},
  };
  for (double density : {1.0, 1.6875}) {
    for (const Case& c : cases) {
      SCOPED_TRACE(std::string(c.what) + " at density " + std::to_string(density));
      // A phone's screen at that density: 640 x 1136 units.
      rt::testing::Harness h({.width = static_cast<int>(640 * density),
                              .height = static_cast<int>(1136 * density),
                              .settings = {{"density", std::to_string(density)}},
                              .drawEveryFrame = true});
      Cards s = build(h.stage());
      h.step();
      s.list->y += 10;  // unchanged cards are kept as layers, pictured as they move
      h.step();
      ASSERT_GE(h.app().compositor().stats().layers, 1);
      ASSERT_GE(h.app().compositor().stats().layersMade, 1);
      // A move: the first step may picture a card that was part of a larger
      // layer until then; the next one composes.
      if (c.composed) {
        c.change(s);
        h.step();
      }
      c.change(s);
      h.step();
      const auto& stats = h.app().compositor().stats();
      EXPECT_LT(stats.damaged, 0.5);  // only what changed is drawn again
      if (c.composed) {
        EXPECT_EQ(stats.layersMade, 0);
      }
      if (c.expected != 0xFFFFFFFF) {
        rt::Point p = s.card->localToGlobal({c.x, c.y});
        EXPECT_EQ(rgb(h.app().frame(), p.x, p.y, density), c.expected);
      }
      if (h.app().compositor().settled()) {
        EXPECT_LE(differenceFromWholeDrawing(h), 2);
      } else {
        // Moved to a fraction of a pixel: shown from the picture at the
        // nearest pixel for the frame, drawn exactly once it stands still.
        EXPECT_TRUE(c.composed);
        h.step();
        EXPECT_TRUE(h.app().compositor().settled());
      }
      EXPECT_LE(differenceFromWholeDrawing(h), 2);
      // A frame in which nothing changed draws nothing.
      int64_t drawn = h.app().frameStats().drawn;
      h.step(2);
      EXPECT_EQ(h.app().frameStats().drawn, drawn);
    }
  }
}

TEST(Layers, AFadingCardIsComposedAndLooksExactOnceItStops) {
  rt::testing::Harness h({.drawEveryFrame = true});
  Cards s = build(h.stage());
  h.step();
  s.list->y += 10;
  h.step();
  s.card->alpha = 0.9;  // pictured on its own at the first step
  h.step();
  for (double alpha : {0.8, 0.6, 0.4}) {
    s.card->alpha = alpha;
    h.step();
    EXPECT_EQ(h.app().compositor().stats().layersMade, 0);
  }
  EXPECT_FALSE(h.app().compositor().settled());
  h.step();  // still: drawn as the whole drawing draws it
  EXPECT_TRUE(h.app().compositor().settled());
  EXPECT_LE(differenceFromWholeDrawing(h), 2);
  // A screenshot in the middle of a fade is exact as well.
  s.card->alpha = 0.7;
  h.step();
  s.card->alpha = 0.5;
  EXPECT_LE((h.render(), differenceFromWholeDrawing(h)), 2);
}

TEST(Layers, TheCacheDropsWhatLeavesTheScreenAndKeepsToItsBudget) {
  rt::testing::Harness h({.drawEveryFrame = true});
  Cards s = build(h.stage());
  h.step();
  s.list->y = 5;  // the layers are pictured as they move
  h.step();
  EXPECT_GT(h.app().compositor().layerBytes(), 0u);
  s.list->y = 3000;  // off the screen
  h.step(2);
  EXPECT_EQ(h.app().compositor().layerBytes(), 0u);
  EXPECT_EQ(h.app().compositor().stats().layers, 0);
  // Over the budget layers are drawn directly: the same pixels.
  h.app().compositor().budgetBytes = 64 * 1024;
  s.list->y = 40;
  h.step();
  s.list->y = 60;
  h.step();
  s.title->text = "预约";
  s.list->y = 80;
  h.step();
  EXPECT_LE(h.app().compositor().layerBytes(), 64u * 1024);
  EXPECT_LE(differenceFromWholeDrawing(h), 2);
}

TEST(Layers, APictureShownAtItsNearestPixelsAtAnotherSizeLooksAsDrawnWhereItIs) {
  // Columns of one pixel, drawn at three quarters of their size: where a
  // screen pixel's centre falls between two columns, which one it shows
  // depends on the place, so no picture of the card stands in for it.
  rt::testing::Harness h({.width = 480, .height = 800, .drawEveryFrame = true});
  auto stripes = std::make_shared<rt::BitmapData>(120, 40, 0xFFFFFFFF);
  for (int x = 0; x < 120; x += 2) stripes->fillRect({double(x), 0, 1, 40}, 0xFF000000);
  auto spot = h.stage().add(rt::make<rt::Shape>());  // beneath the card
  auto card = h.stage().add(rt::make<rt::Container>());
  card->x = 37;
  card->y = 50;
  auto title = card->add(rt::make<rt::TextField>());
  title->text = "取消";
  auto picture = card->add(rt::make<rt::Bitmap>(stripes));
  picture->y = 30;
  picture->scaleX = picture->scaleY = 0.75;
  for (int frame = 0; frame < 6; ++frame) {
    SCOPED_TRACE(frame);
    spot->graphics.clear();
    spot->graphics.beginFill(frame % 2 ? 0x3A7BD5 : 0xE04040);
    spot->graphics.drawRect(0, 0, 200, 120);  // the card is drawn again over it
    if (frame >= 3) card->x += 1;             // moved by whole pixels
    h.step();
    EXPECT_LE(differenceFromWholeDrawing(h), 2);
  }
}
