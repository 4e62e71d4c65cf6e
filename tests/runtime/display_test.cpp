/*
 * Builds small display trees on a headless stage and checks what they do with touches, events,
 * input, pixels and text. Each test makes its own Harness, so no nodes or listeners carry over
 * from one test to another. Hit tests ask the stage directly, input tests go through the harness
 * as a pointer or keyboard would, and drawing tests read pixels of the rendered frame. Expected
 * positions follow from a node's own offset, mask or scroll window, so changing a box's size or
 * place means working its points out again.
 */
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "runtime/display/Bitmap.h"
#include "runtime/display/BitmapData.h"
#include "runtime/display/Graphics.h"
#include "runtime/display/TextField.h"
#include "runtime/headless/HeadlessBackend.h"
#include "runtime/testing/Harness.h"

using namespace rt;

namespace {

// The rectangle is drawn from the node's own origin and the node is then placed, so box(50, 50,
// 100, 100, ...) covers 50..150 on the stage. The last number is the alpha of the fill, not the
// alpha of the node.
std::shared_ptr<Sprite> box(double x, double y, double w, double h, uint32_t rgb, double a = 1,
                            const std::string& name = {}) {
  auto s = make<Sprite>();
  s->x = x;
  s->y = y;
  s->graphics.beginFill(rgb, a);
  s->graphics.drawRect(0, 0, w, h);
  s->name = name;
  return s;
}

// Drops the alpha byte, so that comparisons look at the colour alone.
uint32_t rgb(uint32_t argb) { return argb & 0xFFFFFF; }

}  // namespace

TEST(HitTest, TopOfStackTransparentInvisibleAndClipped) {
  rt::testing::Harness h;
  auto bottom = h.stage().add(box(0, 0, 100, 100, 0xFF0000, 1, "bottom"));
  auto top = h.stage().add(box(50, 50, 100, 100, 0x00FF00, 1, "top"));
  // The point (75, 75) lies in both boxes, 0..100 and 50..150; the one added later is on top and
  // wins.
  EXPECT_EQ(h.stage().hitTest(75, 75), top.get());
  EXPECT_EQ(h.stage().hitTest(25, 25), bottom.get());

  // A fully transparent fill still takes touches.
  auto glass = h.stage().add(box(0, 0, 30, 30, 0x000000, 0, "glass"));
  EXPECT_EQ(h.stage().hitTest(10, 10), glass.get());
  glass->alpha = 0;
  EXPECT_EQ(h.stage().hitTest(10, 10), glass.get());

  // Invisible nodes do not.
  glass->visible = false;
  EXPECT_EQ(h.stage().hitTest(10, 10), bottom.get());

  // Regions clipped away by a mask or a scroll window do not either.
  top->mask = Rect{0, 0, 40, 40};
  // The mask is in the node's own coordinates: 0..40 there is 50..90 on the stage. The point (120,
  // 120) is local (70, 70), outside the mask and past the bottom box too, so the stage itself is
  // the answer. The point (60, 60) is local (10, 10) and still hits.
  EXPECT_EQ(h.stage().hitTest(120, 120), &h.stage());
  EXPECT_EQ(h.stage().hitTest(60, 60), top.get());
  top->mask.reset();
  auto frame = h.stage().add(make<Sprite>());
  frame->x = 300;
  frame->scrollRect = Rect{0, 50, 100, 50};
  auto inner = frame->add(box(0, 0, 100, 200, 0x0000FF, 1, "inner"));
  // Row 10 of the window plus the scroll offset of 50 is row 60 of inner. Row 60 of the window is
  // past its height of 50, although inner itself is 200 high.
  EXPECT_EQ(h.stage().hitTest(310, 10), inner.get());  // shows inner's rows 50..100
  EXPECT_EQ(h.stage().hitTest(310, 60), &h.stage());   // below the window
}

