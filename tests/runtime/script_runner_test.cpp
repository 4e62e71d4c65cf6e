/*
 * Runs small tour scripts against a headless stage and checks both their result and their effects.
 * Each test puts nodes on the stage, hands script text to the fixture's run(), then looks at the
 * returned flag, the error text or state the script changed, such as a tap counter. The harness
 * supplies the app and clock that the runner also works on, so stage, focus and time carry over
 * from one run() to the next inside a test. Expectations therefore depend on the order of the
 * runs.
 */
#include <gtest/gtest.h>
#include <httplib.h>

#include "support/ServerThread.h"

#include <chrono>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>

#include "runtime/app/Clock.h"
#include "runtime/display/Graphics.h"
#include "runtime/display/TextField.h"
#include "runtime/headless/ScriptRunner.h"
#include "runtime/net/HttpClient.h"
#include "runtime/net/NetworkInfo.h"
#include "runtime/testing/Harness.h"

namespace {

// autoSize Left lets the field's size follow its text, so callers give only a position; a test
// that needs a fixed box sets None and its own width and height.
std::shared_ptr<rt::TextField> label(const std::string& text, double x, double y) {
  auto f = rt::make<rt::TextField>();
  f->text = text;
  f->format.size = 24;
  f->autoSize = rt::AutoSize::Left;
  f->x = x;
  f->y = y;
  return f;
}

class ScriptRunnerTest : public ::testing::Test {
 protected:
  ScriptRunnerTest() : runner(h.app(), h.clock()) {}
  bool run(const std::string& script) {
    // Drops the messages of the previous run, so a later find() on err can match only what this
    // script reported.
    err.str("");
    // The name given here is the prefix of reported positions, as in "t.tour:4:".
    return runner.run(script, "t.tour", err);
  }
  // Must stay declared before runner: members are built in declaration order, and runner's
  // constructor takes its app and clock from h.
  rt::testing::Harness h;
  rt::ScriptRunner runner;
  std::ostringstream err;
};

TEST_F(ScriptRunnerTest, OnlyTextsThatShowOnScreenCount) {
  auto shown = label("登录 sign in", 20, 20);
  auto hidden = label("hidden", 20, 80);
  hidden->visible = false;
  auto clip = rt::make<rt::Sprite>();
  // The mask shows y 0 to 100 of the clip, so the child at y 300 is cut away and the one at y 10
  // stays.
  clip->mask = rt::Rect{0, 0, 640, 100};
  clip->addChild(label("clipped away", 20, 300));
  clip->addChild(label("inside the clip", 20, 10));
  // The screen is 640 wide, so a text starting at x 700 lies wholly beyond its right edge.
  auto off = label("off screen", 700, 20);
  auto password = label("secret", 20, 500);
  password->displayAsPassword = true;
  for (auto& n : std::vector<std::shared_ptr<rt::Node>>{shown, hidden, clip, off, password})
    h.stage().addChild(n);

  EXPECT_TRUE(
      run("expect sign in\nexpect-not hidden\nexpect-not clipped away\n"
          "expect inside the clip\nexpect-not off screen\nexpect-not secret"))
      << err.str();
  // Comment and blank lines count in the numbering: the failing expect is the fourth line, after
  // the comment, the blank and a passing expect.
  EXPECT_FALSE(run("# a comment\n\nexpect 登录\nexpect clipped away\nwait 1"));
  EXPECT_NE(err.str().find("t.tour:4: expect clipped away:"), std::string::npos) << err.str();
  // The failure message also quotes the texts that do show, each whole, not just the part a script
  // asked for.
  EXPECT_NE(err.str().find("[登录 sign in]"), std::string::npos) << err.str();
}

TEST_F(ScriptRunnerTest, TapsReachWhatIsUnderThemAndTypingNeedsAFocusedField) {
  auto field = label("", 0, 0);
  field->editable = true;
  field->autoSize = rt::AutoSize::None;
  field->boxWidth = 300;
  field->boxHeight = 50;
  field->y = 200;
  auto button = rt::make<rt::Sprite>();
  // The fill has alpha 0, yet the rectangle still gives the button an area to hit: x 100 to 300, y
  // 600 to 660.
  button->graphics.beginFill(0xFFFFFF, 0);
  button->graphics.drawRect(0, 0, 200, 60);
  button->addChild(label("确定", 10, 10));
  button->x = 100;
  button->y = 600;
  int taps = 0;
  auto c = button->on(rt::EventType::Tap, [&](rt::Event&) { ++taps; });
  h.stage().addChild(field);
  h.stage().addChild(button);

  // Has to run before any tap, while no field has the focus.
  EXPECT_FALSE(run("type abc"));
  EXPECT_NE(err.str().find("t.tour:1: type abc: no field has the focus"), std::string::npos);
  // The point 50,220 is inside the field (x 0 to 300, y 200 to 250) and focuses it for the typing.
  // The tap on the label reaches the listener on its parent button, and 150,630 hits the button
  // directly, which makes two taps. The drag stays at y 10, above both nodes, and adds none.
  EXPECT_TRUE(run("tap 50 220\ntype 小明 x\ntap-text 确定\ntap 150 630\ndrag 10 10 300 10 3"))
      << err.str();
  EXPECT_EQ(field->text, "小明 x");
  EXPECT_EQ(taps, 2);
  EXPECT_FALSE(run("tap-text 取消"));
  // A line for another screen's layout is passed over; one for this screen runs.
  EXPECT_TRUE(run("on 640x1422 tap 150 630\non 640x1136 tap 150 630")) << err.str();
  EXPECT_EQ(taps, 3);
  // In turn: no command after the size, a size without height, a size with a trailing x, and a
  // matching size whose inner command lacks a coordinate.
  for (const char* bad :
       {"on 640x1136", "on 640 tap 1 1", "on 640x1136x tap 1 1", "on 640x1136 tap 1"}) {
    EXPECT_FALSE(run(bad)) << bad;
  }
}

TEST_F(ScriptRunnerTest, WaitForIsBoundedAndTheClockAndNetworkFollowTheScript) {
  auto late = label("ready", 10, 10);
  late->visible = false;
  h.stage().addChild(late);
  int64_t start = h.clock().nowMs();
  auto timer = h.clock().setTimeout(5000, [&] { late->visible = true; });
  // Three frames fall far short of the 5000 ms timer, so the text is still hidden when the wait
  // gives up.
  EXPECT_FALSE(run("wait-for ready 3"));
  EXPECT_NE(err.str().find("not visible after 3 frames"), std::string::npos);
  // Moving the clock by 5000 ms makes the timer due, so a single frame is enough for the text to
  // appear.
  EXPECT_TRUE(run("clock +5000\nwait-for ready 1\nnetwork none")) << err.str();
  EXPECT_GE(h.clock().nowMs() - start, 5000);
  // Gives the name of the first active interface, or an empty name when none is active, as after
  // "network none".
  auto active = [&] {
    for (auto& i : h.app().network().interfaces())
      if (i.active) return i.name;
    return std::string();
  };
  EXPECT_EQ(active(), "");
  EXPECT_TRUE(run("network mobile"));
  EXPECT_EQ(active(), "mobile");

  auto dir = rt::testing::makeTempDir("quorvia-shot-");
  EXPECT_TRUE(run("shot " + dir + "/a.png\nshot " + dir + "/b.png 0.5")) << err.str();
  EXPECT_TRUE(std::filesystem::exists(dir + "/a.png"));
  // The PNG header's width and height: half the 640 x 1136 screen.
  std::ifstream png(dir + "/b.png", std::ios::binary);
  // A PNG starts with an 8-byte signature, then the header chunk's 4-byte length and 4-byte type,
  // so width sits at offset 16 and height at 20. Zero filling makes a missing or short file read
  // as size 0 and fail the checks.
  unsigned char header[24] = {};
  png.read(reinterpret_cast<char*>(header), sizeof header);
  // PNG integers are big-endian: 320 is stored as 0, 0, 1, 64, and 1 * 256 + 64 gives it back.
  auto be32 = [&](int at) {
    return (header[at] << 24) | (header[at + 1] << 16) | (header[at + 2] << 8) | header[at + 3];
  };
  EXPECT_EQ(be32(16), 320);
  EXPECT_EQ(be32(20), 568);
  EXPECT_FALSE(run("shot " + dir + "/c.png 2"));
  rt::testing::removeTree(dir);
  for (const char* bad : {"wait", "wait x", "tap 1", "clock 5", "network cable", "key home",
                          "frobnicate", "wait-for 10", "drag 1 2 3 4 0"}) {
    EXPECT_FALSE(run(bad)) << bad;
  }
}

// An answer from another thread lags behind frames that cost nothing: frames
// while the transfer is under way count as real time, so 48 frames wait up to
// two seconds for it, where 48 bare frames would be over in a moment.
TEST_F(ScriptRunnerTest, WaitForGivesATransferTheRealTimeOfItsFrames) {
  httplib::Server server;
  server.Post("/slow", [](const httplib::Request&, httplib::Response& res) {
    std::this_thread::sleep_for(std::chrono::milliseconds(200));
    res.set_content("ok", "text/plain");
  });
  server.set_keep_alive_max_count(1);  // no idle connection holds the stop up
  // Declared after server, so it is destroyed first, while the server it was started with still
  // exists.
  quorvia::testsupport::ServerThread thread;
  int port = thread.start(server);
  // Ends the test here if no port was obtained, since the URL below is built from it.
  ASSERT_GT(port, 0);
  auto answered = label("answered", 10, 10);
  answered->visible = false;
  h.stage().addChild(answered);
  auto transfer =
      h.app().http().post("http://127.0.0.1:" + std::to_string(port) + "/slow", {},
                          {.onComplete = [&](std::vector<uint8_t>) { answered->visible = true; }});
  EXPECT_TRUE(run("wait-for answered 48")) << err.str();
  // Once nothing is under way, the frames count again.
  EXPECT_FALSE(run("wait-for-not answered 3"));
  EXPECT_NE(err.str().find("still visible after 3 frames"), std::string::npos) << err.str();
}

}  // namespace

