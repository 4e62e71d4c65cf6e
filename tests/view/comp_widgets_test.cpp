/*
 * Checks three small widgets on a test stage: a spinner of eight frames, a progress bar drawn
 * through a moving mask, and a line with one text at each end. The helpers make pictures that can
 * be told apart and repeat the text measuring, so expected positions are computed rather than
 * written down. Time passes in h.step() calls, and pixels are read from the frame h.render()
 * returns. The last test builds the spinner and the bar without pictures, so that they fall back
 * on the catalogue ones.
 */
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "object/AssetsManager.h"
#include "runtime/display/BitmapData.h"
#include "runtime/display/TextField.h"
#include "runtime/testing/Harness.h"
#include "view/comp/JustifyTextSprite.h"
#include "view/comp/Loading.h"
#include "view/comp/ProgressBarSprite.h"

using quorvia::JustifyTextSprite;
using quorvia::Loading;

namespace {

std::vector<std::shared_ptr<rt::BitmapData>> spinnerFrames() {
  std::vector<std::shared_ptr<rt::BitmapData>> f;
  // The shift binds tighter than the or, so frame i is opaque with red i * 30, from 0 up to 210,
  // which still fits its byte.
  for (int i = 0; i < 8; ++i)
    f.push_back(std::make_shared<rt::BitmapData>(20, 20, 0xFF000000u | (i * 30u) << 16));
  return f;
}

// Gives an index when exactly one frame shows; none or several give -2, which no expected index
// equals. It reads eight frames without checking the size.
int visibleFrame(const Loading& l) {
  int shown = -1, n = 0;
  for (int i = 0; i < 8; ++i) {
    if (l.frames[i]->visible) {
      shown = i;
      ++n;
    }
  }
  return n == 1 ? shown : -2;
}

rt::TextFormat textFormat() {
  rt::TextFormat f;
  f.size = 20;
  return f;
}

// Width of the box a text needs: its drawn width plus 10. It holds for fields in textFormat(), so
// the widgets under test get the same format.
double measured(const std::string& text) {
  rt::TextField f;
  f.format = textFormat();
  f.text = text;
  return f.textWidth() + 10;
}

}  // namespace

TEST(Loading, TurnsOneFramePerDisplayFrameOnlyWhileShown) {
  rt::testing::Harness h;
  auto spinner = h.stage().add(std::make_shared<Loading>(spinnerFrames()));
  // Created visible but still, on its second frame.
  EXPECT_TRUE(spinner->visible);
  EXPECT_EQ(spinner->count, 1);
  EXPECT_EQ(visibleFrame(*spinner), 1);
  h.step(3);
  EXPECT_EQ(spinner->count, 1);

  // Visible already: changeVisible(true) does not start it.
  spinner->changeVisible(true);
  h.step();
  EXPECT_EQ(spinner->count, 1);

  spinner->changeVisible(false);
  EXPECT_FALSE(spinner->visible);
  spinner->changeVisible(false);  // hidden already: nothing
  spinner->changeVisible(true);
  spinner->changeVisible(true);  // once, not twice as fast
  // From frame 1, nine steps pass 7, wrap to 0 and end on 2. A spinner started twice would skip
  // numbers here.
  std::vector<int> seen;
  for (int i = 0; i < 9; ++i) {
    h.step();
    seen.push_back(visibleFrame(*spinner));
  }
  EXPECT_EQ(seen, (std::vector<int>{2, 3, 4, 5, 6, 7, 0, 1, 2}));

  spinner->changeVisible(false);
  h.step(5);
  EXPECT_EQ(spinner->count, 2);
}

TEST(ProgressBarSprite, TheMaskShowsTheLeftPartOfTheBar) {
  rt::testing::Harness h;
  // The pictures are 378 by 11 while 200 by 10 is expected below, so the bar has to resize them.
  auto background = std::make_shared<rt::BitmapData>(378, 11, 0xFF808080);
  auto barPicture = std::make_shared<rt::BitmapData>(378, 11, 0xFF00AA00);
  auto bar = h.stage().add(
      std::make_shared<quorvia::comp::ProgressBarSprite>(200, background, barPicture));
  bar->x = 20;
  bar->y = 20;
  EXPECT_EQ(bar->showHeight, 10);
  EXPECT_EQ(bar->progress(), 0);
  EXPECT_EQ(bar->bar->width(), 200);
  EXPECT_EQ(bar->background->height(), 10);
  ASSERT_EQ(bar->getChildIndex(bar->bar.get()), 1);  // the bar above its background

  struct Case {
    int progress;
    double maskX;
    int lastBarPixel;  // last x of the bar that shows, -1 for none
  };
  // The mask keeps the width 200 and slides: x = 2 * progress - 200. At 25 that is -150, so it
  // covers the bar up to pixel 49. Going from 100 back to 25 checks that the bar can shrink too.
  for (const Case& c :
       {Case{0, -200, -1}, Case{50, -100, 99}, Case{100, 0, 199}, Case{25, -150, 49}}) {
    bar->setProgress(c.progress);
    EXPECT_EQ(bar->maskRect.x, c.maskX);
    EXPECT_EQ(bar->maskRect.width, 200);
    auto& f = h.render();
    for (int x = 0; x < 200; x += 1) {
      uint32_t expected = x <= c.lastBarPixel ? 0x00AA00u : 0x808080u;
      ASSERT_EQ(f.getPixel(20 + x, 25) & 0xFFFFFF, expected) << c.progress << "% at " << x;
    }
    EXPECT_EQ(f.getPixel(221, 25) & 0xFFFFFF, 0xFFFFFFu);
  }
}

