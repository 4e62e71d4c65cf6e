/*
 * Holds the text checks for the registration fields, together with the trimming used on the
 * service's answer. The checks keep no state and do not trim, so a phone number with a trailing
 * blank is refused.
 */
#include "view/registerViewPanel/RegisterRule.h"

namespace quorvia::registerViewPanel {

namespace {

// Plain ASCII ranges, independent of the locale; the bytes of a multi-byte UTF-8 character never
// match.
bool wordChar(char c) {
  return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '_';
}

bool addressChar(char c) { return wordChar(c) || c == '-' || c == '.'; }

bool space(char c) {
  return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\v' || c == '\f';
}

}  // namespace

size_t RegisterRule::characters(const std::string& text) {
  size_t n = 0;
  // Skips UTF-8 continuation bytes (10xxxxxx), so "é1", three bytes long, counts as 2.
  for (unsigned char c : text) n += (c & 0xC0) != 0x80;
  return n;
}

std::string RegisterRule::trimmed(const std::string& text) {
  size_t b = 0, e = text.size();
  while (b < e && space(text[b])) ++b;
  while (e > b && space(text[e - 1])) --e;
  // Text of whitespace only leaves b equal to e and gives an empty string.
  return text.substr(b, e - b);
}

bool RegisterRule::phone(const std::string& text) {
  if (text.size() != 11) return false;
  for (char c : text) {
    if (c < '0' || c > '9') return false;
  }
  return true;
}

bool RegisterRule::password(const std::string& text) { return characters(text) >= 6; }

bool RegisterRule::email(const std::string& text) {
  const size_t at = text.find('@');
  if (at == std::string::npos || at == 0) return false;
  for (size_t i = 0; i < at; ++i) {
    if (!addressChar(text[i])) return false;
  }
  const std::string domain = text.substr(at + 1);
  for (char c : domain) {
    if (!addressChar(c)) return false;  // also a second at sign
  }
  // The characters before the last dot may be anything of the set (dots and
  // hyphens included); the last group must be word characters only.
  const size_t dot = domain.rfind('.');
  // Needs text on both sides of the last dot: "mail.com" has its dot at 4 and passes on to the
  // check of "com", while ".com" and "mail." are refused.
  if (dot == std::string::npos || dot == 0 || dot + 1 == domain.size()) return false;
  for (size_t i = dot + 1; i < domain.size(); ++i) {
    if (!wordChar(domain[i])) return false;
  }
  return true;
}

bool RegisterRule::englishName(const std::string& text) {
  if (text.empty()) return false;
  for (char c : text) {
    const bool letter = (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z');
    if (!letter && !space(c)) return false;
  }
  return true;
}

}  // namespace quorvia::registerViewPanel