TEST(HitTest, PicturesAndShapesBelongToTheirContainer) {
  rt::testing::Harness h;
  auto button = h.stage().add(make<Sprite>());
  button->x = 10;
  auto pic = std::make_shared<BitmapData>(40, 20, 0x00000000);  // a fully transparent picture
  button->add(make<Bitmap>(pic));
  // A Bitmap is not reported itself; the touch goes to the Sprite that holds it, even where the
  // picture is transparent.
  EXPECT_EQ(h.stage().hitTest(20, 10), button.get());
  button->mouseChildren = false;
  auto inner = button->add(box(0, 0, 10, 10, 0xFF));
  // The point is local (2, 2), inside the inner box, but with mouseChildren off the button answers
  // for its children.
  EXPECT_EQ(h.stage().hitTest(12, 2), button.get());
  (void)inner;
}

TEST(Events, BubblingOrderPayloadAndStop) {
  rt::testing::Harness h;
  auto outer = h.stage().add(make<Sprite>());
  auto middle = outer->add(make<Sprite>());
  auto inner = middle->add(make<Sprite>());
  std::vector<std::string> heard;
  std::vector<Connection> keep;
  for (auto* n : {outer.get(), middle.get(), inner.get()}) {
    n->name = n == outer.get() ? "outer" : n == middle.get() ? "middle" : "inner";
    // The node pointer is captured by value because it changes with the loop, the log by reference
    // because the three listeners share it.
    keep.push_back(n->on("panelChange", [&heard, n](Event& e) {
      // An event sent without a payload gives a null pointer here, logged as "-".
      auto* payload = e.data<int>();
      // The first name is the node that is listening, the last one the node that dispatched, which
      // stays the same while the event bubbles.
      heard.push_back(n->name + ":" + (payload ? std::to_string(*payload) : "-") + ":" +
                      static_cast<Node*>(e.target)->name);
    }));
  }
  inner->dispatchEvent(Event("panelChange", true, 7));
  EXPECT_EQ(heard, (std::vector<std::string>{"inner:7:inner", "middle:7:inner", "outer:7:inner"}));

  heard.clear();
  // With bubbling off, the parents hear nothing.
  inner->dispatchEvent(Event("panelChange", false));
  EXPECT_EQ(heard, (std::vector<std::string>{"inner:-:inner"}));

  heard.clear();
  // Registered after the logging listener on the same node, so middle still logs before the event
  // is stopped. Two entries remain, inner and middle, and outer is not reached.
  auto stopper = middle->on("panelChange", [](Event& e) { e.stopPropagation(); });
  inner->dispatchEvent(Event("panelChange", true));
  EXPECT_EQ(heard.size(), 2u);
}

TEST(Events, ListenerAddedOrRemovedDuringDispatchTakesEffectNextTime) {
  rt::testing::Harness h;
  auto n = h.stage().add(make<Sprite>());
  int a = 0, b = 0;
  // Declared ahead of the first listener because that listener's body refers to it.
  Connection second;
  Connection first = n->on("x", [&](Event&) {
    ++a;
    second.disconnect();
    // Puts a new listener in the place of the one just disconnected, while the dispatch is still
    // running.
    if (!second.connected()) second = n->on("x", [&](Event&) { ++b; });
  });
  second = n->on("x", [&](Event&) { ++b; });
  n->dispatchEvent(Event("x"));
  EXPECT_EQ(a, 1);
  EXPECT_EQ(b, 0);  // disconnected before its turn, the new one not yet called
  // Without this the first listener would replace the second again during the next dispatch, and b
  // would stay 0.
  first.disconnect();
  n->dispatchEvent(Event("x"));
  EXPECT_EQ(b, 1);
}

TEST(Input, ReleaseBeforeTapRollOutAndMovesFollowThePressedNode) {
  rt::testing::Harness h;
  auto a = h.stage().add(box(0, 0, 100, 100, 0xFF0000, 1, "a"));
  auto b = h.stage().add(box(200, 0, 100, 100, 0x00FF00, 1, "b"));
  std::vector<std::string> log;
  std::vector<Connection> keep;
  for (auto* n : {a.get(), b.get()}) {
    for (const char* t : {EventType::Press, EventType::Release, EventType::Tap, EventType::Move,
                          EventType::RollOut}) {
      // Entries read node, event and local x, cut to a whole number, so the log shows the order
      // and also whose coordinates an event carries.
      keep.push_back(n->on(t, [&log, n, t](Event& e) {
        log.push_back(n->name + "." + t + "@" + std::to_string(static_cast<int>(e.localX)));
      }));
    }
  }
  h.tapAt(50, 50);
  EXPECT_EQ(log, (std::vector<std::string>{"a.mouseDown@50", "a.mouseUp@50", "a.click@50"}));

  log.clear();
  h.pressAt(50, 50);
  h.moveTo(250, 50);  // leaves a: roll-out, and a keeps hearing the movement
  h.releaseAt(250, 50);
  // The roll-out and the move go to a, whose origin is at 0, so x is 250. The release goes to the
  // node under the pointer, b at 200, so x is 50.
  EXPECT_EQ(log, (std::vector<std::string>{"a.mouseDown@50", "a.rollOut@250", "a.mouseMove@250",
                                           "b.mouseUp@50"}));
  // No tap: press and release fell on different nodes.
}

