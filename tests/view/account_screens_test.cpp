// Screenshots of the account screens and overlays at the reference size and
// on a narrower phone, compared with their references (tests/view/reference);
// and the checks that the two buttons
// of each dialog never overlap and stay on screen.
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "object/Activity.h"
#include "object/AssetsManager.h"
#include "object/BitmapScale9Grid.h"
#include "runtime/display/BitmapData.h"
#include "runtime/testing/Harness.h"
#include "support/Reference.h"
#include "util/DataBaseControl.h"
#include "util/Preferences.h"
#include "util/ReminderSchedule.h"
#include "view/ClockPanel.h"
#include "view/ExitPanel.h"
#include "view/IntroducePanel.h"
#include "view/RegisterViewPanel.h"
#include "view/UpdatePanel.h"
#include "view/mainPanel/viewPanel/morePanel/MorePanel.h"

using quorvia::GestureTypeManager;
using quorvia::ListOrder;
using quorvia::LoadState;
using quorvia::NetworkTypeManager;
using quorvia::PanelOrder;
using quorvia::ViewOrder;
using quorvia::ViewTypeManager;

using quorvia::Activity;

namespace {

struct Size {
  int w, h;
};

std::string shotName(const std::string& name, Size s) {
  return std::string(QUORVIA_TEST_DATA_DIR) + "/shots/account-" + name + "-" + std::to_string(s.w) +
         "x" + std::to_string(s.h);
}

class Screens : public ::testing::TestWithParam<Size> {
 protected:
  // The application state of the panels under test, and the input lock as a
  // control that has started a change holds it.
  quorvia::Activity activity;
  quorvia::InputLock::Token held;
  quorvia::Preferences preferences{activity};

  Screens() : h({.width = GetParam().w, .height = GetParam().h}) {
    activity.nowBusy.release();
    quorvia::DataBaseControl::resetInstance();
    auto bg = rt::make<quorvia::BitmapScale9Grid>(quorvia::AssetsManager::appBackgroundClass(), 35,
                                                  1030, 10, 606);
    bg->setWidth(GetParam().w);
    bg->setHeight(GetParam().h);
    h.stage().addChild(bg);
  }
  ~Screens() override {
    h.stage().removeChildren();
    quorvia::DataBaseControl::resetInstance();
  }
  // The two buttons lie inside the screen, side by side without overlapping.
  void expectApart(const rt::Node& left, const rt::Node& right) {
    auto a = left.getBounds(&h.stage());
    auto b = right.getBounds(&h.stage());
    EXPECT_LT(a.x + a.width, b.x);
    EXPECT_GE(a.x, 0);
    EXPECT_LE(b.x + b.width, GetParam().w);
  }
  // Compares the screen with its reference and writes it as PNG, with a
  // half-size copy beside it (-half.png).
  ::testing::AssertionResult shot(const std::string& name) {
    const std::string base = shotName(name, GetParam());
    if (!h.screenshot(base + ".png"))
      return ::testing::AssertionFailure() << "cannot write " << base;
    const rt::BitmapData& frame = h.render();
    auto same =
        quorvia::testing::matchesReference(frame, "view",
                                           "account-" + name + "-" + std::to_string(GetParam().w) +
                                               "x" + std::to_string(GetParam().h));
    if (!same) return same;
    rt::BitmapData half(frame.width() / 2, frame.height() / 2);
    half.drawBitmap(frame, {0, 0, double(frame.width()), double(frame.height())},
                    {0, 0, double(half.width()), double(half.height())}, true);
    if (!half.writePng((base + "-half.png").c_str())) return ::testing::AssertionFailure();
    return ::testing::AssertionSuccess();
  }
  rt::testing::Harness h;
  quorvia::ReminderSchedule schedule{activity};
};

}  // namespace

