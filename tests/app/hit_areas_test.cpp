// On a 1080x2400 phone (density 1.6875, 640x1422 units) every control that a
// student taps takes touches over at least 44 x 44 layout units (74 device
// pixels), on every screen of the app; the dialogs are drawn at their
// 640-unit size, centred.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <fstream>
#include <nlohmann/json.hpp>
#include <sstream>
#include <string>
#include <thread>
#include <typeinfo>
#include <vector>

#include "QuorviaForAndroid.h"
#include "fixture_service.h"
#include "object/ViewTypeManager.h"
#include "runtime/display/TextField.h"
#include "service/Service.h"
#include "signin_fixture.h"
#include "view/ClockPanel.h"
#include "view/DetailViewPanel.h"
#include "view/DialogPanel.h"
#include "view/ExitPanel.h"
#include "view/IntroducePanel.h"
#include "view/MobileDownloadPanel.h"
#include "view/PdfViewPanel.h"
#include "view/RegisterViewPanel.h"
#include "view/SoundViewPanel.h"
#include "view/UpdatePanel.h"
#include "view/detailViewPanel/ContentPanel.h"
#include "view/mainPanel/NavigatorPanel.h"
#include "view/mainPanel/ViewPanel.h"
#include "view/mainPanel/viewPanel/lessonReviewPanel/LessonReviewPanel.h"
#include "view/mainPanel/viewPanel/resourceManagePanel/ResourceManagePanel.h"
#include "view/mainPanel/viewPanel/resourceManagePanel/TitlePanel.h"

