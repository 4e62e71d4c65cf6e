// The display density: the stage in layout units, the frame in device pixels,
// touches and the wheel in layout units, and the small controls' hit areas.
#include <gtest/gtest.h>

#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "runtime/app/CommandLine.h"
#include "runtime/display/BitmapData.h"
#include "runtime/display/Graphics.h"
#include "runtime/display/TextField.h"
#include "runtime/event/Event.h"
#include "runtime/testing/Harness.h"

using namespace rt;

namespace {

// Builds a filled rectangle placed at x, y in its parent; the rectangle itself is drawn from the
// sprite's own origin.
std::shared_ptr<Sprite> box(double x, double y, double w, double h, uint32_t rgb) {
  auto s = make<Sprite>();
  s->x = x;
  s->y = y;
  s->graphics.beginFill(rgb);
  s->graphics.drawRect(0, 0, w, h);
  return s;
}

rt::testing::HarnessOptions screen(int w, int h, const std::string& density = "") {
  rt::testing::HarnessOptions o{.width = w, .height = h};
  // Without a text no setting is passed on, which leaves the density to be chosen from the screen
  // size.
  if (!density.empty()) o.settings.push_back({"density", density});
  return o;
}

}  // namespace

TEST(Density, ScreensShowThe640UnitDesignAndTheSettingOverridesIt) {
  // The shorter side divided by 640 gives the density, but not less than 1: 1080 / 640 = 1.6875,
  // while 480 stays at 1. The stage is the screen divided by it, so 2400 / 1.6875 = 1422.2 gives
  // 1422. A setting of 0.75 is accepted, and 9 is ignored in favour of the chosen value.
  const struct {
    int w, h;
    const char* density;
    double expected;
    int stageW, stageH;
  } cases[] = {
      {640, 1136, "", 1, 640, 1136},          {480, 800, "", 1, 480, 800},
      {1080, 1917, "", 1.6875, 640, 1136},    {1080, 2400, "", 1.6875, 640, 1422},
      {720, 1600, "", 1.125, 640, 1422},      {1440, 3200, "", 2.25, 640, 1422},
      {1136, 640, "", 1, 1136, 640},          {640, 1136, "2", 2, 320, 568},
      {1080, 2400, "0.75", 0.75, 1440, 3200}, {640, 1136, "9", 1, 640, 1136},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::to_string(c.w) + "x" + std::to_string(c.h) + " " + c.density);
    rt::testing::Harness h(screen(c.w, c.h, c.density));
    EXPECT_DOUBLE_EQ(h.app().density(), c.expected);
    EXPECT_EQ(h.stage().stageWidth(), c.stageW);
    EXPECT_EQ(h.stage().stageHeight(), c.stageH);
    // Whatever the stage size, the rendered frame keeps the pixel size of the screen.
    const BitmapData& frame = h.render();
    EXPECT_EQ(frame.width(), c.w);
    EXPECT_EQ(frame.height(), c.h);
  }
}

TEST(Density, TheDisplaySizeIsKeptOnTheDeviceForTheNextStart) {
  const std::string docs = rt::testing::makeTempDir("quorvia-density-");
  // Builds a new application on the same documents folder, which stands for a restart of the
  // program. The blocks below end one harness before the next begins.
  auto at = [&] {
    rt::testing::HarnessOptions o = screen(1080, 1917);
    o.documentsDirectory = docs;
    return std::make_unique<rt::testing::Harness>(o);
  };
  {
    auto h = at();
    EXPECT_EQ(h->app().displaySize(), 0);
    EXPECT_TRUE(h->app().setDisplaySize(2));
    // A refused size leaves the stored one alone, as the 2 read back below shows.
    EXPECT_FALSE(h->app().setDisplaySize(3));
    // Applied at the next start only.
    EXPECT_DOUBLE_EQ(h->app().density(), 1.6875);
    EXPECT_EQ(h->app().displaySize(), 0);
    EXPECT_EQ(h->app().storedDisplaySize(), 2);
  }
  {
    auto h = at();
    EXPECT_EQ(h->app().displaySize(), 2);
    EXPECT_DOUBLE_EQ(h->app().density(), 1.6875 * 1.3);
    // 1.6875 * 1.3 = 2.19375, and 1080 / 2.19375 = 492.3, so larger controls leave a stage of 492
    // units.
    EXPECT_EQ(h->stage().stageWidth(), 492);
    EXPECT_TRUE(h->app().setDisplaySize(1));
  }
  {
    auto h = at();
    EXPECT_DOUBLE_EQ(h->app().density(), 1.6875 * 1.15);
  }
  rt::testing::removeTree(docs);
}

