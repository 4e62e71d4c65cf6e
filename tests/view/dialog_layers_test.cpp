// The dialogs as the running app composes them: once a dialog has stood
// still it is kept as a layer, and a change beside it shows it from its
// picture. The frame must then look as drawing the whole tree would.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <functional>
#include <memory>
#include <string>

#include "object/Activity.h"
#include "object/AssetsManager.h"
#include "object/BitmapScale9Grid.h"
#include "runtime/display/BitmapData.h"
#include "runtime/display/Compositor.h"
#include "runtime/display/Graphics.h"
#include "runtime/display/Renderer.h"
#include "runtime/testing/Harness.h"
#include "util/DataBaseControl.h"
#include "util/ReminderSchedule.h"
#include "view/ClockPanel.h"
#include "view/ExitPanel.h"
#include "view/UpdatePanel.h"

namespace {

struct Size {
  int w, h;
};

// Pixels of the frame that differ from the same tree rasterised whole by
// more than 2 in a channel, and the largest difference.
struct Difference {
  int pixels = 0;
  int worst = 0;
};

Difference differenceFromWholeDrawing(rt::testing::Harness& h) {
  const rt::BitmapData& frame = h.app().frame();
  rt::BitmapData whole(frame.width(), frame.height());
  rt::Renderer::render(h.stage(), whole, 0xFF000000u | h.stage().color, h.app().density());
  Difference d;
  const uint32_t* a = frame.pixels();
  const uint32_t* b = whole.pixels();
  for (int i = 0; i < frame.width() * frame.height(); ++i) {
    int worst = 0;
    for (int shift = 0; shift < 32; shift += 8) {
      int c = static_cast<int>((a[i] >> shift) & 0xFF) - static_cast<int>((b[i] >> shift) & 0xFF);
      worst = std::max(worst, std::abs(c));
    }
    if (worst > 2) ++d.pixels;
    d.worst = std::max(d.worst, worst);
  }
  return d;
}

class DialogLayers : public ::testing::TestWithParam<Size> {
 public:
  quorvia::Activity activity;
  quorvia::InputLock::Token held;

  DialogLayers() : h({.width = GetParam().w, .height = GetParam().h, .drawEveryFrame = true}) {
    activity.nowBusy.release();
    quorvia::DataBaseControl::resetInstance();
    auto bg = rt::make<quorvia::BitmapScale9Grid>(quorvia::AssetsManager::appBackgroundClass(), 35,
                                                  1030, 10, 606);
    bg->setWidth(GetParam().w);
    bg->setHeight(GetParam().h);
    h.stage().addChild(bg);
    // Something beneath the dialogs that changes while they stand still.
    spot = h.stage().add(rt::make<rt::Shape>());
    paintSpot(0x3A7BD5);
  }
  ~DialogLayers() override {
    h.stage().removeChildren();
    quorvia::DataBaseControl::resetInstance();
  }
  void paintSpot(uint32_t colour) {
    spot->graphics.clear();
    spot->graphics.beginFill(colour);
    spot->graphics.drawRect(0, 0, GetParam().w, GetParam().h);
  }
  rt::testing::Harness h;
  quorvia::ReminderSchedule schedule{activity};
  std::shared_ptr<rt::Shape> spot;
};

}  // namespace

TEST_P(DialogLayers, AStillDialogShownFromItsLayerLooksAsDrawingItDirectly) {
  struct Case {
    const char* what;
    std::function<void(DialogLayers&)> open;
  };
  const Case cases[] = {
      {"exit",
       [](DialogLayers& t) {
         auto p = t.h.stage().add(
             rt::make<quorvia::ExitPanel>(t.activity, t.GetParam().w, t.GetParam().h));
         t.held = t.activity.nowBusy.take();
         p->changeState(1);
       }},
      {"update",
       [](DialogLayers& t) {
         auto p = t.h.stage().add(
             rt::make<quorvia::UpdatePanel>(t.activity, t.GetParam().w, t.GetParam().h));
         p->changeState(1, {"1.05", "http://127.0.0.1/q.apk"});
       }},
      {"reminder",
       [](DialogLayers& t) {
         auto p = t.h.stage().add(
             rt::make<quorvia::ClockPanel>(t.activity, t.schedule, t.GetParam().w, t.GetParam().h));
         p->playClock(quorvia::Reminder::DayBefore);
       }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    while (h.stage().numChildren() > 2) h.stage().removeChildAt(h.stage().numChildren() - 1);
    activity.nowBusy.release();
    c.open(*this);
    h.step(activity.fastTween + 3);  // faded in, then still
    paintSpot(0xE04040);
    h.step();
    const auto& stats = h.app().compositor().stats();
    EXPECT_GE(stats.layers, 1);
    EXPECT_TRUE(h.app().compositor().settled());
    Difference d = differenceFromWholeDrawing(h);
    EXPECT_EQ(d.pixels, 0) << "up to " << d.worst << " per channel";
    // And once more, from the pictures as they are.
    paintSpot(0x20A060);
    h.step();
    EXPECT_EQ(h.app().compositor().stats().layersMade, 0);
    d = differenceFromWholeDrawing(h);
    EXPECT_EQ(d.pixels, 0) << "up to " << d.worst << " per channel";
  }
}

INSTANTIATE_TEST_SUITE_P(Phones, DialogLayers, ::testing::Values(Size{640, 1136}, Size{480, 800}),
                         [](const auto& info) {
                           return std::to_string(info.param.w) + "x" + std::to_string(info.param.h);
                         });