namespace quorvia::testing {
namespace {

constexpr double MinHit = 44;

bool inside(const rt::Node* n, const rt::Node* ancestor) {
  for (; n; n = n->parent())
    if (n == ancestor) return true;
  return false;
}

rt::Rect intersect(const rt::Rect& a, const rt::Rect& b) {
  const double l = std::max(a.x, b.x), t = std::max(a.y, b.y);
  const double r = std::min(a.right(), b.right()), btm = std::min(a.bottom(), b.bottom());
  return {l, t, std::max(0.0, r - l), std::max(0.0, btm - t)};
}

// What a finger can tap: a node listening for taps or an editable field, visible, with all of it
// inside the clips above it and on the screen.
struct Control {
  rt::Node* node;
  rt::Rect area;  // stage units
};

void collect(rt::Node& n, rt::Rect clip, std::vector<Control>& out) {
  if (!n.visible || n.alpha <= 0) return;
  const rt::Matrix toGlobal =
      n.parent() ? n.parent()->contentToGlobal() * n.localMatrix() : n.localMatrix();
  if (n.scrollRect)
    clip =
        intersect(clip, toGlobal.apply(rt::Rect{0, 0, n.scrollRect->width, n.scrollRect->height}));
  if (n.mask) clip = intersect(clip, n.contentToGlobal().apply(*n.mask));
  if (clip.empty()) return;
  // A tap on an editable field gives it the focus.
  auto* field = dynamic_cast<rt::TextField*>(&n);
  const bool editable = field && field->editable;
  if (n.mouseEnabled && (n.hasListener(rt::EventType::Tap) || editable)) {
    rt::Rect b = n.getBounds(n.stage());
    rt::Rect shown = intersect(b, clip);
    // Half scrolled out of its list: a student scrolls it in first.
    if (!b.empty() && std::abs(shown.width - b.width) < 0.5 &&
        std::abs(shown.height - b.height) < 0.5)
      out.push_back({&n, b});
  }
  if (!n.mouseChildren) return;
  for (const auto& c : n.children()) collect(*c, clip, out);
}

std::string describe(const rt::Node* n) {
  std::string path;
  for (; n; n = n->parent()) {
    std::string name = n->name.empty() ? typeid(*n).name() : n->name;
    path = name + (path.empty() ? "" : "/" + path);
  }
  return path;
}

// The tappable controls of what is in front (`front`): each is reached at
// the centre of its picture and over a square of 44 units around it (the
// whole square of a control at least that large), where the screen has room.
// Returns how many controls were checked.
int expectFingerSized(rt::testing::Harness& h, rt::Node& front, const std::string& screen) {
  SCOPED_TRACE(screen);
  rt::Stage& stage = h.stage();
  const rt::Rect screenRect{0, 0, static_cast<double>(stage.stageWidth()),
                            static_cast<double>(stage.stageHeight())};
  std::vector<Control> controls;
  collect(front, screenRect, controls);
  int checked = 0;
  for (const Control& c : controls) {
    const double cx = c.area.x + c.area.width / 2, cy = c.area.y + c.area.height / 2;
    if (!screenRect.contains(cx, cy)) continue;
    rt::Node* atCentre = stage.hitTest(cx, cy);
    EXPECT_TRUE(inside(atCentre, c.node)) << describe(c.node) << " is not reached at its centre ("
                                          << cx << ", " << cy << "): " << describe(atCentre);
    if (!inside(atCentre, c.node)) continue;
    ++checked;
    // The square, kept on the screen.
    const double half = MinHit / 2 - 0.25;
    double x0 = std::clamp(cx - half, 0.25, screenRect.width - 0.25 - 2 * half);
    double y0 = std::clamp(cy - half, 0.25, screenRect.height - 0.25 - 2 * half);
    std::ostringstream missed;
    int misses = 0;
    for (int i = 0; i <= 4; ++i) {
      for (int j = 0; j <= 4; ++j) {
        const double x = x0 + 2 * half * i / 4, y = y0 + 2 * half * j / 4;
        rt::Node* hit = stage.hitTest(x, y);
        if (inside(hit, c.node)) continue;
        if (misses++ < 3) missed << " (" << x << ", " << y << ") -> " << describe(hit);
      }
    }
    EXPECT_EQ(misses, 0) << describe(c.node) << " at " << c.area.x << "," << c.area.y << " "
                         << c.area.width << "x" << c.area.height << " misses " << misses
                         << " of 25 points of its 44-unit square:" << missed.str();
  }
  std::printf("%s: %d controls\n", screen.c_str(), checked);
  return checked;
}

// A dialog's box: 80 units narrower than 640, centred on the screen.
void expectDialogAt640Centred(rt::testing::Harness& h, DialogPanel& d, const std::string& what) {
  SCOPED_TRACE(what);
  EXPECT_EQ(d.layoutScale, 1);
  rt::Rect box = d.background->getBounds(&h.stage());
  EXPECT_NEAR(box.width, DialogPanel::ReferenceWidth - 80, 1);
  EXPECT_NEAR(box.x + box.width / 2, h.stage().stageWidth() / 2.0, 1);
  EXPECT_NEAR(box.y + box.height / 2, h.stage().stageHeight() / 2.0, 1);
  rt::Rect content = d.dialog->getBounds(&h.stage());
  EXPECT_GE(content.x, box.x - 0.5);
  EXPECT_LE(content.x + content.width, box.x + box.width + 0.5);
}

class HitAreas : public SignInApp {
 protected:
  void SetUp() override {
    dataDir = rt::testing::makeTempDir("quorvia-hit-areas-");
    const int day = 24 * 60;
    auto lesson = [](int id, int startsIn, int state) {
      return nlohmann::json{
          {"id", id},
          {"startsIn", startsIn},
          {"duration", 45},
          {"state", state},
          {"teacher", {{"id", 3}, {"name", "Cathy 老师"}, {"portrait", true}}},
          {"course",
           {{"courseTitle", "少儿英语 Level 1"},
            {"classTitle", "Unit1 Lesson" + std::to_string(id % 10) + " Hello friends"},
            {"decks", {{{"name", "d" + std::to_string(id)}, {"theme", "family"}, {"pages", 3}}}}}}};
    };
    auto attended = lesson(90, -3 * day, 3);
    attended["remark"] = "课堂表现很好，口语流利，继续加油！";
    attended["recordings"] = {{{"name", "r90"}, {"size", 300000}, {"kind", "speech"}}};
    nlohmann::json fixture = {
        {"accounts",
         {{{"name", "alice"},
           {"password", "secret1"},
           {"lessons",
            {lesson(101, 30, 1), lesson(102, 3 * day + 600, 1), lesson(103, 9 * day, 2), attended,
             lesson(91, -10 * day, 4)}}}}}};
    std::ofstream(dataDir + "/fixture.json") << fixture.dump();
    auto o = fixtureServiceOptions(dataDir, now);
    o.updateVersion = "1.05";
    startFixtureService(service, o);
  }
  void TearDown() override {
    stop();
    if (service) service->stop();
    rt::testing::removeTree(dataDir);
  }
  // The frames of a slide or a fade, with time for the transfers.
  void frames(int n) {
    for (int i = 0; i < n; ++i) {
      h->step();
      std::this_thread::sleep_for(std::chrono::microseconds(300));
    }
  }
  // A tap on mobile data that first asks: the dialog is checked, then continued.
  void continueOnMobile(int& checked) {
    // Asked once: the second download goes ahead.
    if (!root->mobileDownloadPanel || root->mobileDownloadPanel->showState != 1) return;
    frames(activity().fastTween + 1);
    expectDialogAt640Centred(*h, *root->mobileDownloadPanel, "mobile download");
    checked += expectFingerSized(*h, *root->mobileDownloadPanel, "mobile download");
    h->tap(root->mobileDownloadPanel->continueButton());
    frames(activity().fastTween + 1);
  }

