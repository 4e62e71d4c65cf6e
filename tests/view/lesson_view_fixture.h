#pragma once

#include <gtest/gtest.h>

#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "object/Activity.h"
#include "object/EventManager.h"
#include "object/GestureTypeManager.h"
#include "runtime/display/BitmapData.h"
#include "runtime/display/TextField.h"
#include "runtime/io/Files.h"
#include "support/Reference.h"
#include "util/file_server.h"
#include "util/sync_fixture.h"

namespace quorvia::testing {

// Lessons imported from a feed and loaded as a sign-in does, with their
// files served on 127.0.0.1, and the views under test on the harness's stage.
class LessonViewTest : public SyncTest {
 protected:
  void SetUp() override {
    SyncTest::SetUp();
    activity.isLogined = true;
    activity.user->autoDownUnderWifi = false;
    activity.gestureName = GestureTypeManager::None;
    activity.nowBusy.release();
    panelChanges =
        harness->stage().on(EventManager::PanelChange, [this](rt::Event&) { ++panelChangeCount; });
  }
  void TearDown() override {
    panelChanges.disconnect();
    harness->stage().removeChildren();
    server.release();
    SyncTest::TearDown();
  }

  // Starts again on a screen of another size (same documents, same time).
  void startAt(int width, int height) {
    panelChanges.disconnect();
    harness->stage().removeChildren();
    dropDownLoadControl();
    DataBaseControl::resetInstance();
    const int64_t epoch = harness->clock().epochMs();
    harness.reset();
    rt::testing::HarnessOptions options;
    options.documentsDirectory = documents;
    options.width = width;
    options.height = height;
    harness = std::make_unique<rt::testing::Harness>(options);
    harness->clock().setEpochMs(epoch);
    panelChanges =
        harness->stage().on(EventManager::PanelChange, [this](rt::Event&) { ++panelChangeCount; });
  }
  // Where screenshots for looking at go (QUORVIA_SCREENSHOTS), or empty.
  static std::string screenshotDir() {
    const char* dir = std::getenv("QUORVIA_SCREENSHOTS");
    return dir ? dir : "";
  }

  // Compares the screen with its reference view/NAME; with QUORVIA_SCREENSHOTS
  // also writes it as DIR/NAME.png, and at half size as DIR/NAME-half.png.
  void checkShot(const std::string& name) {
    const rt::BitmapData& frame = harness->render();
    EXPECT_TRUE(matchesReference(frame, "view", name));
    const std::string dir = screenshotDir();
    if (dir.empty()) return;
    ASSERT_TRUE(frame.writePng((dir + "/" + name + ".png").c_str()));
    rt::BitmapData half(frame.width() / 2, frame.height() / 2);
    half.drawBitmap(frame, {0, 0, double(frame.width()), double(frame.height())},
                    {0, 0, double(half.width()), double(half.height())}, true);
    ASSERT_TRUE(half.writePng((dir + "/" + name + "-half.png").c_str()));
  }

  // Imports the feed and loads every list.
  void signIn(const std::vector<FeedLesson>& lessons) {
    ASSERT_TRUE(import(feedXml(lessons)));
    DataBaseParse(activity, downLoadControl()).parseDataBase();
  }

  // A PNG of that size, served at `path`; returns its address.
  std::string picture(const std::string& path, int width, int height, uint32_t argb) {
    rt::BitmapData pixels(width, height, argb);
    const std::string file = documents + "/picture.png";
    EXPECT_TRUE(pixels.writePng(file.c_str()));
    auto bytes = rt::Files::readAbsolute(file);
    return server.put(path, {std::string(bytes->begin(), bytes->end())});
  }
  FeedSound recording(const std::string& name, size_t bytes, int delayMs = 0) {
    ServedFile file{patterned(bytes), ServedFile::Mode::Whole, 16 * 1024, delayMs};
    return {name, static_cast<long long>(bytes),
            server.put("/files/lesson/" + name + ".mp3", std::move(file))};
  }
  FeedDeck deck(const std::string& name, int pages) {
    FeedDeck d{name, {}};
    for (int i = 1; i <= pages; ++i) {
      d.pages.push_back({std::to_string(i), 2048,
                         picture("/files/course/" + name + "/" + std::to_string(i) + ".png", 64, 48,
                                 0xFF3D8BDA)});
    }
    return d;
  }

  FileServer server;
  rt::Connection panelChanges;
  int panelChangeCount = 0;
};

// The texts below a node, depth first.
inline void collectTexts(const rt::Node& node, std::vector<std::string>& out) {
  if (!node.visible) return;
  if (auto* f = dynamic_cast<const rt::TextField*>(&node)) out.push_back(f->text);
  for (const auto& c : node.children()) collectTexts(*c, out);
}
inline std::vector<std::string> textsOf(const rt::Node& node) {
  std::vector<std::string> out;
  collectTexts(node, out);
  return out;
}

}  // namespace quorvia::testing