namespace {

// A text under an opaque bar drawn above it does not count; one partly under
// it counts, and tap-text taps the part that shows; a translucent veil hides
// nothing.
TEST_F(ScriptRunnerTest, TextsHiddenByAnOpaqueNodeAboveThemDoNotCount) {
  auto under = h.stage().add(label("under the bar", 20, 1050));
  auto half = h.stage().add(label("half under", 300, 1010));
  auto veiled = h.stage().add(label("veiled", 20, 200));
  auto bar = h.stage().add(rt::make<rt::Sprite>());
  // The bar spans y 1025 to 1136, the bottom of the screen. The text at 1050 lies wholly beneath
  // it; the one at 1010 has its top 15 pixels clear.
  bar->y = 1025;
  bar->graphics.beginFill(0xFFFFFF);
  bar->graphics.drawRect(0, 0, 640, 111);
  auto veil = h.stage().add(rt::make<rt::Sprite>());
  veil->graphics.beginFill(0x000000, 0.5);
  veil->graphics.drawRect(0, 0, 640, 1136);
  int taps = 0;
  auto c = half->on(rt::EventType::Tap, [&](rt::Event&) { ++taps; });
  // Both nodes are drawn above the text, and the veil covers the whole screen; with the mouse
  // disabled they let the tap through to it.
  bar->mouseEnabled = veil->mouseEnabled = false;
  EXPECT_TRUE(
      run("expect-not under the bar\nexpect half under\nexpect veiled\ntap-text half under"))
      << err.str();
  EXPECT_EQ(taps, 1);
  // The reported rectangle is trimmed to the part that shows, so it may not reach below the bar's
  // top edge.
  for (const auto& t : runner.visibleTexts()) {
    if (t.text == "half under") {
      EXPECT_LE(t.rect.bottom(), 1025);
    }
  }
  // Drawn above the bar, the text shows again.
  h.stage().addChild(under);
  EXPECT_TRUE(run("expect under the bar")) << err.str();
}

}  // namespace