TEST(Input, ZoomCarriesFactorsAndCentreAndBackCanBeSuppressed) {
  rt::testing::Harness h;
  auto a = h.stage().add(box(0, 0, 100, 100, 0xFF0000));
  double sx = 0, sy = 0, cx = 0;
  auto c = a->on(EventType::Zoom, [&](Event& e) {
    sx = e.scaleX;
    sy = e.scaleY;
    cx = e.localX;
  });
  h.zoom(1.5, 1.25, 40, 40);
  EXPECT_DOUBLE_EQ(sx, 1.5);
  EXPECT_DOUBLE_EQ(sy, 1.25);
  // The node sits at the stage's origin, so the centre's local x equals the stage x.
  EXPECT_DOUBLE_EQ(cx, 40);

  // True means that no listener prevented the default; one call of preventDefault turns the answer
  // to false.
  EXPECT_TRUE(h.back());
  auto stop = h.stage().on(EventType::Back, [](Event& e) { e.preventDefault(); });
  EXPECT_FALSE(h.back());
}

TEST(Render, MaskClipsInPlaceScrollWindowShifts) {
  rt::testing::Harness h({.width = 200, .height = 100});
  h.stage().color = 0xFFFFFF;
  // Left: a 100x100 node, red top half, blue bottom half, masked to its bottom half.
  auto masked = h.stage().add(make<Sprite>());
  masked->add(box(0, 0, 100, 50, 0xFF0000));
  masked->add(box(0, 50, 100, 50, 0x0000FF));
  masked->mask = Rect{0, 50, 100, 50};
  // Right: the same content seen through a scroll window on its bottom half.
  auto scrolled = h.stage().add(make<Sprite>());
  scrolled->x = 100;
  scrolled->add(box(0, 0, 100, 50, 0xFF0000));
  scrolled->add(box(0, 50, 100, 50, 0x0000FF));
  scrolled->scrollRect = Rect{0, 50, 100, 50};

  // Row 25 is above the mask's rows 50..100, so the white of the stage shows.
  EXPECT_EQ(rgb(h.pixel(50, 25)), 0xFFFFFFu);  // masked away, content not moved
  EXPECT_EQ(rgb(h.pixel(50, 75)), 0x0000FFu);
  // Row 25 of the window is row 75 of the content, which is blue.
  EXPECT_EQ(rgb(h.pixel(150, 25)), 0x0000FFu);  // the window shows the bottom half at the top
  EXPECT_EQ(rgb(h.pixel(150, 75)), 0xFFFFFFu);  // and clips below it
  h.screenshot(std::string(QUORVIA_TEST_DATA_DIR) + "/shots/mask_scroll.png");
}

TEST(Render, QuarterTurnOfAContainer) {
  rt::testing::Harness h({.width = 200, .height = 200});
  h.stage().color = 0xFFFFFF;
  auto c = h.stage().add(make<Sprite>());
  c->x = 100;
  c->y = 100;
  auto bar = c->add(box(0, 0, 80, 20, 0xFF0000));  // a bar pointing right
  EXPECT_EQ(rgb(h.pixel(170, 110)), 0xFF0000u);
  // A local point (x, y) now lands at (100 - y, 100 + x), so the 80 x 20 bar covers 80..100 across
  // and 100..180 down. The stage point (90, 170) is local (70, 10), inside the bar.
  c->rotation = 90;  // clockwise: now it points down
  EXPECT_EQ(rgb(h.pixel(170, 110)), 0xFFFFFFu);
  EXPECT_EQ(rgb(h.pixel(90, 170)), 0xFF0000u);
  EXPECT_EQ(rgb(h.pixel(110, 170)), 0xFFFFFFu);
  // The rotated container still takes touches where it now shows.
  EXPECT_EQ(h.stage().hitTest(90, 170), bar.get());
  EXPECT_EQ(h.stage().hitTest(170, 110), &h.stage());
}

