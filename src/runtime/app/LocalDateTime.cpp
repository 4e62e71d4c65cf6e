/*
 * Moves one date and time between plain fields, day counts, epoch milliseconds, Julian days and
 * texts. The text readers consume a string_view from the front with small helpers and finish in
 * make, so a well-formed text naming an impossible date still gives nullopt. Date arithmetic turns
 * the fields into a count of days since 1970-01-01 with the std::chrono calendar types and back.
 * Epoch conversions go through localtime_r and mktime instead, which apply the process time zone.
 */
#include "runtime/app/LocalDateTime.h"

#include <array>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <ctime>
#include <vector>

namespace rt {
namespace {

constexpr std::array<const char*, 12> kMonths = {"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                                 "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};
// Sunday comes first because toSignInText indexes this table with weekday(), where Sunday is 0.
constexpr std::array<const char*, 7> kWeekdays = {"Sun", "Mon", "Tue", "Wed", "Thu", "Fri", "Sat"};

constexpr int64_t kMsPerDay = 86400000;
// Julian day 2440587.5 is 1970-01-01 00:00.
constexpr double kJulianDayOfEpoch = 2440587.5;

namespace cal = std::chrono;

// A month outside 1..12 is not caught here, so daysInMonth tests its argument before calling.
cal::year_month monthOf(int year, int month) {
  return cal::year{year} / cal::month{static_cast<unsigned>(month)};
}

// The calendar date of the fields. For a month 1..12 any day 1..31 gives a
// day count (a day the month lacks counts on into the next month).
cal::year_month_day dateOf(int year, int month, int day) {
  return monthOf(year, month) / cal::day{static_cast<unsigned>(day)};
}

// Days since 1970-01-01 of a date, and the date of such a day number.
int64_t dayCount(const cal::year_month_day& date) {
  // Dates before the epoch count negative: 1970-01-02 gives 1 and 1969-12-31 gives -1.
  return cal::sys_days{date}.time_since_epoch().count();
}

cal::year_month_day dateOfDayCount(int64_t days) {
  return cal::year_month_day{cal::sys_days{cal::days{days}}};
}

// Replaces the date and leaves the time of day alone, which is how addDays and addMonths keep the
// clock time. The inner casts are needed because chrono months and days convert only to unsigned.
void setDate(LocalDateTime& t, const cal::year_month_day& date) {
  t.year = static_cast<int>(date.year());
  t.month = static_cast<int>(static_cast<unsigned>(date.month()));
  t.day = static_cast<int>(static_cast<unsigned>(date.day()));
}

// A fixed set of characters keeps parsing independent of the process locale, which std::isspace
// would consult.
bool isSpace(char c) {
  return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f' || c == '\v';
}

std::string_view trim(std::string_view s) {
  while (!s.empty() && isSpace(s.front())) s.remove_prefix(1);
  while (!s.empty() && isSpace(s.back())) s.remove_suffix(1);
  return s;
}

// Between `least` and `most` digits from the front of `s`.
bool readDigits(std::string_view& s, size_t least, size_t most, int& out) {
  int value = 0;
  size_t n = 0;
  // Stopping at `most` leaves surplus digits in `s` for the next step to refuse: "20130-01-01"
  // reads 2013, then finds "0" where "-" must stand.
  while (n < most && n < s.size() && s[n] >= '0' && s[n] <= '9') {
    value = value * 10 + (s[n] - '0');
    ++n;
  }
  // On failure neither `s` nor `out` has changed.
  if (n < least) return false;
  s.remove_prefix(n);
  out = value;
  return true;
}

// Consumes the character only when it matches, so callers can also use it to probe for an optional
// part.
bool expect(std::string_view& s, char c) {
  if (s.empty() || s.front() != c) return false;
  s.remove_prefix(1);
  return true;
}

// Date, separator and time in the widths given; the seconds are always optional.
std::optional<LocalDateTime> readNumericForm(std::string_view s, size_t yearLeast,
                                             size_t fieldLeast, bool timeRequired, bool fraction) {
  LocalDateTime t;
  if (!readDigits(s, yearLeast, 4, t.year) || !expect(s, '-') ||
      !readDigits(s, fieldLeast, 2, t.month) || !expect(s, '-') ||
      !readDigits(s, fieldLeast, 2, t.day)) {
    return std::nullopt;
  }
  if (s.empty() && !timeRequired) return LocalDateTime::make(t.year, t.month, t.day);
  if (!expect(s, ' ') && !expect(s, 'T')) return std::nullopt;
  if (!readDigits(s, fieldLeast, 2, t.hour) || !expect(s, ':') ||
      !readDigits(s, fieldLeast, 2, t.minute)) {
    return std::nullopt;
  }
  // Without a colon the seconds stay 0; a colon with no digits after it, as in "07:04:", is
  // refused.
  if (expect(s, ':') && !readDigits(s, fieldLeast, 2, t.second)) return std::nullopt;
  if (fraction && expect(s, '.')) {
    // SQLite's "HH:MM:SS.SSS": milliseconds from the first three digits.
    size_t n = 0;
    // Digits after the third are consumed but dropped, not rounded: ".9996" gives 999.
    for (; n < s.size() && s[n] >= '0' && s[n] <= '9'; ++n) {
      if (n < 3) t.millisecond = t.millisecond * 10 + (s[n] - '0');
    }
    if (n == 0) return std::nullopt;
    // Scales a short fraction up to milliseconds: ".5" is read as 5 and becomes 500, ".05" becomes
    // 50.
    for (size_t k = n; k < 3; ++k) t.millisecond *= 10;
    s.remove_prefix(n);
  }
  if (!s.empty()) return std::nullopt;
  return LocalDateTime::make(t.year, t.month, t.day, t.hour, t.minute, t.second, t.millisecond);
}

}  // namespace

// --- validity -----------------------------------------------------------------

bool LocalDateTime::isLeapYear(int y) { return cal::year{y}.is_leap(); }

int LocalDateTime::daysInMonth(int y, int m) {
  // For such a month chrono leaves the last day unspecified. The 0 returned here makes every day
  // of it invalid.
  if (m < 1 || m > 12) return 0;
  return static_cast<int>(static_cast<unsigned>((monthOf(y, m) / cal::last).day()));
}

bool LocalDateTime::isValid() const {
  return year >= 0 && year <= 9999 && month >= 1 && month <= 12 && day >= 1 &&
         day <= daysInMonth(year, month) && hour >= 0 && hour <= 23 && minute >= 0 &&
         minute <= 59 && second >= 0 && second <= 59 && millisecond >= 0 && millisecond <= 999;
}

std::optional<LocalDateTime> LocalDateTime::make(int y, int mo, int d, int h, int mi, int s,
                                                 int ms) {
  // The values are matched to the members by position, so this list must follow the declaration
  // order in the struct.
  LocalDateTime t{y, mo, d, h, mi, s, ms};
  if (!t.isValid()) return std::nullopt;
  return t;
}

// --- the calendar -------------------------------------------------------------

int64_t LocalDateTime::dayNumber() const { return dayCount(dateOf(year, month, day)); }

LocalDateTime LocalDateTime::fromDayNumber(int64_t days) {
  LocalDateTime t;
  setDate(t, dateOfDayCount(days));
  return t;
}

int LocalDateTime::weekday() const {
  return static_cast<int>(cal::weekday{cal::sys_days{dateOf(year, month, day)}}.c_encoding());
}

bool LocalDateTime::sameDay(const LocalDateTime& o) const {
  return year == o.year && month == o.month && day == o.day;
}

LocalDateTime LocalDateTime::startOfDay() const { return LocalDateTime{year, month, day}; }

LocalDateTime LocalDateTime::addDays(int days) const {
  LocalDateTime t = *this;
  // Adding on the day count carries over month and year ends: 2013-12-31 plus 1 day is 2014-01-01.
  setDate(t, cal::year_month_day{cal::sys_days{dateOf(year, month, day)} + cal::days{days}});
  return t;
}

LocalDateTime LocalDateTime::addMonths(int months) const {
  // Chrono moves only year and month here and keeps the day even if it does not exist. 2013-11-30
  // plus 3 months gives 2014-02-30, whose ok() is false, and the date then becomes 2014-02-28.
  const cal::year_month_day moved = dateOf(year, month, day) + cal::months{months};
  LocalDateTime t = *this;
  // A day the month lacks becomes its last day.
  setDate(t, moved.ok() ? moved : cal::year_month_day{moved.year() / moved.month() / cal::last});
  return t;
}

int64_t LocalDateTime::daysBetween(const LocalDateTime& from, const LocalDateTime& to) {
  return to.dayNumber() - from.dayNumber();
}

int LocalDateTime::monthsBetween(const LocalDateTime& from, const LocalDateTime& to) {
  // The year counts too: December 2013 to January 2014 is 1, and the reverse is -1.
  return static_cast<int>((monthOf(to.year, to.month) - monthOf(from.year, from.month)).count());
}

// --- instants -------------------------------------------------------------------

LocalDateTime LocalDateTime::fromEpochMs(int64_t epochMs) {
  // Rounds down, not toward zero, so the milliseconds below are never negative. For -1 ms the
  // second is -1 and the remainder is -1 + 1000 = 999.
  const int64_t secs = cal::floor<cal::seconds>(cal::milliseconds{epochMs}).count();
  const time_t tt = static_cast<time_t>(secs);
  std::tm tm{};
  localtime_r(&tt, &tm);
  LocalDateTime t;
  t.year = tm.tm_year + 1900;
  t.month = tm.tm_mon + 1;
  t.day = tm.tm_mday;
  t.hour = tm.tm_hour;
  t.minute = tm.tm_min;
  t.second = tm.tm_sec;
  t.millisecond = static_cast<int>(epochMs - secs * 1000);
  return t;
}

int64_t LocalDateTime::toEpochMs() const {
  std::tm tm{};
  tm.tm_year = year - 1900;
  tm.tm_mon = month - 1;
  tm.tm_mday = day;
  tm.tm_hour = hour;
  tm.tm_min = minute;
  tm.tm_sec = second;
  // Lets mktime work out whether daylight saving applies. A fixed 0 would shift summer times in
  // zones that have it.
  tm.tm_isdst = -1;
  const time_t tt = mktime(&tm);
  return static_cast<int64_t>(tt) * 1000 + millisecond;
}

// --- texts ------------------------------------------------------------------------

std::string LocalDateTime::toDatabaseText() const {
  // A valid value needs 19 characters and the terminator. Milliseconds are not written, so a round
  // trip through this text loses them.
  char buf[48];
  std::snprintf(buf, sizeof buf, "%04d-%02d-%02d %02d:%02d:%02d", year, month, day, hour, minute,
                second);
  return buf;
}

std::optional<std::string> LocalDateTime::toDatabaseText(const std::optional<LocalDateTime>& v) {
  if (!v) return std::nullopt;
  return v->toDatabaseText();
}

std::optional<LocalDateTime> LocalDateTime::fromDatabaseText(std::string_view text) {
  return readNumericForm(text, 4, 2, false, true);
}

std::optional<LocalDateTime> LocalDateTime::fromFeedText(std::string_view text) {
  // One digit is enough for the year, and no century is added: "13-3-5 7:04" is in the year 13. A
  // fraction is refused as leftover text.
  return readNumericForm(trim(text), 1, 1, true, false);
}

std::string LocalDateTime::toSignInText() const {
  // Hours 0 and 12 both show as 12, and 15 shows as 3.
  const int hour12 = hour % 12 == 0 ? 12 : hour % 12;
  const int m = month >= 1 && month <= 12 ? month - 1 : 0;
  char buf[96];
  std::snprintf(buf, sizeof buf, "%s %s %d %04d %d:%02d:%02d %s", kWeekdays[weekday()], kMonths[m],
                day, year, hour12, minute, second, hour < 12 ? "AM" : "PM");
  return buf;
}

std::optional<LocalDateTime> LocalDateTime::fromSignInText(std::string_view text) {
  std::vector<std::string_view> words;
  // Trimming before each word makes a run of white space count as one separator. The words are
  // views into the caller's text, not copies.
  for (text = trim(text); !text.empty(); text = trim(text)) {
    size_t n = 0;
    while (n < text.size() && !isSpace(text[n])) ++n;
    words.push_back(text.substr(0, n));
    text.remove_prefix(n);
  }
  // weekday month day year clock AM|PM
  if (words.size() != 6) return std::nullopt;
  // Stays 0 when no name matches; the comparison is exact, including upper and lower case.
  int month = 0;
  for (size_t i = 0; i < kMonths.size(); ++i) {
    if (words[1] == kMonths[i]) month = static_cast<int>(i) + 1;
  }
  int day = 0, year = 0, hour = 0, minute = 0, second = 0;
  // The digits must fill the whole word, so "5th" is refused as a day.
  auto whole = [](std::string_view s, size_t most, int& out) {
    return readDigits(s, 1, most, out) && s.empty();
  };
  std::string_view clock = words[4];
  if (month == 0 || !whole(words[2], 2, day) || !whole(words[3], 4, year) ||
      !readDigits(clock, 1, 2, hour) || !expect(clock, ':') || !readDigits(clock, 1, 2, minute) ||
      (expect(clock, ':') && !readDigits(clock, 1, 2, second)) || !clock.empty() || hour < 1 ||
      hour > 12) {
    return std::nullopt;
  }
  if (words[5] == "AM") {
    // 12 AM is hour 0 and 12 PM stays 12; other PM hours gain 12, so 7 PM is 19.
    if (hour == 12) hour = 0;
  } else if (words[5] == "PM") {
    if (hour != 12) hour += 12;
  } else {
    return std::nullopt;
  }
  return make(year, month, day, hour, minute, second);
}

std::optional<LocalDateTime> LocalDateTime::fromAnyText(std::string_view text) {
  text = trim(text);
  // The order does not affect the result: the database form holds at most one space, while the
  // sign-in form needs six words.
  if (auto t = fromDatabaseText(text)) return t;
  return fromSignInText(text);
}

double LocalDateTime::toJulianDay() const {
  // Adds up in 64-bit whole milliseconds before going to floating point. 1970-01-01 12:00 is
  // 43200000 ms, half a day, and gives 2440588.0.
  const int64_t ms =
      dayNumber() * kMsPerDay + hour * 3600000LL + minute * 60000LL + second * 1000LL + millisecond;
  return kJulianDayOfEpoch + static_cast<double>(ms) / static_cast<double>(kMsPerDay);
}

std::optional<LocalDateTime> LocalDateTime::fromJulianDay(double jd) {
  // 0000-01-01 00:00 to the end of 9999-12-31.
  if (!std::isfinite(jd) || jd < 1721059.5 || jd >= 5373484.5) return std::nullopt;
  // A double of this size resolves only about 0.04 ms, so rounding to the nearest millisecond
  // recovers the value where truncation could lose one.
  const int64_t ms = std::llround((jd - kJulianDayOfEpoch) * static_cast<double>(kMsPerDay));
  // Rounding down keeps `rest` within one day for dates before 1970: -1 ms is day -1 with 86399999
  // ms left, or 23:59:59.999.
  const int64_t days = cal::floor<cal::days>(cal::milliseconds{ms}).count();
  int64_t rest = ms - days * kMsPerDay;
  LocalDateTime t = fromDayNumber(days);
  t.hour = static_cast<int>(rest / 3600000);
  rest %= 3600000;
  t.minute = static_cast<int>(rest / 60000);
  rest %= 60000;
  t.second = static_cast<int>(rest / 1000);
  t.millisecond = static_cast<int>(rest % 1000);
  if (!t.isValid()) return std::nullopt;  // rounded past the last millisecond of 9999
  return t;
}

}  // namespace rt
