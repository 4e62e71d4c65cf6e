#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "runtime/app/Clock.h"

namespace rt {
class Sprite;
}

namespace quorvia {

class Resource;

// Formatting and small display chores that several views share.
class Convert {
 public:
  Convert() = delete;

  // "0" in front of numbers below 10: 7 -> "07", 10 -> "10".
  static std::string convertDoubleNumeral(int64_t number);
  // Elapsed milliseconds as HH:MM:SS (hours not limited to two digits).
  static std::string convertTimeToString(int64_t time);
  // Clears `selected` of every item.
  static void clearSelectedState(const std::vector<std::shared_ptr<Resource>>& array);
  // Makes the whole rectangle (0, 0, showWidth, showHeight) of the node take
  // touches, with a fill nobody sees.
  static void addButtonEffect(rt::Sprite& sprite, double showWidth, double showHeight);
  // The text without its first two space-separated words (a class title
  // starts with two words naming the unit).
  static std::string getResourceName(const std::string& resourceName);
  // Local date-time as the database's text, YYYY-MM-DD HH:MM:SS; none stays none.
  static std::optional<std::string> toSqlDate(const std::optional<rt::LocalDateTime>& dateVal);
  // The value's text (empty for none) with `fill` put in front until it is at
  // least `length` bytes long. An empty fill adds nothing.
  static std::string lpad(const std::optional<std::string>& value, std::size_t length,
                          const std::string& fill);
  // The first `count` characters (code points) of a UTF-8 text.
  static std::string firstCharacters(const std::string& text, int count);
};

}  // namespace quorvia