TEST(Render, AlphaAndSharedPictures) {
  rt::testing::Harness h({.width = 100, .height = 50});
  h.stage().color = 0xFFFFFF;
  auto pic = std::make_shared<BitmapData>(10, 10, 0xFF000000);
  auto a = h.stage().add(make<Bitmap>(pic));
  auto b = h.stage().add(make<Bitmap>(pic));
  b->x = 50;
  b->alpha = 0.5;
  EXPECT_EQ(rgb(h.pixel(5, 5)), 0x000000u);
  uint32_t half = rgb(h.pixel(55, 5));
  // Black at half alpha over white gives about 128 in each channel; the tolerance leaves room for
  // rounding.
  EXPECT_NEAR(static_cast<int>(half & 0xFF), 128, 2);
  // Both bitmaps show the same pixels: a change appears in both.
  pic->fillRect({0, 0, 10, 10}, 0xFF00FF00);
  EXPECT_EQ(rgb(h.pixel(5, 5)), 0x00FF00u);
  // Green over white keeps the green channel at 255 even at half alpha, while the old black would
  // have left it near 128. The shift binds tighter than the mask, so this picks the green byte.
  EXPECT_EQ(rgb(h.pixel(55, 5)) >> 8 & 0xFF, 0xFFu);
  (void)a;
}

TEST(Text, ChineseTextIsMeasuredAndDrawn) {
  rt::testing::Harness h({.width = 400, .height = 100});
  h.stage().color = 0xFFFFFF;
  auto t = h.stage().add(make<TextField>());
  t->format.size = 28;
  t->autoSize = AutoSize::Left;
  t->text = "课程";
  double w2 = t->textWidth();
  t->text = "课程安排";
  double w4 = t->textWidth();
  // Two glyphs at size 28 come to about 56, and four to about twice that.
  EXPECT_GT(w2, 40);
  EXPECT_NEAR(w4, 2 * w2, 4);  // CJK glyphs share one advance
  EXPECT_GT(t->textHeight(), 28);
  EXPECT_NEAR(t->width(), w4 + 4, 0.5);  // the 2 px gutter on each side

  // Drawn: dark pixels inside the text's box, none right of it.
  const BitmapData& f = h.render();
  // Dark means a low blue byte on the white stage. Columns within 2 px past the text's box are
  // counted for neither side, which leaves room for soft edges.
  int dark = 0, outside = 0;
  for (int y = 0; y < 60; ++y) {
    for (int x = 0; x < 400; ++x) {
      bool d = (f.getPixel(x, y) & 0xFF) < 100;
      if (d && x < w4 + 4) ++dark;
      if (d && x > w4 + 6) ++outside;
    }
  }
  EXPECT_GT(dark, 200);
  EXPECT_EQ(outside, 0);
  h.screenshot(std::string(QUORVIA_TEST_DATA_DIR) + "/shots/text.png");
}

// A text of megabytes (a hostile feed or answer) is laid out only as far as a
// bounded head of it, cut with "...": the same layout as that head alone,
// however long the rest. The field keeps its whole text.
TEST(Text, AnEnormousTextIsLaidOutOnlyAsFarAsABoundedHead) {
  rt::testing::Harness h({.width = 400, .height = 100});
  std::string huge;
  // The glyph takes three bytes in UTF-8, so 1,048,576 rounds give 3,145,728 bytes.
  for (int i = 0; i < 1 << 20; ++i) huge += "课";  // 3 MB
  auto whole = h.stage().add(make<TextField>());
  whole->autoSize = AutoSize::Left;
  whole->text = huge;
  auto head = h.stage().add(make<TextField>());
  head->autoSize = AutoSize::Left;
  // Filled with whole glyphs while three more bytes still fit in 16384: 5461 glyphs, 16383 bytes.
  // The dots come on top of that.
  std::string cut;
  while (cut.size() + 3 <= 16 * 1024) cut += "课";
  head->text = cut + "...";
  EXPECT_GT(whole->textWidth(), 1000);
  EXPECT_NEAR(whole->textWidth(), head->textWidth(), 8);
  EXPECT_EQ(whole->text.size(), huge.size());
  // The same comparison with wrapping on, where a longer layout would show in the height instead
  // of the width.
  whole->wordWrap = true;
  whole->setWidth(380);
  head->wordWrap = true;
  head->setWidth(380);
  EXPECT_NEAR(whole->textHeight(), head->textHeight(), 8);
}