TEST(JustifyTextSprite, TextsThatFitStandFlushLeftAndRight) {
  const std::string left = "第三单元课件", right = "12.5MB";
  double lw = measured(left), rw = measured(right);
  for (int extra : {0, 40}) {
    // The narrowest width that fits is both boxes plus a gap of 20. The extra 40 must widen the
    // gap, as the texts stay at the edges.
    int width = static_cast<int>(lw + rw + 20) + extra;
    JustifyTextSprite j(width, left, right, textFormat(), 0x333333);
    EXPECT_EQ(j.leftField->text, left) << extra;
    EXPECT_EQ(j.leftField->x, 0);
    EXPECT_EQ(j.rightField->x, width - rw);
    EXPECT_EQ(j.rightField->format.color, 0x333333u);
    EXPECT_EQ(j.showHeight, static_cast<int>(j.leftField->textHeight()));
  }
}

TEST(JustifyTextSprite, ALeftTextThatIsTooLongEndsWithDots) {
  const std::string left = "一二三四五六七八九十甲乙丙丁戊己庚辛壬癸", right = "3.5MB";
  double rw = measured(right);
  // Far too narrow for both: the left text is shortened.
  int width = static_cast<int>(measured("一二三") + rw + 20) + 200;
  rt::TextField probe;
  probe.format = textFormat();
  probe.text = left;
  probe.boxWidth = probe.textWidth() + 10;
  probe.boxHeight = probe.textHeight();
  // The cut point lies 70 left of where a flush right text would start, here about 150 past the
  // width of three characters.
  int cut = probe.getCharIndexAtPoint(width - rw - 70, 10);
  ASSERT_GT(cut, 0);

  JustifyTextSprite j(width, left, right, textFormat(), 0);
  // The characters before the cut point stay; the one that stood there goes.
  std::string kept;
  // The index counts characters, while substr counts bytes: these characters take three bytes each
  // in UTF-8.
  for (int i = 0; i < cut; ++i) kept += left.substr(i * 3, 3);
  EXPECT_EQ(j.leftField->text, kept + "...");
  EXPECT_DOUBLE_EQ(j.leftField->boxWidth, j.leftField->textWidth() + 10);
  EXPECT_DOUBLE_EQ(j.rightField->x, j.leftField->boxWidth + 20);
  EXPECT_LT(j.rightField->x + rw, width + 1.0);

  // Exactly one unit short of fitting: shortened too.
  double lw = measured("第三单元课件");
  JustifyTextSprite tight(static_cast<int>(lw + rw + 20) - 1, "第三单元课件", right, textFormat(),
                          0);
  EXPECT_NE(tight.leftField->text, "第三单元课件");
  EXPECT_EQ(tight.leftField->text.substr(tight.leftField->text.size() - 3), "...");

  // No character at the cut point: only the dots are left.
  JustifyTextSprite narrow(60, left, right, textFormat(), 0);
  // With a width of 60 the cut point, 60 - rw - 70, is negative for whatever right text, so it
  // lies before the first character.
  EXPECT_EQ(narrow.leftField->text, "...");
  EXPECT_DOUBLE_EQ(narrow.rightField->x, narrow.leftField->boxWidth + 20);
}

TEST(CatalogueWidgets, SpinnerAndBarUseTheCataloguePictures) {
  rt::testing::Harness h;
  auto spinner = h.stage().add(std::make_shared<Loading>());
  ASSERT_EQ(spinner->frames.size(), 8u);
  EXPECT_EQ(spinner->frames[0]->bitmapData, quorvia::AssetsManager::loading1Class().bitmapData());
  EXPECT_EQ(spinner->frames[7]->bitmapData, quorvia::AssetsManager::loading8Class().bitmapData());
  EXPECT_EQ(visibleFrame(*spinner), 1);

  auto bar = h.stage().add(std::make_shared<quorvia::comp::ProgressBarSprite>(300));
  EXPECT_EQ(bar->bar->width(), 300);
  EXPECT_EQ(bar->background->height(), 10);
  bar->setProgress(50);
  // Half of 300 shows, so the mask starts at 150 - 300 = -150.
  EXPECT_EQ(bar->maskRect.x, -150);
}
