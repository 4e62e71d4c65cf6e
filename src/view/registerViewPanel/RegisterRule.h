#pragma once

#include <string>

namespace quorvia::registerViewPanel {

// The rules of the four registration fields, on the text as typed.
class RegisterRule {
 public:
  // Exactly 11 characters, each a decimal digit 0-9 (full-width digits are not).
  static bool phone(const std::string& text);
  // At least 6 characters of any kind (characters, not bytes).
  static bool password(const std::string& text);
  // local@domain: both from A-Z a-z 0-9 _ - . ; the domain ends in one or
  // more "." groups of A-Z a-z 0-9 _, with at least one character before them.
  static bool email(const std::string& text);
  // One or more characters, each a Latin letter or white space.
  static bool englishName(const std::string& text);
  // Number of characters (UTF-8 code points).
  static size_t characters(const std::string& text);
  // The text without white space at either end.
  static std::string trimmed(const std::string& text);
};

}  // namespace quorvia::registerViewPanel
