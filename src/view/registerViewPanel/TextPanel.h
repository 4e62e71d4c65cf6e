#pragma once

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "object/BitmapScale9Grid.h"
#include "runtime/display/TextField.h"
#include "runtime/event/Connection.h"

namespace quorvia::registerViewPanel {

// One field of the registration form: a framed single-line input that shows
// its placeholder while empty, empties itself when it gets the focus, and
// checks its rule when it loses it, replacing text that breaks the rule by
// the error text. The password field shows what is typed masked, and its
// placeholder and error text unmasked.
class TextPanel : public rt::Node {
 public:
  using Rule = std::function<bool(const std::string&)>;
  static constexpr int FieldHeight = 86;
  static constexpr uint32_t TextColor = 0x6B7785;

  TextPanel(int width, std::string placeholder, std::string errorText, Rule rule,
            bool isPassword = false);

  int showWidth = 0;
  int showHeight = FieldHeight;
  std::string placeholder;
  std::string errorText;
  Rule rule;
  bool isPassword = false;
  // The content was found valid at its last check.
  bool flag = false;

  std::shared_ptr<BitmapScale9Grid> background;
  std::shared_ptr<rt::TextField> inputField;

  // Placeholder back, display unmasked, not valid.
  void setClear();
  // The text as typed.
  std::string getContent() const;

 private:
  void focusIn();
  void focusOut();
  std::vector<rt::Connection> connections_;
};

}  // namespace quorvia::registerViewPanel