TEST(Text, WrappingLeadingUnderlineAndCharIndex) {
  rt::testing::Harness h;
  auto t = h.stage().add(make<TextField>());
  t->format.size = 20;
  t->wordWrap = true;
  // The 2 px gutter on each side leaves 100 px, so ten glyphs fill exactly two lines.
  t->boxWidth = 104;  // room for five 20 px glyphs
  t->text = "一二三四五六七八九十";
  EXPECT_EQ(t->numLines(), 2);
  double twoLines = t->textHeight();
  t->format.leading = 12;
  // The earlier height was taken with the default leading, so only the growth is checked.
  EXPECT_NEAR(t->textHeight(), twoLines + 10, 1.5);

  auto s = h.stage().add(make<TextField>());
  s->format.size = 20;
  s->text = "abcdef";
  int first = s->getCharIndexAtPoint(3, 10);
  // Two pixels before the end of the text falls on the last of six glyphs, index 5; a point beyond
  // the text gives -1.
  int later = s->getCharIndexAtPoint(s->textWidth() - 2, 10);
  EXPECT_EQ(first, 0);
  EXPECT_EQ(later, 5);
  EXPECT_EQ(s->getCharIndexAtPoint(s->textWidth() + 20, 10), -1);
  s->format.underline = true;
  EXPECT_GT(s->textWidth(), 0);
}

TEST(Text, EditableFieldMasksAndSendsFocusNotices) {
  rt::testing::Harness h;
  auto name = h.stage().add(make<TextField>());
  name->editable = true;
  name->boxWidth = 300;
  name->boxHeight = 40;
  auto pass = h.stage().add(make<TextField>());
  pass->editable = true;
  pass->displayAsPassword = true;
  pass->y = 100;
  pass->boxWidth = 300;
  pass->boxHeight = 40;
  std::vector<std::string> log;
  std::vector<Connection> keep;
  // A plus stands for focus gained, a minus for focus lost and a tilde for a change. The name
  // field has no change listener, so typing into it logs nothing.
  keep.push_back(name->on(EventType::FocusIn, [&](Event&) { log.push_back("name+"); }));
  keep.push_back(name->on(EventType::FocusOut, [&](Event&) { log.push_back("name-"); }));
  keep.push_back(pass->on(EventType::FocusIn, [&](Event&) { log.push_back("pass+"); }));
  keep.push_back(pass->on(EventType::Change, [&](Event&) { log.push_back("pass~"); }));

  // Typing goes to the field that has the focus, so the tap has to come first.
  h.tap(*name);
  h.type("张三");
  h.tap(*pass);
  h.type("s3cr");
  h.backspace();
  EXPECT_EQ(name->text, "张三");
  EXPECT_EQ(pass->text, "s3c");
  EXPECT_EQ(pass->displayText(), "***");
  // The old field loses the focus before the new one gains it. Typing four characters in one call
  // counts as one change, and the backspace as another.
  EXPECT_EQ(log, (std::vector<std::string>{"name+", "name-", "pass+", "pass~", "pass~"}));
  auto* backend = dynamic_cast<HeadlessBackend*>(&h.app().backend());
  // Ends the test here if the backend is of another type, before the pointer is used below.
  ASSERT_NE(backend, nullptr);
  EXPECT_TRUE(backend->textInputOn);
  h.tapAt(600, 1000);  // elsewhere: focus goes
  EXPECT_EQ(h.stage().focus(), nullptr);
  EXPECT_FALSE(backend->textInputOn);
}
