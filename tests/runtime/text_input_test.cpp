// Text input as phones and desktops give it: input-method compositions, the
// caret, paste (Ctrl+V and the long-press bubble), Return and Tab.
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "runtime/app/Backend.h"
#include "runtime/display/BitmapData.h"
#include "runtime/display/Stage.h"
#include "runtime/display/TextField.h"
#include "runtime/testing/Harness.h"

using namespace rt;

namespace {

class TextInput : public ::testing::Test {
 protected:
  void SetUp() override {
    for (int i = 0; i < 3; ++i) {
      auto f = h.stage().add(make<TextField>());
      f->editable = true;
      f->format.size = 30;
      f->x = 40;
      f->y = 200 + 100 * i;
      f->boxWidth = 400;
      f->boxHeight = 44;
      f->name = "field" + std::to_string(i);
      fields.push_back(f);
    }
  }
  TextField& field(int i) { return *fields[static_cast<size_t>(i)]; }
  void setClipboard(const std::string& text) { h.app().backend().setClipboardText(text); }

  rt::testing::Harness h;
  std::vector<std::shared_ptr<TextField>> fields;
};

TEST_F(TextInput, ACompositionShowsAtTheCaretUnderlinedAndTheCommitLandsThere) {
  h.tap(field(0));
  h.type("ab");
  field(0).caret = 1;  // between "a" and "b"
  h.stage().compose("ni");
  EXPECT_EQ(field(0).text, "ab");
  EXPECT_EQ(field(0).shownText(), "anib");
  // The underline is drawn: the frame changes with the composition alone.
  auto band = [&] {
    const BitmapData& frame = h.render();
    std::vector<uint32_t> px;
    for (int y = 200; y < 250; ++y) {
      for (int x = 40; x < 440; ++x) px.push_back(frame.getPixel(x, y));
    }
    return px;
  };
  h.stage().compose("你好");
  const std::vector<uint32_t> composing = band();
  // The same text typed: the composition's underline is all that differs.
  h.stage().compose("");
  h.type("你好");
  const std::vector<uint32_t> typed = band();
  int differ = 0;
  for (size_t i = 0; i < typed.size(); ++i) differ += typed[i] != composing[i];
  EXPECT_GT(differ, 50);
  h.backspace(2);
  h.stage().compose("你好");
  if (const char* dir = std::getenv("QUORVIA_SCREEN_DIR")) {
    h.screenshot(std::string(dir) + "/text-composition.png");
  }
  EXPECT_EQ(field(0).shownText(), "a你好b");

  // Committed text replaces the composition and the caret follows it.
  h.stage().textInput("你好");
  EXPECT_EQ(field(0).text, "a你好b");
  EXPECT_TRUE(field(0).composition.empty());
  EXPECT_EQ(field(0).caretIndex(), 3);
  h.backspace();
  EXPECT_EQ(field(0).text, "a你b");

  // A composition left behind with the field is dropped, the text kept.
  h.stage().compose("zai");
  h.tap(field(1));
  EXPECT_EQ(field(0).shownText(), "a你b");
  EXPECT_FALSE(field(0).caretShown);
  EXPECT_TRUE(field(1).caretShown);
}

TEST_F(TextInput, PasteTakesTheClipboardUnderTheFieldsRules) {
  field(0).maxChars = 11;
  h.tap(field(0));
  h.type("138");
  // Line breaks, tabs and other control characters are no text of a
  // single-line field; the length limit cuts whole characters.
  setClipboard("0013\r\n8000\t手机号码很长");
  h.stage().paste();
  EXPECT_EQ(field(0).text, "13800138000");
  // Nothing on the clipboard, or no field: nothing happens.
  setClipboard("");
  h.tap(field(1));
  h.stage().paste();
  EXPECT_EQ(field(1).text, "");
  h.tapAt(600, 1000);
  setClipboard("x");
  h.stage().paste();
  EXPECT_EQ(field(1).text, "");
}

TEST_F(TextInput, ALongPressOnAFieldOffersThePasteBubble) {
  setClipboard("小明");
  Point c = h.centre(field(1));
  // A press that lasts less, or moves, offers nothing.
  h.pressAt(c.x, c.y);
  h.advance(Stage::LongPressMs / 2);
  h.step();
  h.releaseAt(c.x, c.y);
  EXPECT_EQ(h.stage().pasteBubble(), nullptr);
  h.pressAt(c.x, c.y);
  h.moveTo(c.x + 40, c.y);
  h.advance(Stage::LongPressMs);
  h.step();
  h.releaseAt(c.x + 40, c.y);
  EXPECT_EQ(h.stage().pasteBubble(), nullptr);

  h.pressAt(c.x, c.y);
  h.advance(Stage::LongPressMs);
  h.step();
  h.releaseAt(c.x, c.y);
  Node* bubble = h.stage().pasteBubble();
  ASSERT_NE(bubble, nullptr);
  ASSERT_EQ(bubble->parent(), &h.stage());
  // Above the field, on top of everything.
  EXPECT_LT(bubble->getBounds().bottom(), field(1).y);
  EXPECT_EQ(h.stage().children().back().get(), bubble);
  if (const char* dir = std::getenv("QUORVIA_SCREEN_DIR")) {
    h.screenshot(std::string(dir) + "/text-paste-bubble.png");
  }
  // A tap on it pastes into the field, which keeps the focus.
  h.tap(*bubble);
  EXPECT_EQ(field(1).text, "小明");
  EXPECT_EQ(h.stage().focus(), &field(1));
  EXPECT_EQ(bubble->parent(), nullptr);

  // A press elsewhere puts it away without pasting.
  h.pressAt(c.x, c.y);
  h.advance(Stage::LongPressMs);
  h.step();
  h.releaseAt(c.x, c.y);
  ASSERT_EQ(bubble->parent(), &h.stage());
  h.tap(field(2));
  EXPECT_EQ(bubble->parent(), nullptr);
  EXPECT_EQ(field(1).text, "小明");
}

TEST_F(TextInput, TabMovesThroughTheFieldsOnScreenAndReturnGoesToTheForm) {
  field(1).visible = false;  // hidden fields are skipped
  h.tap(field(0));
  h.stage().keyTab();
  EXPECT_EQ(h.stage().focus(), &field(2));
  h.stage().keyTab();
  EXPECT_EQ(h.stage().focus(), &field(0));
  h.stage().keyTab(true);
  EXPECT_EQ(h.stage().focus(), &field(2));

  int enters = 0;
  auto c = field(2).on(EventType::KeyEnter, [&](Event&) { ++enters; });
  h.stage().keyReturn();
  EXPECT_EQ(enters, 1);
  // Without a focused field, Return and Tab do nothing.
  h.tapAt(600, 1000);
  h.stage().keyReturn();
  h.stage().keyTab();
  EXPECT_EQ(enters, 1);
  EXPECT_EQ(h.stage().focus(), nullptr);
}

TEST_F(TextInput, ATapInsideTheEditedFieldMovesTheCaret) {
  h.tap(field(0));
  h.type("abcdef");
  // At the left edge of the text: the caret goes before the first character.
  Point left = field(0).localToGlobal({3, 22});
  h.tapAt(left.x, left.y);
  EXPECT_EQ(field(0).caretIndex(), 0);
  h.type("x");
  EXPECT_EQ(field(0).text, "xabcdef");
  // Past the end: at the end.
  Point right = field(0).localToGlobal({390, 22});
  h.tapAt(right.x, right.y);
  h.type("y");
  EXPECT_EQ(field(0).text, "xabcdefy");
}

}  // namespace
