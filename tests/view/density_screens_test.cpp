// The same screens at density 1 (640x1136) and on a 1080x1917 phone (density
// 1.6875, the same 640x1136 units): scaled down, the dense one looks like the
// small one, and it is sharper than the small one scaled up.
#include <gtest/gtest.h>

#include <cstdio>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "object/Activity.h"
#include "object/AssetsManager.h"
#include "object/BitmapScale9Grid.h"
#include "object/GestureTypeManager.h"
#include "object/ViewTypeManager.h"
#include "object/activity/Lesson.h"
#include "object/activity/User.h"
#include "object/activity/lesson/course/Resource.h"
#include "object/activity/lesson/course/resource/Image.h"
#include "runtime/display/BitmapData.h"
#include "runtime/display/Graphics.h"
#include "runtime/display/TextField.h"
#include "runtime/io/Files.h"
#include "runtime/testing/Harness.h"
#include "support/Reference.h"
#include "util/DataBaseControl.h"
#include "util/DownLoadControl.h"
#include "util/Preferences.h"
#include "view/PdfViewPanel.h"
#include "view/SoundViewPanel.h"
#include "view/mainPanel/viewPanel/morePanel/MorePanel.h"

using quorvia::Resource;

namespace {

using Build = std::function<void(rt::testing::Harness&, quorvia::Activity&)>;

// A page of 2048 x 1536 pixels with a title and lines, as PNG bytes.
std::vector<uint8_t> pagePng(int number, const std::string& dir) {
  auto page = rt::make<rt::Sprite>();
  page->graphics.beginFill(0xF7F9FC);
  page->graphics.drawRect(0, 0, 2048, 1536);
  page->graphics.beginFill(0x3D8BDA);
  page->graphics.drawRect(0, 0, 2048, 220);
  page->graphics.beginFill(0x9AA6B5);
  for (int i = 0; i < 7; ++i) page->graphics.drawRect(160, 380 + i * 140, 1000 + i * 97, 30);
  auto title = rt::make<rt::TextField>();
  title->format.size = 110;
  title->format.color = 0xFFFFFF;
  title->autoSize = rt::AutoSize::Left;
  title->text = "第 " + std::to_string(number) + " 页  Unit " + std::to_string(number);
  title->x = 120;
  title->y = 40;
  page->addChild(title);
  rt::BitmapData b(2048, 1536, 0xFFFFFFFF);
  b.draw(*page);
  const std::string tmp = dir + "/page.tmp.png";
  b.writePng(tmp.c_str());
  auto bytes = rt::Files::readAbsolute(tmp);
  return bytes ? *bytes : std::vector<uint8_t>{};
}

void waitForDecodes(rt::testing::Harness& h) {
  h.waitUntil([&] { return h.app().images().pending() == 0; }, 400, 30000);
  h.step(3);
}

// Builds the screen at that size and returns a copy of its frame.
std::unique_ptr<rt::BitmapData> frameAt(int width, int height, const Build& build) {
  quorvia::Activity activity;
  activity.nowBusy.release();
  activity.gestureName = quorvia::GestureTypeManager::None;
  quorvia::DataBaseControl::resetInstance();
  auto h = std::make_unique<rt::testing::Harness>(
      rt::testing::HarnessOptions{.width = width, .height = height});
  build(*h, activity);
  auto frame = quorvia::testing::copyOf(h->render());
  h->stage().removeChildren();
  quorvia::DataBaseControl::resetInstance();
  h.reset();
  return frame;
}

void expectAlikeAndSharper(const Build& build, const std::string& name) {
  auto small = frameAt(640, 1136, build);
  auto dense = frameAt(1080, 1917, build);
  const auto c = quorvia::testing::compareDensities(*small, *dense);
  // Scaled down, the dense screen is the small one up to the softening of the
  // scaling: the same layout, the same pictures and texts in the same places.
  EXPECT_LT(c.meanDifference, 2.5) << name;
  // Its edges are sharper than the small one's scaled up.
  EXPECT_GT(c.denseDetail, 1.5 * c.scaledUpDetail) << name;
  std::printf("%s: mean difference %.2f, detail %.3f dense against %.3f scaled up\n", name.c_str(),
              c.meanDifference, c.denseDetail, c.scaledUpDetail);
}

void background(rt::testing::Harness& h) {
  auto bg = rt::make<quorvia::BitmapScale9Grid>(quorvia::AssetsManager::appBackgroundClass(), 35,
                                                1030, 10, 606);
  bg->setWidth(h.stage().stageWidth());
  bg->setHeight(h.stage().stageHeight());
  h.stage().addChild(bg);
}

std::shared_ptr<Resource> deck(rt::testing::Harness& h) {
  auto r = std::make_shared<Resource>("pdf");
  r->name = "dense";
  r->loadState = quorvia::LoadState::Loaded;
  r->images.emplace();
  for (int i = 0; i < 3; ++i) {
    auto image = std::make_shared<quorvia::Image>(r);
    image->page = i;
    image->url = "http://127.0.0.1/files/dense/" + std::to_string(i + 1) + ".png";
    r->images->push_back(image);
    EXPECT_TRUE(h.app().files().write(*quorvia::DownLoadControl::storagePath(image->url),
                                      pagePng(i + 1, h.documents())));
  }
  return r;
}

}  // namespace