  int64_t now = rt::LocalDateTime{2026, 3, 4, 9, 30}.toEpochMs();
  std::string dataDir;
  std::unique_ptr<service::Service> service;
};

TEST_F(HitAreas, EveryTappableControlOnEveryScreenAt1080x2400) {
  // A first start on this device, with a newer version announced.
  start(service->baseUrl(), now, 1080, 2400, false);
  ASSERT_EQ(h->stage().stageWidth(), 640);
  ASSERT_EQ(h->stage().stageHeight(), 1422);
  int checked = 0;

  // The introduction, swiped to its last slide with the start button.
  ASSERT_NE(root->introducePanel, nullptr);
  auto intro = root->introducePanel;
  for (int i = 0; i < 3; ++i) {
    h->pressAt(320, 700);
    h->step();
    for (int k = 1; k <= 6; ++k) {
      h->moveTo(320 - 50 * k, 700);
      h->step();
    }
    h->releaseAt(20, 700);
    frames(activity().fastTween + 3);
  }
  ASSERT_EQ(intro->pagePoint, 3);
  checked += expectFingerSized(*h, *intro, "introduction");
  h->tap(*intro->startButton);
  ASSERT_TRUE(settle());

  // The update notice.
  ASSERT_TRUE(pump([&] { return root->updatePanel && root->updatePanel->showState == 1; }));
  frames(activity().fastTween + 2);
  expectDialogAt640Centred(*h, *root->updatePanel, "update");
  checked += expectFingerSized(*h, *root->updatePanel, "update");
  h->tap(root->updatePanel->noButton());
  ASSERT_TRUE(settle());
  frames(activity().fastTween + 2);

  // The login form and the registration.
  checked += expectFingerSized(*h, mainPanel(), "login");
  h->tap(*form().registerButton);
  ASSERT_TRUE(settle());
  ASSERT_NE(root->registerViewPanel, nullptr);
  checked += expectFingerSized(*h, *root->registerViewPanel, "registration");
  h->back();
  ASSERT_TRUE(settle());

  // Signed in, a lesson within the hour rings: the reminder sheet.
  signIn("alice", "secret1");
  ASSERT_TRUE(pump([&] { return root->clockPanel && root->clockPanel->visible; }));
  frames(activity().slowTween + 2);
  checked += expectFingerSized(*h, *root->clockPanel, "reminder");
  h->tap(*root->clockPanel->delayButton);
  ASSERT_TRUE(settle());
  frames(activity().slowTween + 2);

  // The lesson lists.
  auto& tabBar = *mainPanel().navigatorPanel;
  checked += expectFingerSized(*h, mainPanel(), "upcoming lessons");
  h->tap(*tabBar.tabs[1]);
  ASSERT_TRUE(settle());
  checked += expectFingerSized(*h, mainPanel(), "lesson review");

  // The attended lesson's detail; its recording downloads (asking first on
  // mobile data) and opens in the player.
  auto& review = *mainPanel().viewPanel->lessonReviewPanel;
  h->tap(*review.content->monthlyGatherPanels[0]->lessonCardPanels[0]);
  ASSERT_TRUE(settle());
  auto& detail = *root->detailViewPanel;
  ASSERT_TRUE(pump([&] { return detail.contentPanel->teacherPic != nullptr; }));
  checked += expectFingerSized(*h, detail, "detail");
  auto& rows = detail.contentPanel->resourcePanels;
  ASSERT_EQ(rows.size(), 2u);
  for (auto& row : rows) {
    h->tap(*row);
    continueOnMobile(checked);
    ASSERT_TRUE(pump([&] { return row->loadShowState == LoadState::Loaded; }, 30000));
  }
  h->tap(*rows[1]);
  ASSERT_TRUE(settle());
  ASSERT_EQ(activity().viewName, ViewTypeManager::SoundView);
  checked += expectFingerSized(*h, *root->soundViewPanel, "player");
  h->back();
  ASSERT_TRUE(settle());

  // The deck in the viewer, its controls shown.
  h->tap(*rows[0]);
  ASSERT_TRUE(settle());
  ASSERT_EQ(activity().viewName, ViewTypeManager::PdfView);
  h->moveTo(320, 700);
  frames(2);
  checked += expectFingerSized(*h, *root->pdfViewPanel, "viewer");
  h->back();
  ASSERT_TRUE(settle());
  h->back();
  ASSERT_TRUE(settle());

  // The courseware manager, and its edit mode.
  h->tap(*tabBar.tabs[2]);
  ASSERT_TRUE(settle());
  checked += expectFingerSized(*h, mainPanel(), "manager");
  auto& manager = *mainPanel().viewPanel->resourceManagePanel;
  h->tap(*manager.title->editButton);
  ASSERT_TRUE(settle());
  frames(activity().slowTween + 2);
  checked += expectFingerSized(*h, mainPanel(), "manager editing");
  h->tap(*manager.title->cancelButton);
  ASSERT_TRUE(settle());

  // The settings.
  h->tap(*tabBar.tabs[3]);
  ASSERT_TRUE(settle());
  checked += expectFingerSized(*h, mainPanel(), "settings");

  // The exit confirmation.
  h->back();
  frames(activity().fastTween + 2);
  ASSERT_NE(root->exitPanel, nullptr);
  ASSERT_TRUE(root->exitPanel->visible);
  expectDialogAt640Centred(*h, *root->exitPanel, "exit");
  checked += expectFingerSized(*h, *root->exitPanel, "exit");

  // Every screen had controls to check.
  EXPECT_GT(checked, 40);
}

}  // namespace
}  // namespace quorvia::testing
