#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "runtime/display/BitmapData.h"
#include "runtime/display/TextField.h"
#include "runtime/testing/Harness.h"
#include "view/comp/ShowStatusFixSprite.h"
#include "view/comp/ShowStatusStretchSprite.h"

using quorvia::ShowStatusBitmapTextFixSprite;
using quorvia::ShowStatusFixSprite;
using quorvia::ShowStatusStretchSprite;

namespace {

std::shared_ptr<rt::BitmapData> picture(int w, int h, uint32_t argb) {
  return std::make_shared<rt::BitmapData>(w, h, argb);
}

uint32_t rgbAt(rt::testing::Harness& h, int x, int y) { return h.pixel(x, y) & 0xFFFFFF; }

// Counts taps that reach a node.
struct Taps {
  int count = 0;
  rt::Connection c;
  explicit Taps(rt::Node& n) : c(n.on(rt::EventType::Tap, [this](rt::Event&) { ++count; })) {}
};

double labelWidth(const std::string& text, int size) {
  rt::TextField f;
  f.format.size = size;
  f.text = text;
  return f.textWidth();
}

}  // namespace

TEST(ShowStatusFixSprite, ShowsOnePictureAtATimeAndAnswersOverAllOfThem) {
  rt::testing::Harness h;
  // State 0 small and red, state 1 large and green.
  auto w = h.stage().add(std::make_shared<ShowStatusFixSprite>(
      std::vector{picture(30, 20, 0xFFFF0000), picture(60, 40, 0xFF00FF00)}));
  w->x = 100;
  w->y = 100;
  EXPECT_EQ(w->showState, 0);
  EXPECT_FALSE(w->fix);
  EXPECT_EQ(w->showWidth, 60);
  EXPECT_EQ(w->showHeight, 40);
  EXPECT_EQ(w->pictures[0]->x, 15);
  EXPECT_EQ(w->pictures[0]->y, 10);

  EXPECT_EQ(rgbAt(h, 130, 120), 0xFF0000u);
  EXPECT_EQ(rgbAt(h, 102, 102), 0xFFFFFFu);  // outside the small picture nothing shows
  Taps taps(*w);
  h.tapAt(102, 102);  // but the transparent large picture still answers
  EXPECT_EQ(taps.count, 1);

  w->changeShowState(1);
  EXPECT_EQ(w->showState, 1);
  EXPECT_EQ(rgbAt(h, 130, 120), 0x00FF00u);
  EXPECT_EQ(rgbAt(h, 102, 102), 0x00FF00u);

  // No picture for state 2: nothing shows, touches still count.
  w->changeShowState(2);
  EXPECT_EQ(w->showState, 2);
  EXPECT_EQ(rgbAt(h, 130, 120), 0xFFFFFFu);
  h.tapAt(130, 120);
  EXPECT_EQ(taps.count, 2);
  h.tapAt(170, 120);  // outside every picture
  EXPECT_EQ(taps.count, 2);
}

TEST(ShowStatusFixSprite, FixedSizeStretchesEveryPicture) {
  auto w = std::make_shared<ShowStatusFixSprite>(
      std::vector{picture(30, 20, 0xFFFF0000), picture(10, 10, 0xFF00FF00)}, 100, 50);
  EXPECT_TRUE(w->fix);
  EXPECT_EQ(w->showWidth, 100);
  for (auto& p : w->pictures) {
    EXPECT_DOUBLE_EQ(p->width(), 100);
    EXPECT_DOUBLE_EQ(p->height(), 50);
    EXPECT_EQ(p->x, 0);
  }
  // Only one size given: not fixed, sized by the pictures.
  auto loose = std::make_shared<ShowStatusFixSprite>(std::vector{picture(30, 20, 0xFFFF0000)}, 100);
  EXPECT_FALSE(loose->fix);
  EXPECT_EQ(loose->showWidth, 30);
}

TEST(ShowStatusFixSprite, LabelSizesTheWidgetAndChangeTextFollowsTheFirstPicture) {
  rt::testing::Harness h;
  const std::string longText = "今天的课程已经全部结束", shortText = "课程结束", tiny = "课";
  auto w = h.stage().add(std::make_shared<ShowStatusFixSprite>(
      std::vector{picture(40, 30, 0xFFCCCCCC)}, 0, 0, longText, 0x123456, 14));
  ASSERT_TRUE(w->textField);
  double lw = labelWidth(longText, 14);
  EXPECT_EQ(w->showWidth, static_cast<int>(lw + 10));
  EXPECT_EQ(w->textField->format.color, 0x123456u);
  EXPECT_EQ(w->textField->format.font, "微软雅黑");
  EXPECT_NEAR(w->textField->y, (w->showHeight - w->textField->boxHeight) / 2.5, 1e-9);
  EXPECT_NEAR(w->pictures[0]->x, (w->showWidth - 40) / 2.0, 1e-9);
  double y = w->textField->y;

  // Narrower than before but wider than the first picture: the widget narrows to it.
  w->changeText(shortText);
  double sw = labelWidth(shortText, 14) + 4;
  ASSERT_GT(sw, 40);
  EXPECT_EQ(w->showWidth, static_cast<int>(sw));
  EXPECT_NEAR(w->pictures[0]->x, (w->showWidth - 40) / 2.0, 1e-9);
  EXPECT_NEAR(w->textField->x, (w->showWidth - sw) / 2, 1e-9);
  EXPECT_EQ(w->textField->y, y);

  // No wider than the first picture: the width stays.
  int before = w->showWidth;
  w->changeText(tiny);
  EXPECT_EQ(w->showWidth, before);
  EXPECT_EQ(w->textField->text, tiny);

  // The label answers touches too.
  Taps taps(*w);
  h.tap(*w->textField);
  EXPECT_EQ(taps.count, 1);

  // Without a label there is nothing to change.
  auto plain = std::make_shared<ShowStatusFixSprite>(std::vector{picture(10, 10, 0xFF000000)});
  plain->changeText("x");
  EXPECT_FALSE(plain->textField);
  EXPECT_EQ(plain->showWidth, 10);
}

