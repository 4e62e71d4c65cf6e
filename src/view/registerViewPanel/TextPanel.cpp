/*
 * Moves one registration input between three states, placeholder, typed text and error text, all
 * held in the same text field. Focus going in empties the field of either message, focus going out
 * checks what was typed, and flag keeps the result. Because the messages share the field with the
 * input, the code tells them apart by comparing strings.
 */
#include "view/registerViewPanel/TextPanel.h"

#include "object/AssetsManager.h"

namespace quorvia::registerViewPanel {

TextPanel::TextPanel(int width, std::string placeholder_, std::string errorText_, Rule rule_,
                     bool isPassword_)
    : showWidth(width),
      placeholder(std::move(placeholder_)),
      errorText(std::move(errorText_)),
      rule(std::move(rule_)),
      isPassword(isPassword_) {
  background = rt::make<BitmapScale9Grid>(AssetsManager::registerTextFieldBackgroundClass(), 12, 74,
                                          12, 592);
  background->setWidth(width);
  background->setHeight(FieldHeight);
  addChild(background);

  inputField = rt::make<rt::TextField>();
  inputField->name = "input";
  inputField->editable = true;
  inputField->format.size = 30;
  inputField->format.color = TextColor;
  // Leaves 30 units at both sides: a width of 580 gives a box of 520.
  inputField->boxWidth = width - 60;
  // Tall enough for a line of size 30 with its descenders (a 38 high box
  // cuts off the foot of "p" and "g").
  inputField->boxHeight = 44;
  inputField->x = 30;
  inputField->y = (FieldHeight - 44) / 2.0;
  addChild(inputField);

  connections_.push_back(inputField->on(rt::EventType::FocusIn, [this](rt::Event&) { focusIn(); }));
  connections_.push_back(
      inputField->on(rt::EventType::FocusOut, [this](rt::Event&) { focusOut(); }));
  setClear();
}

void TextPanel::setClear() {
  inputField->text = placeholder;
  inputField->displayAsPassword = false;
  flag = false;
}

// Returns the placeholder or the error text too while one is showing; both are set with flag
// false.
std::string TextPanel::getContent() const { return inputField->text; }

void TextPanel::focusIn() {
  if (inputField->text == placeholder || inputField->text == errorText) {
    inputField->text.clear();
    if (isPassword) inputField->displayAsPassword = true;
  }
}

void TextPanel::focusOut() {
  const std::string& t = inputField->text;
  if (t.empty() || t == placeholder) {
    setClear();
    return;
  }
  // A missing rule counts as a broken one, and the typed text is lost to the error text.
  if (!rule || !rule(t)) {
    // The error text must be readable, also in the password field.
    inputField->text = errorText;
    inputField->displayAsPassword = false;
    flag = false;
    return;
  }
  flag = true;
}

}  // namespace quorvia::registerViewPanel