TEST(DenseScreens, TheSettingsViewScaledDownMatchesAndIsSharper) {
  // The preferences of each screen's state, kept while its panel lives.
  std::vector<std::unique_ptr<quorvia::Preferences>> preferences;
  expectAlikeAndSharper(
      [&preferences](rt::testing::Harness& h, quorvia::Activity& activity) {
        background(h);
        activity.user->lessonArrangementCount = 30;
        preferences.push_back(std::make_unique<quorvia::Preferences>(activity));
        auto p = h.stage().add(rt::make<quorvia::MorePanel>(activity, *preferences.back(),
                                                            h.stage().stageWidth(),
                                                            h.stage().stageHeight() - 111, false));
        p->startMaskEffect(true);
        h.step(activity.slowTween + 2);
      },
      "settings");
}

TEST(DenseScreens, TheViewerScaledDownMatchesAndIsSharper) {
  expectAlikeAndSharper(
      [](rt::testing::Harness& h, quorvia::Activity& activity) {
        auto p = h.stage().add(rt::make<quorvia::PdfViewPanel>(
            activity, deck(h), h.stage().stageWidth(), h.stage().stageHeight()));
        waitForDecodes(h);
        // A touch shows the controls.
        h.tapAt(320, 568);
        h.step(2);
      },
      "viewer");
}

TEST(DenseScreens, ThePlayerScaledDownMatchesAndIsSharper) {
  expectAlikeAndSharper(
      [](rt::testing::Harness& h, quorvia::Activity& activity) {
        auto lesson = quorvia::Lesson::create();
        lesson->dateDate = rt::LocalDateTime{2026, 3, 4, 18, 30, 0};
        auto r = std::make_shared<Resource>("audio", lesson);
        r->name = "20260304上课录音";
        r->url = "http://127.0.0.1/files/audio/dense.mp3";
        r->loadState = quorvia::LoadState::Loaded;
        auto bytes = rt::Files::readAbsolute(std::string(QUORVIA_TEST_DATA_DIR) + "/tone440.mp3");
        ASSERT_TRUE(bytes);
        ASSERT_TRUE(h.app().files().write(*quorvia::DownLoadControl::storagePath(*r->url), *bytes));
        activity.viewName = quorvia::ViewTypeManager::SoundView;
        // The lesson and the player outlive the frame taken after this.
        static std::vector<std::unique_ptr<quorvia::SoundPlayer>> players;
        players.push_back(std::make_unique<quorvia::SoundPlayer>(activity));
        auto p = h.stage().add(rt::make<quorvia::SoundViewPanel>(
            activity, *players.back(), r, h.stage().stageWidth(), h.stage().stageHeight()));
        h.step(4);
        static std::vector<decltype(lesson)> kept;
        kept.push_back(lesson);
      },
      "player");
}
