#include "service/DateText.h"

#include <array>
#include <cctype>
#include <cstdio>
#include <sstream>
#include <vector>

namespace quorvia::service {
namespace {

constexpr std::array<const char*, 12> kMonths = {"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                                 "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};
constexpr std::array<const char*, 7> kWeekdays = {"Sun", "Mon", "Tue", "Wed", "Thu", "Fri", "Sat"};

std::string trim(const std::string& s) {
  size_t b = 0;
  size_t e = s.size();
  while (b < e && std::isspace(static_cast<unsigned char>(s[b]))) ++b;
  while (e > b && std::isspace(static_cast<unsigned char>(s[e - 1]))) --e;
  return s.substr(b, e - b);
}

// Digits only, at most `maxLen` of them.
bool readNumber(const std::string& s, size_t maxLen, int& out) {
  if (s.empty() || s.size() > maxLen) return false;
  int v = 0;
  for (char c : s) {
    if (c < '0' || c > '9') return false;
    v = v * 10 + (c - '0');
  }
  out = v;
  return true;
}

std::optional<LocalTime> fromFields(int year, int month, int day, int hour, int minute,
                                    int second) {
  if (year < 1900 || year > 9999 || month < 1 || month > 12 || day < 1 || day > 31 || hour < 0 ||
      hour > 23 || minute < 0 || minute > 59 || second < 0 || second > 60) {
    return std::nullopt;
  }
  std::tm tm{};
  tm.tm_year = year - 1900;
  tm.tm_mon = month - 1;
  tm.tm_mday = day;
  tm.tm_hour = hour;
  tm.tm_min = minute;
  tm.tm_sec = second;
  tm.tm_isdst = -1;
  std::time_t t = std::mktime(&tm);
  if (t == static_cast<std::time_t>(-1)) return std::nullopt;
  // mktime normalises 31 February into March; such a text is not a date.
  if (tm.tm_mday != day || tm.tm_mon != month - 1) return std::nullopt;
  return t;
}

// "H:MM[:SS]" into fields.
bool readClock(const std::string& s, int& hour, int& minute, int& second) {
  std::vector<std::string> parts;
  std::string cur;
  for (char c : s) {
    if (c == ':') {
      parts.push_back(cur);
      cur.clear();
    } else {
      cur += c;
    }
  }
  parts.push_back(cur);
  if (parts.size() < 2 || parts.size() > 3) return false;
  second = 0;
  return readNumber(parts[0], 2, hour) && readNumber(parts[1], 2, minute) &&
         (parts.size() == 2 || readNumber(parts[2], 2, second));
}

std::optional<LocalTime> parseSqlForm(const std::string& s) {
  // YYYY-MM-DD then ' ' or 'T' then the clock.
  if (s.size() < 16 || s[4] != '-' || s[7] != '-' || (s[10] != ' ' && s[10] != 'T')) {
    return std::nullopt;
  }
  int year = 0, month = 0, day = 0, hour = 0, minute = 0, second = 0;
  if (!readNumber(s.substr(0, 4), 4, year) || !readNumber(s.substr(5, 2), 2, month) ||
      !readNumber(s.substr(8, 2), 2, day) || !readClock(s.substr(11), hour, minute, second)) {
    return std::nullopt;
  }
  return fromFields(year, month, day, hour, minute, second);
}

std::optional<LocalTime> parseLocaleForm(const std::string& s) {
  std::istringstream in(s);
  std::vector<std::string> words;
  std::string w;
  while (in >> w) words.push_back(w);
  // weekday month day year clock AM|PM
  if (words.size() != 6) return std::nullopt;
  int month = 0;
  for (size_t i = 0; i < kMonths.size(); ++i) {
    if (words[1] == kMonths[i]) month = static_cast<int>(i) + 1;
  }
  int day = 0, year = 0, hour = 0, minute = 0, second = 0;
  if (month == 0 || !readNumber(words[2], 2, day) || !readNumber(words[3], 4, year) ||
      !readClock(words[4], hour, minute, second) || hour < 1 || hour > 12) {
    return std::nullopt;
  }
  if (words[5] == "AM") {
    if (hour == 12) hour = 0;
  } else if (words[5] == "PM") {
    if (hour != 12) hour += 12;
  } else {
    return std::nullopt;
  }
  return fromFields(year, month, day, hour, minute, second);
}

std::tm localFields(LocalTime t) {
  std::tm tm{};
  localtime_r(&t, &tm);
  return tm;
}

}  // namespace

std::string formatDateText(LocalTime t) {
  std::tm tm = localFields(t);
  char buf[80];
  std::snprintf(buf, sizeof buf, "%04d-%02d-%02d %02d:%02d:%02d", tm.tm_year + 1900, tm.tm_mon + 1,
                tm.tm_mday, tm.tm_hour, tm.tm_min, tm.tm_sec);
  return buf;
}

std::string formatLocaleText(LocalTime t) {
  std::tm tm = localFields(t);
  int hour12 = tm.tm_hour % 12 == 0 ? 12 : tm.tm_hour % 12;
  char buf[96];
  std::snprintf(buf, sizeof buf, "%s %s %d %04d %d:%02d:%02d %s", kWeekdays[tm.tm_wday],
                kMonths[tm.tm_mon], tm.tm_mday, tm.tm_year + 1900, hour12, tm.tm_min, tm.tm_sec,
                tm.tm_hour < 12 ? "AM" : "PM");
  return buf;
}

std::optional<LocalTime> parseDateText(const std::string& text) {
  std::string s = trim(text);
  if (s.empty()) return std::nullopt;
  if (std::isdigit(static_cast<unsigned char>(s[0]))) return parseSqlForm(s);
  return parseLocaleForm(s);
}

LocalTime localDayAt(LocalTime t, int days, int hour, int minute) {
  std::tm tm = localFields(t);
  tm.tm_mday += days;
  tm.tm_hour = hour;
  tm.tm_min = minute;
  tm.tm_sec = 0;
  tm.tm_isdst = -1;
  return std::mktime(&tm);
}

ServiceClock::ServiceClock(std::optional<LocalTime> start)
    : start_(start), startedAt_(std::time(nullptr)) {}

LocalTime ServiceClock::now() const {
  if (!start_) return std::time(nullptr);
  return *start_ + (std::time(nullptr) - startedAt_);
}

}  // namespace quorvia::service
