/*
 * Stateless helpers that format numbers, times and titles, pad or cut text, and prepare items and
 * sprites for the views.
 */
#include "util/Convert.h"

#include "object/activity/lesson/course/Resource.h"
#include "runtime/display/Graphics.h"

namespace quorvia {

std::string Convert::convertDoubleNumeral(int64_t number) {
  if (number < 10) return "0" + std::to_string(number);
  return std::to_string(number);
}

std::string Convert::convertTimeToString(int64_t time) {
  // Whole seconds only, the remainder is dropped: 3725999 ms gives 3725 s, so 1 hour, 2 minutes
  // and 5 seconds, "01:02:05".
  int64_t seconds = time / 1000;
  int64_t hours = seconds / 3600;
  int64_t minutes = (seconds - hours * 3600) / 60;
  int64_t rest = seconds - hours * 3600 - minutes * 60;
  return convertDoubleNumeral(hours) + ":" + convertDoubleNumeral(minutes) + ":" +
         convertDoubleNumeral(rest);
}

void Convert::clearSelectedState(const std::vector<std::shared_ptr<Resource>>& array) {
  for (const auto& r : array) {
    if (r && r->selected) r->selected = false;
  }
}

void Convert::addButtonEffect(rt::Sprite& sprite, double showWidth, double showHeight) {
  sprite.graphics.beginFill(0xFFFFFF, 0);
  sprite.graphics.drawRect(0, 0, showWidth, showHeight);
  sprite.graphics.endFill();
}

std::string Convert::getResourceName(const std::string& resourceName) {
  std::vector<std::string> pieces;
  std::size_t from = 0;
  while (true) {
    std::size_t at = resourceName.find(' ', from);
    if (at == std::string::npos) {
      pieces.push_back(resourceName.substr(from));
      break;
    }
    pieces.push_back(resourceName.substr(from, at - from));
    from = at + 1;
  }
  std::string out;
  // Every single space separates, so two in a row make an empty piece that counts as a word. With
  // fewer than three pieces the result is empty.
  for (std::size_t i = 2; i < pieces.size(); ++i) {
    if (i > 2) out += ' ';
    out += pieces[i];
  }
  return out;
}

std::optional<std::string> Convert::toSqlDate(const std::optional<rt::LocalDateTime>& dateVal) {
  return rt::LocalDateTime::toDatabaseText(dateVal);
}

std::string Convert::lpad(const std::optional<std::string>& value, std::size_t length,
                          const std::string& fill) {
  std::string out = value.value_or(std::string());
  // An empty fill would never lengthen the text and the loop below would not end. A longer fill is
  // added whole and may overshoot: "7" to length 4 with "ab" becomes "abab7".
  if (fill.empty()) return out;
  while (out.size() < length) out = fill + out;
  return out;
}

std::string Convert::firstCharacters(const std::string& text, int count) {
  size_t i = 0;
  for (int n = 0; n < count && i < text.size(); ++n) {
    // Steps over the first byte of a character, then over its continuation bytes (10xxxxxx), so a
    // multi-byte character is never cut in valid UTF-8. A count of zero or less gives an empty
    // text.
    ++i;
    while (i < text.size() && (static_cast<unsigned char>(text[i]) & 0xC0) == 0x80) ++i;
  }
  return text.substr(0, i);
}

}  // namespace quorvia