TEST_P(Screens, ExitConfirmation) {
  auto p = h.stage().add(rt::make<quorvia::ExitPanel>(activity, GetParam().w, GetParam().h));
  held = activity.nowBusy.take();
  p->changeState(1);
  h.step(activity.fastTween + 2);
  expectApart(p->cancelButton(), p->confirmButton());
  EXPECT_TRUE(shot("exit"));
}

TEST_P(Screens, UpdateNotice) {
  auto p = h.stage().add(rt::make<quorvia::UpdatePanel>(activity, GetParam().w, GetParam().h));
  p->changeState(1, {"1.05", "http://127.0.0.1/q.apk"});
  h.step(activity.fastTween + 2);
  expectApart(p->noButton(), p->yesButton());
  // The message stays between the title and the buttons.
  auto m = p->messageField->getBounds(p->dialog.get());
  EXPECT_GE(m.y, 100);
  EXPECT_LE(m.y + m.height, p->noButton().y);
  EXPECT_TRUE(shot("update"));
}

TEST_P(Screens, Reminder) {
  auto p =
      h.stage().add(rt::make<quorvia::ClockPanel>(activity, schedule, GetParam().w, GetParam().h));
  p->playClock(quorvia::Reminder::DayBefore);
  h.step(activity.fastTween + 2);
  expectApart(*p->delayButton, *p->cancelButton);
  auto m = p->messageField->getBounds(&h.stage());
  EXPECT_GE(m.x, 0);
  EXPECT_LE(m.x + m.width, GetParam().w);
  EXPECT_TRUE(shot("reminder"));
  p->cancelClick();
}

TEST_P(Screens, IntroductionSlides) {
  auto p = h.stage().add(
      rt::make<quorvia::IntroducePanel>(activity, preferences, GetParam().w, GetParam().h));
  h.step();
  EXPECT_TRUE(shot("introduce-1"));
  for (int i = 0; i < 3; ++i) {
    h.drag(*p->slides[i], -GetParam().w / 3.0, 0);
    h.step(activity.fastTween + 3);
  }
  EXPECT_EQ(p->pagePoint, 3);
  EXPECT_TRUE(shot("introduce-4"));
}

TEST_P(Screens, Registration) {
  auto p =
      h.stage().add(rt::make<quorvia::RegisterViewPanel>(activity, GetParam().w, GetParam().h));
  auto& c = *p->contentPanel;
  h.step();
  EXPECT_TRUE(shot("register-empty"));
  // The lowest element, the message line, stays on screen, clear of the
  // bottom edge, and below the register button.
  c.showMessage("授权已经过期。请退出页面后重新进入!");
  c.phoneText->inputField->text = "请输入正确的手机号";
  auto m = c.messageField->getBounds(&h.stage());
  auto b = c.registerButton->getBounds(&h.stage());
  EXPECT_GE(m.x, 0);
  EXPECT_LE(m.x + m.width, GetParam().w);
  EXPECT_LE(m.y + m.height, GetParam().h - 20);
  EXPECT_GE(m.y, b.y + b.height);
  EXPECT_TRUE(shot("register-message"));
  c.form->visible = false;
  c.successView->visible = true;
  EXPECT_TRUE(shot("register-success"));
}

TEST_P(Screens, Settings) {
  activity.gestureName = GestureTypeManager::None;
  activity.user->lessonArrangementCount = 30;
  // The view above the tab bar's 111 units.
  auto p = h.stage().add(
      rt::make<quorvia::MorePanel>(activity, preferences, GetParam().w, GetParam().h - 111, false));
  p->startMaskEffect(true);
  h.step(activity.slowTween + 2);
  auto b = p->content->contentSprite->getBounds(&h.stage());
  EXPECT_LE(b.x + b.width, GetParam().w + 0.5);
  EXPECT_TRUE(shot("settings"));
}

INSTANTIATE_TEST_SUITE_P(Phones, Screens, ::testing::Values(Size{640, 1136}, Size{480, 800}),
                         [](const auto& info) {
                           return std::to_string(info.param.w) + "x" + std::to_string(info.param.h);
                         });