TEST(Density, TheTreeIsDrawnAtTheDensityAndTextAtDevicePixels) {
  rt::testing::Harness h(screen(1280, 2272));  // density 2
  h.stage().add(box(10, 20, 30, 40, 0xFF0000));
  auto text = h.stage().add(make<TextField>());
  text->text = "课";
  text->format.size = 20;
  text->x = 200;
  text->y = 200;
  text->autoSize = AutoSize::Left;
  const BitmapData& f = h.render();
  // The box covers device pixels 20..80 x 40..120.
  EXPECT_EQ(f.getPixel(21, 41) & 0xFFFFFF, 0xFF0000u);
  EXPECT_EQ(f.getPixel(79, 119) & 0xFFFFFF, 0xFF0000u);
  EXPECT_NE(f.getPixel(81, 60) & 0xFFFFFF, 0xFF0000u);
  EXPECT_NE(f.getPixel(60, 121) & 0xFFFFFF, 0xFF0000u);
  // The glyph is rasterised at 40 device pixels: many grey levels, not a
  // 20-pixel glyph doubled (which would come in equal pairs of pixels).
  int unpaired = 0;
  // The text starts at 200 units, which is pixel 400. Stepping by two from an even column compares
  // the pairs that plain doubling would make equal, so a doubled glyph would count 0.
  for (int y = 400; y < 400 + 2 * static_cast<int>(text->height()); ++y) {
    for (int x = 400; x < 400 + 2 * static_cast<int>(text->width()); x += 2) {
      if (f.getPixel(x, y) != f.getPixel(x + 1, y)) ++unpaired;
    }
  }
  EXPECT_GT(unpaired, 40);
}

TEST(Density, SmallControlsTakeTouchesWithinA44UnitSquareButNotThroughWhatCoversThem) {
  rt::testing::Harness h(screen(1080, 1917));
  auto panel = h.stage().add(box(0, 0, 640, 400, 0xEEEEEE));
  // Spans 100 to 120 with its centre at 110, so a 44-unit square around it reaches from 88 to 132
  // in both directions. Taps at 99 and 131 fall inside it, those at 87 and 134 outside.
  auto small = panel->add(box(100, 100, 20, 20, 0x3366CC));
  int taps = 0;
  auto c = small->on(EventType::Tap, [&](Event&) { ++taps; });
  // Layout units: 11 units beside a 20-unit box is within its 44 square.
  h.tapAt(99, 110);
  h.tapAt(110, 131);
  EXPECT_EQ(taps, 2);
  h.tapAt(87, 110);  // 13 units left of the box: outside
  h.tapAt(110, 134);
  EXPECT_EQ(taps, 2);
  // A larger control keeps its own edges.
  auto big = panel->add(box(300, 100, 60, 60, 0x3366CC));
  int bigTaps = 0;
  auto cb = big->on(EventType::Tap, [&](Event&) { ++bigTaps; });
  // Two units left of a box 60 units wide: it already exceeds 44, so nothing is added around it.
  h.tapAt(298, 130);
  EXPECT_EQ(bigTaps, 0);
  h.tapAt(302, 130);
  EXPECT_EQ(bigTaps, 1);
  // A veil over the panel takes the touch itself.
  auto veil = h.stage().add(box(0, 0, 640, 400, 0x000000));
  // Being translucent and having no listener of its own does not let a touch through. The tap
  // repeats a point that counted before the veil was added.
  veil->alpha = 0.4;
  h.tapAt(99, 110);
  EXPECT_EQ(taps, 2);
}

TEST(Density, TheWheelReachesWhatIsUnderThePointerInLayoutUnits) {
  rt::testing::Harness h(screen(1080, 1917));
  auto list = h.stage().add(box(0, 100, 640, 600, 0xFFFFFF));
  auto row = list->add(box(0, 0, 640, 50, 0xCCCCCC));
  double got = 0;
  int heard = 0;
  auto c = list->on(EventType::Wheel, [&](Event& e) {
    got = e.deltaY;
    ++heard;
  });
  // The pointer is over the row, which covers y 100 to 150 on the stage, and the event still
  // reaches the listener on its parent. The distance arrives as -48, not scaled by the density of
  // 1.6875.
  h.stage().wheel(0, -48, 320, 120);
  EXPECT_EQ(heard, 1);
  EXPECT_DOUBLE_EQ(got, -48);
  h.stage().wheel(0, 48, 320, 800);  // below the list
  EXPECT_EQ(heard, 1);
}

TEST(Density, SettingsTakeTheDensityInItsRangeAndTheFullScreenFlag) {
  std::ostringstream out, err;
  Settings ok;
  CommandLine line;
  // The parse result is an optional exit code, so false means that there is none and the program
  // goes on.
  ASSERT_FALSE(line.parse({"--density", "1.5", "--fullscreen"}, ok, out, err)) << err.str();
  EXPECT_DOUBLE_EQ(ok.density, 1.5);
  EXPECT_TRUE(ok.fullscreen);
  for (const char* bad : {"0.5", "4.5", "x"}) {
    Settings b;
    CommandLine l;
    EXPECT_EQ(l.parse({"--density", bad}, b, out, err), 2) << bad;
  }
  Settings j;
  std::string error;
  std::vector<std::string> warnings;
  ASSERT_TRUE(j.applyJson(R"({"density": 2.5, "fullscreen": true})", "test", &warnings));
  EXPECT_TRUE(warnings.empty());
  EXPECT_DOUBLE_EQ(j.density, 2.5);
  EXPECT_TRUE(j.fullscreen);
  EXPECT_TRUE(j.set("fullscreen", "false", &error));
  EXPECT_FALSE(j.fullscreen);
  EXPECT_FALSE(j.set("fullscreen", "maybe", &error));
  // Zero is accepted although it lies below the allowed densities, while 0.5 is refused.
  EXPECT_TRUE(j.set("density", "0", &error)) << "0: chosen from the screen";
  EXPECT_FALSE(j.set("density", "0.5", &error));
}
