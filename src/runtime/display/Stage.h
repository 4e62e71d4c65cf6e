#pragma once

#include <functional>
#include <memory>
#include <string>

#include "runtime/display/Node.h"
#include "runtime/event/Connection.h"

namespace rt {

class TextField;

// The root of the display tree: the screen. Turns pointer input into node
// events and keeps the keyboard focus.
class Stage : public Node {
 public:
  Stage(int width, int height);

  int stageWidth() const { return width_; }
  // What the screen shows, as one number: equal between two frames when
  // nothing that shows has changed (a property, a child, a picture, a text).
  uint64_t displayFingerprint() const;
  int stageHeight() const { return height_; }
  uint32_t color = 0xFFFFFF;

  // The deepest node under a stage point that takes touches (the stage itself
  // when nothing else does).
  Node* hitTest(double sx, double sy);

  // Pointer input, in stage pixels.
  void pointerPress(double sx, double sy);
  void pointerMove(double sx, double sy);
  void pointerRelease(double sx, double sy);
  // Two-finger zoom around a centre.
  void zoom(double scaleX, double scaleY, double cx, double cy);
  // The mouse wheel over a stage point: the node under it and its parents
  // hear by how many units to move their content (the first that scrolls
  // stops the event).
  void wheel(double deltaX, double deltaY, double sx, double sy);
  // The Back key. Returns true when nobody suppressed the default action.
  bool backKey();
  // Text typed (or committed by an input method) into the focused field, at
  // its caret; it ends a composition.
  void textInput(const std::string& utf8);
  // What an input method is composing, shown in the focused field until it
  // is committed (empty: none).
  void compose(const std::string& utf8);
  void backspace();
  // Pastes the clipboard into the focused field, under the field's rules.
  void paste();
  // Return and Tab on the focused field: Return is heard by the form as the
  // event KeyEnter; Tab (and Shift+Tab) moves the focus to the next (the
  // previous) editable field on screen.
  void keyReturn();
  void keyTab(bool backwards = false);
  // Moves the focus to the next (previous) editable field that shows, in
  // drawing order, wrapping around. False when there is none.
  bool focusNext(bool backwards = false);
  void sendDeactivate();
  // The time, once a frame: a finger held still on an editable field for
  // LongPressMs shows the paste bubble (when the clipboard holds text).
  void update(int64_t nowMs);
  static constexpr int64_t LongPressMs = 500;
  // The clipboard's text, asked when pasting.
  std::function<std::string()> clipboardText;
  // The paste bubble "粘贴", shown above a field after a long press.
  Node* pasteBubble() const { return bubble_.get(); }

  double pointerX() const { return pointerX_; }
  double pointerY() const { return pointerY_; }
  bool pointerDown() const { return pressed_ != nullptr; }

  TextField* focus() const { return focus_.get(); }
  void setFocus(TextField* field);
  // Told when a field gains or loses focus (the SDL backend turns text input on and off).
  std::function<void(bool editing)> onEditingChange;

 private:
  void send(Node* target, const char* type, double sx, double sy, bool bubbles);
  void updateHover(Node* now, double sx, double sy);
  int width_, height_;
  double pointerX_ = -1, pointerY_ = -1;
  std::shared_ptr<Node> pressed_;
  std::weak_ptr<Node> hover_;
  std::shared_ptr<TextField> focus_;
  void showBubble(TextField& field);
  void hideBubble();
  std::shared_ptr<Node> bubble_;
  Connection bubbleTap_;
  std::weak_ptr<TextField> bubbleField_;
  std::weak_ptr<TextField> held_;  // the field a finger is on, for a long press
  double heldX_ = 0, heldY_ = 0;
  int64_t heldSince_ = -1;
  int64_t now_ = 0;
};

}  // namespace rt