namespace {

// expect-switch reads the switch in the row of a text: the nearest shown one
// that overlaps the text's height, not one of another row or a hidden one.
TEST_F(ScriptRunnerTest, ExpectSwitchReadsTheSwitchInTheRowOfItsText) {
  // Setting checked is what makes a plain sprite count as a switch, with false meaning off rather
  // than no switch. Every knob is 50 high, so y alone decides which row it belongs to.
  auto knob = [&](double y, bool on) {
    auto k = h.stage().add(rt::make<rt::Sprite>());
    k->graphics.beginFill(0x3D8BDA);
    k->graphics.drawRect(0, 0, 80, 50);
    k->x = 500;
    k->y = y;
    k->checked = on;
    return k;
  };
  h.stage().addChild(label("自动下载课件", 20, 110));
  h.stage().addChild(label("夜间模式", 20, 310));
  h.stage().addChild(label("没有开关", 20, 510));
  auto wifi = knob(100, true);
  knob(300, false);
  knob(700, true);  // of no row
  // Spans y 520 to 570 and would match the text at 510, but being hidden it must leave that row
  // without a switch.
  knob(520, true)->visible = false;

  EXPECT_TRUE(run("expect-switch 自动下载课件 on\nexpect-switch 夜间模式 off")) << err.str();
  wifi->checked = false;
  // Part of the row's text is enough to find it, and the state is read afresh on each run.
  EXPECT_TRUE(run("expect-switch 自动下载 off")) << err.str();

  struct Case {
    std::string line, reason;
  };
  // The first three are well-formed lines that fail on what the screen shows; the last two fail on
  // their form, one with an unknown state and one with a state but no text.
  for (const Case& c : std::vector<Case>{
           {"expect-switch 自动下载课件 on", "the switch is off"},
           {"expect-switch 没有开关 off", "no switch shows in the row of this text"},
           {"expect-switch 不在屏幕上 off", "no visible text shows this"},
           {"expect-switch 夜间模式 maybe", "usage: expect-switch TEXT on|off"},
           {"expect-switch on", "usage: expect-switch TEXT on|off"},
       }) {
    EXPECT_FALSE(run(c.line)) << c.line;
    EXPECT_NE(err.str().find("t.tour:1: " + c.line + ": " + c.reason), std::string::npos)
        << err.str();
  }
}

}  // namespace
