#pragma once

#include <compare>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace rt {

// A local calendar date and wall-clock time, as the device's time zone shows
// it: the one date-time type of the program, for every layer.
//
// The fields are plain wall-clock fields. Everything below except the two
// epoch conversions works on the fields alone, without any time zone, so a
// calendar day is always a calendar day (also across a daylight-saving change).
//
// Valid values: years 0000 to 9999, months 1 to 12, days that exist in their
// month (no 31 February, 29 February in leap years only), hours 0 to 23,
// minutes and seconds 0 to 59, milliseconds 0 to 999. Every reader refuses
// anything else (nullopt); the arithmetic expects a valid value.
//
// Texts:
//   database and feed  "2013-03-05 07:04:09"           toDatabaseText, fromDatabaseText,
//   fromFeedText sign-in            "Tue Mar 5 2013 7:04:09 AM"     toSignInText, fromSignInText
//   Julian day number  2456356.794548611               toJulianDay, fromJulianDay
struct LocalDateTime {
  int year = 1970, month = 1, day = 1;  // month 1..12, day 1..31
  int hour = 0, minute = 0, second = 0, millisecond = 0;

  // The value with these fields, or nullopt when they are not valid.
  static std::optional<LocalDateTime> make(int year, int month, int day, int hour = 0,
                                           int minute = 0, int second = 0, int millisecond = 0);
  bool isValid() const;
  static bool isLeapYear(int year);
  // 28 to 31; 0 for a month outside 1..12.
  static int daysInMonth(int year, int month);

  // Earlier and later compare as the wall clock reads (year first, then month, ...).
  auto operator<=>(const LocalDateTime&) const = default;

  // --- the calendar -----------------------------------------------------------
  // Day of the week, 0 = Sunday.
  int weekday() const;
  bool sameDay(const LocalDateTime& other) const;
  // Midnight at the start of the same day.
  LocalDateTime startOfDay() const;
  // The same wall-clock time `days` calendar days later (earlier when negative).
  LocalDateTime addDays(int days) const;
  LocalDateTime nextDay() const { return addDays(1); }
  LocalDateTime dayAfterNext() const { return addDays(2); }
  // The same day `months` calendar months later; a day the month lacks becomes
  // its last day (31 January + 1 month = 28 or 29 February).
  LocalDateTime addMonths(int months) const;
  // Calendar days from `from`'s day to `to`'s day (times of day do not count):
  // today to tomorrow is 1 however late today it is.
  static int64_t daysBetween(const LocalDateTime& from, const LocalDateTime& to);
  // Calendar months from `from`'s month to `to`'s month (days do not count):
  // 31 January to 1 February is 1.
  static int monthsBetween(const LocalDateTime& from, const LocalDateTime& to);
  // Days since 1970-01-01 of the calendar date, and the date (at midnight) of a day number.
  int64_t dayNumber() const;
  static LocalDateTime fromDayNumber(int64_t days);

  // --- instants (the only place the process time zone comes in) ---------------
  // The local fields of a wall-clock instant, milliseconds since 1970-01-01 UTC.
  static LocalDateTime fromEpochMs(int64_t epochMs);
  // The instant these local fields name. A time skipped by a daylight-saving
  // change is taken as the time zone library moves it (forward).
  int64_t toEpochMs() const;

  // --- texts ------------------------------------------------------------------
  // "YYYY-MM-DD HH:MM:SS", every field but the year two digits: the text the
  // database's date functions read and the form of the feed's times.
  std::string toDatabaseText() const;
  // None gives none (a NULL column).
  static std::optional<std::string> toDatabaseText(const std::optional<LocalDateTime>& value);
  // The database's forms, fixed widths: "YYYY-MM-DD", "YYYY-MM-DD HH:MM",
  // "YYYY-MM-DD HH:MM:SS" or "YYYY-MM-DD HH:MM:SS.SSS", with " " or "T"
  // between date and time.
  static std::optional<LocalDateTime> fromDatabaseText(std::string_view text);
  // A time of the feed, read leniently: white space around it, the year in up
  // to four digits and the other fields in one or two, " " or "T" between date
  // and time, the seconds optional; the time itself is required.
  static std::optional<LocalDateTime> fromFeedText(std::string_view text);

  // The sign-in request's form, fixed English whatever the process locale:
  // abbreviated weekday, abbreviated month, day, four-digit year, the 12-hour
  // time with seconds, AM or PM, single spaces: "Tue Mar 5 2013 7:04:09 AM".
  std::string toSignInText() const;
  // Reads that form; the weekday word is not checked, hours and days may carry
  // a leading zero, words may be separated by any white space.
  static std::optional<LocalDateTime> fromSignInText(std::string_view text);

  // Either of the forms above that the system writes, the database's or the
  // sign-in's, with white space around it ignored (what the service accepts).
  static std::optional<LocalDateTime> fromAnyText(std::string_view text);

  // The Julian day number that encodes these wall-clock fields (as SQLite's
  // strftime('%J', text) makes it), and back; numbers outside the years
  // 0000-9999 give none.
  double toJulianDay() const;
  static std::optional<LocalDateTime> fromJulianDay(double julianDay);
};

}  // namespace rt
