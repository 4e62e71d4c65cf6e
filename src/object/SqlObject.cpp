/*
 * Converts database values leniently and looks up row columns by name. The conversions try the
 * stored type first, then parse text, and what doesn't convert gives the fallback or an unset date
 * instead of an error. Row getters chain a column lookup into these conversions, so a missing
 * column reads like NULL.
 */
#include "object/SqlObject.h"

#include <charconv>
#include <cmath>
#include <cstdio>

namespace quorvia {
namespace {

std::optional<double> parseNumber(const std::string& s) {
  double v = 0;
  const char* end = s.data() + s.size();
  auto r = std::from_chars(s.data(), end, v);
  // The whole text must be a number: "12abc" stops early at "a" and is refused, as is empty text.
  if (r.ec != std::errc() || r.ptr != end || s.empty()) return std::nullopt;
  return v;
}

const SqlValue& nullValue() {
  // Static, so the reference that operator[] returns for a missing column stays valid.
  static const SqlValue none;
  return none;
}

}  // namespace

int64_t SqlValue::toInt(int64_t fallback) const {
  if (auto* i = std::get_if<int64_t>(&value_)) return *i;
  if (auto* d = std::get_if<double>(&value_)) {
    // The bound lies just under 2^63, beyond which the cast would be undefined; NaN and infinities
    // also give the fallback.
    return std::isfinite(*d) && std::fabs(*d) < 9.2e18 ? static_cast<int64_t>(*d) : fallback;
  }
  if (auto* s = std::get_if<std::string>(&value_)) {
    // Whole numbers are parsed directly, since a double loses digits above 2^53; "2.7" fails here
    // and becomes 2 through the real branch.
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
  using rt::LocalDateTime;
  if (auto* i = std::get_if<int64_t>(&value_)) {
    return LocalDateTime::fromJulianDay(static_cast<double>(*i));
  }
  if (auto* d = std::get_if<double>(&value_)) return LocalDateTime::fromJulianDay(*d);
  if (auto* s = std::get_if<std::string>(&value_)) {
    // Date text goes first; only text that isn't a date is tried as a Julian day number.
    if (auto t = LocalDateTime::fromDatabaseText(*s)) return t;
    if (auto n = parseNumber(*s)) return LocalDateTime::fromJulianDay(*n);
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
  // With duplicate column names the first one wins.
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
  return rt::LocalDateTime::toDatabaseText(date);
}

}  // namespace quorvia
