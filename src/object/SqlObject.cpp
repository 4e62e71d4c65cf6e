#include "object/SqlObject.h"

#include <charconv>
#include <cmath>
#include <cstdio>

namespace quorvia {
namespace {

// Days since 1970-01-01 of a proleptic Gregorian date, and back (H. Hinnant's
// civil calendar algorithms); no time zone is involved.
int64_t daysFromCivil(int64_t y, int m, int d) {
  y -= m <= 2;
  const int64_t era = (y >= 0 ? y : y - 399) / 400;
  const int64_t yoe = y - era * 400;
  const int64_t doy = (153 * (m + (m > 2 ? -3 : 9)) + 2) / 5 + d - 1;
  const int64_t doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
  return era * 146097 + doe - 719468;
}

void civilFromDays(int64_t z, int& year, int& month, int& day) {
  z += 719468;
  const int64_t era = (z >= 0 ? z : z - 146096) / 146097;
  const int64_t doe = z - era * 146097;
  const int64_t yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
  const int64_t doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
  const int64_t mp = (5 * doy + 2) / 153;
  day = static_cast<int>(doy - (153 * mp + 2) / 5 + 1);
  month = static_cast<int>(mp < 10 ? mp + 3 : mp - 9);
  year = static_cast<int>(yoe + era * 400 + (month <= 2));
}

int weekdayOf(int64_t days) { return static_cast<int>(((days % 7) + 7 + 4) % 7); }

// Julian day 2440587.5 is 1970-01-01 00:00. The number encodes wall-clock
// fields, so they are taken back without any time-zone conversion.
std::optional<rt::LocalDateTime> fromJulianDay(double jd) {
  if (!std::isfinite(jd) || jd < 0 || jd > 5373484.5) return std::nullopt;  // years 0..9999
  const int64_t ms = std::llround((jd - 2440587.5) * 86400000.0);
  const int64_t days = ms >= 0 ? ms / 86400000 : (ms - 86399999) / 86400000;
  int64_t rest = ms - days * 86400000;
  rt::LocalDateTime t;
  civilFromDays(days, t.year, t.month, t.day);
  t.hour = static_cast<int>(rest / 3600000);
  rest %= 3600000;
  t.minute = static_cast<int>(rest / 60000);
  rest %= 60000;
  t.second = static_cast<int>(rest / 1000);
  t.millisecond = static_cast<int>(rest % 1000);
  t.weekday = weekdayOf(days);
  return t;
}

bool readDigits(std::string_view s, size_t pos, size_t count, int& out) {
  if (pos + count > s.size()) return false;
  int v = 0;
  for (size_t i = pos; i < pos + count; ++i) {
    if (s[i] < '0' || s[i] > '9') return false;
    v = v * 10 + (s[i] - '0');
  }
  out = v;
  return true;
}

// "YYYY-MM-DD HH:MM:SS" (or "YYYY-MM-DD HH:MM", or a date alone), as SQLite writes it.
std::optional<rt::LocalDateTime> fromDateText(std::string_view s) {
  rt::LocalDateTime t;
  if (!readDigits(s, 0, 4, t.year) || s.size() < 10 || s[4] != '-' ||
      !readDigits(s, 5, 2, t.month) || s[7] != '-' || !readDigits(s, 8, 2, t.day)) {
    return std::nullopt;
  }
  if (s.size() > 10) {
    if ((s[10] != ' ' && s[10] != 'T') || !readDigits(s, 11, 2, t.hour) || s.size() < 16 ||
        s[13] != ':' || !readDigits(s, 14, 2, t.minute)) {
      return std::nullopt;
    }
    if (s.size() > 16 && (s[16] != ':' || !readDigits(s, 17, 2, t.second))) return std::nullopt;
  }
  if (t.month < 1 || t.month > 12 || t.day < 1 || t.day > 31 || t.hour > 23 || t.minute > 59 ||
      t.second > 59) {
    return std::nullopt;
  }
  t.weekday = weekdayOf(daysFromCivil(t.year, t.month, t.day));
  return t;
}

std::optional<double> parseNumber(const std::string& s) {
  double v = 0;
  const char* end = s.data() + s.size();
  auto r = std::from_chars(s.data(), end, v);
  if (r.ec != std::errc() || r.ptr != end || s.empty()) return std::nullopt;
  return v;
}

const SqlValue& nullValue() {
  static const SqlValue none;
  return none;
}

}  // namespace

int64_t SqlValue::toInt(int64_t fallback) const {
  if (auto* i = std::get_if<int64_t>(&value_)) return *i;
  if (auto* d = std::get_if<double>(&value_)) {
    return std::isfinite(*d) && std::fabs(*d) < 9.2e18 ? static_cast<int64_t>(*d) : fallback;
  }
  if (auto* s = std::get_if<std::string>(&value_)) {
    int64_t v = 0;
    auto r = std::from_chars(s->data(), s->data() + s->size(), v);
    if (r.ec == std::errc() && r.ptr == s->data() + s->size() && !s->empty()) return v;
    if (auto d = parseNumber(*s)) return SqlValue(*d).toInt(fallback);
  }
  return fallback;
}

double SqlValue::toNumber(double fallback) const {
  if (auto* i = std::get_if<int64_t>(&value_)) return static_cast<double>(*i);
  if (auto* d = std::get_if<double>(&value_)) return *d;
  if (auto* s = std::get_if<std::string>(&value_)) return parseNumber(*s).value_or(fallback);
  return fallback;
}

std::string SqlValue::toText() const {
  if (auto* s = std::get_if<std::string>(&value_)) return *s;
  if (auto* i = std::get_if<int64_t>(&value_)) return std::to_string(*i);
  if (auto* d = std::get_if<double>(&value_)) {
    char buf[32];
    std::snprintf(buf, sizeof buf, "%.15g", *d);
    return buf;
  }
  if (auto* b = std::get_if<Blob>(&value_)) return std::string(b->begin(), b->end());
  return {};
}

std::optional<rt::LocalDateTime> SqlValue::toDate() const {
  if (auto* i = std::get_if<int64_t>(&value_)) return fromJulianDay(static_cast<double>(*i));
  if (auto* d = std::get_if<double>(&value_)) return fromJulianDay(*d);
  if (auto* s = std::get_if<std::string>(&value_)) {
    if (auto t = fromDateText(*s)) return t;
    if (auto n = parseNumber(*s)) return fromJulianDay(*n);
  }
  return std::nullopt;
}

bool SqlRow::has(std::string_view column) const {
  for (const auto& c : columns) {
    if (c.first == column) return true;
  }
  return false;
}

const SqlValue& SqlRow::operator[](std::string_view column) const {
  for (const auto& c : columns) {
    if (c.first == column) return c.second;
  }
  return nullValue();
}

SqlValue* SqlRow::find(std::string_view column) {
  for (auto& c : columns) {
    if (c.first == column) return &c.second;
  }
  return nullptr;
}

std::optional<std::string> sqlDateText(const std::optional<rt::LocalDateTime>& date) {
  if (!date) return std::nullopt;
  char buf[48];
  std::snprintf(buf, sizeof buf, "%d-%02d-%02d %02d:%02d:%02d", date->year, date->month, date->day,
                date->hour, date->minute, date->second);
  return std::string(buf);
}

}  // namespace quorvia