TEST(ShowStatusBitmapTextFixSprite, RenderedLabelAndWholeRectangleTouches) {
  rt::testing::Harness h;
  const std::string text = "一二三四五六";
  auto w = h.stage().add(std::make_shared<ShowStatusBitmapTextFixSprite>(
      std::vector{picture(20, 60, 0xFFFF0000), picture(20, 60, 0xFF0000FF)}, 0, 0, text, 0x000000,
      16));
  w->y = 10;
  ASSERT_TRUE(w->labelBitmap);
  EXPECT_TRUE(w->labelBitmap->smoothing);
  EXPECT_EQ(w->showWidth, static_cast<int>(labelWidth(text, 16) + 10));
  EXPECT_EQ(w->showHeight, 60);
  // The label is drawn: dark pixels inside its picture.
  auto& frame = h.render();
  uint32_t darkest = 0xFF;
  for (int y = 0; y < w->labelBitmap->bitmapData->height(); ++y)
    for (int x = 0; x < w->labelBitmap->bitmapData->width(); ++x)
      darkest = std::min(darkest, frame.getPixel(static_cast<int>(w->labelBitmap->x) + x,
                                                 10 + static_cast<int>(w->labelBitmap->y) + y) &
                                      0xFF);
  EXPECT_LT(darkest, 0x80u);

  // A corner far from the pictures and the label still answers.
  Taps taps(*w);
  h.tapAt(w->showWidth - 1, 11);
  EXPECT_EQ(taps.count, 1);
  // The plain widget does not answer there.
  auto plain = h.stage().add(std::make_shared<ShowStatusFixSprite>(
      std::vector{picture(20, 60, 0xFFFF0000)}, 0, 0, text, 0x000000, 16));
  plain->y = 200;
  Taps plainTaps(*plain);
  h.tapAt(plain->showWidth - 1, 201);
  EXPECT_EQ(plainTaps.count, 0);

  // The same text renders nothing new; another text replaces the picture.
  auto first = w->labelBitmap;
  w->changeText(text);
  EXPECT_EQ(w->labelBitmap, first);
  w->changeText("一二三四五六七八九十");
  EXPECT_NE(w->labelBitmap, first);
  EXPECT_EQ(w->getChildIndex(first.get()), -1);
  double lw = labelWidth("一二三四五六七八九十", 16) + 10;
  EXPECT_EQ(w->showWidth, static_cast<int>(lw));
  // The hit rectangle keeps its size.
  h.tapAt(w->showWidth - 2, 11);
  EXPECT_EQ(taps.count, 1);
}

TEST(ShowStatusStretchSprite, StretchesEveryStateAndSinksTheLabel) {
  rt::testing::Harness h;
  auto up = picture(30, 30, 0xFFFF0000), down = picture(30, 30, 0xFF00FF00);
  auto subject = picture(20, 20, 0xFF0000FF);
  auto w = h.stage().add(std::make_shared<ShowStatusStretchSprite>(
      std::vector{up, down}, 200, 51, rt::Rect{10, 10, 10, 10}, subject));
  w->x = 10;
  w->y = 10;
  ASSERT_EQ(w->grids.size(), 2u);
  EXPECT_EQ(w->grids[0]->scaleGridTop, 10);
  EXPECT_EQ(w->grids[0]->scaleGridBottom, 20);
  EXPECT_EQ(w->grids[0]->scaleGridRight, 20);
  EXPECT_EQ(w->grids[1]->width(), 200);
  EXPECT_EQ(w->grids[1]->height(), 51);
  EXPECT_EQ(w->targetY, 15);
  EXPECT_EQ(w->label->x, 90);

  struct Case {
    int state;
    uint32_t background;
    double labelY;
  };
  for (const Case& c : {Case{0, 0xFF0000, 15}, Case{1, 0x00FF00, 16}, Case{2, 0xFFFFFF, 16},
                        Case{0, 0xFF0000, 15}}) {
    w->changeShowState(c.state);
    EXPECT_EQ(w->label->y, c.labelY) << c.state;
    EXPECT_EQ(rgbAt(h, 200, 50), c.background) << c.state;
    EXPECT_EQ(rgbAt(h, 110, 35), 0x0000FFu) << c.state;
  }
  // The whole rectangle answers, even where nothing shows.
  Taps taps(*w);
  h.tapAt(209, 60);
  EXPECT_EQ(taps.count, 1);
  h.tapAt(211, 60);
  EXPECT_EQ(taps.count, 1);
}
