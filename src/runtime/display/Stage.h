#pragma once

#include <functional>
#include <memory>
#include <string>

#include "runtime/display/Node.h"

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
  // Text typed into the focused field.
  void textInput(const std::string& utf8);
  void backspace();
  void sendDeactivate();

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
};

}  // namespace rt
