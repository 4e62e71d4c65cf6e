// The local date-time type: every text form, Julian day numbers, the calendar
// arithmetic and the refusal of dates that do not exist, as one table of cases
// run in a pinned time zone and in a second one with daylight saving time.
#include <gtest/gtest.h>

#include <clocale>
#include <optional>
#include <string>
#include <vector>

#include "runtime/app/LocalDateTime.h"
#include "support/ScopedTimeZone.h"

namespace {

using rt::LocalDateTime;

// Values are compared as text so that a failure prints readable fields. Milliseconds are not
// padded, so 7 ms shows as ".7" and 250 ms as ".250"; that is fine for comparing but is no decimal
// fraction.
std::string show(const std::optional<LocalDateTime>& t) {
  if (!t) return "none";
  return t->toDatabaseText() + "." + std::to_string(t->millisecond);
}

// Fills the fields without checking them, unlike make, so the caller must pass a date that exists.
LocalDateTime at(int y, int mo, int d, int h = 0, int mi = 0, int s = 0, int ms = 0) {
  return LocalDateTime{y, mo, d, h, mi, s, ms};
}

// Every case is checked in both zones: the fields never depend on the zone.
void checkTheTable() {
  const std::optional<LocalDateTime> none;
  // Month, day, hour, minute and second all have one digit, which brings out the differences in
  // padding between the text forms.
  const LocalDateTime morning = at(2013, 3, 5, 7, 4, 9);

  // Selects the parser for a row. Database wants fixed widths and no blanks around; Feed allows
  // both unpadded numbers and outer blanks but needs a time; SignIn reads the English form with AM
  // or PM; Any takes the padded or the English form with outer blanks.
  enum Reader { Database, Feed, SignIn, Any };
  struct Read {
    Reader reader;
    std::string text;
    // Empty where the reader must refuse the text.
    std::optional<LocalDateTime> want;
  };
  // On the 12-hour clock 12:30 AM is 00:30 and 12:05 PM is 12:05, while hours 0 and 13 are
  // refused. A fraction counts by its place, so .25 means 250 ms.
  const std::vector<Read> reads = {
      {Database, "2013-03-05 07:04:09", morning},
      {Database, "2013-03-05T07:04:09", morning},
      {Database, "2013-03-05 07:04", at(2013, 3, 5, 7, 4)},
      {Database, "2013-03-05", at(2013, 3, 5)},
      {Database, "2013-03-05 07:04:09.25", at(2013, 3, 5, 7, 4, 9, 250)},
      {Database, "0000-01-01 00:00:00", at(0, 1, 1)},
      {Database, "2024-02-29 23:59:59", at(2024, 2, 29, 23, 59, 59)},
      {Database, "2013-3-5 07:04:09", none},  // fixed widths
      {Database, " 2013-03-05 07:04:09", none},
      {Database, "2013-03-05 07:04:09x", none},
      {Feed, " 2013-03-05 07:04:09 \n", morning},
      {Feed, "2013-3-5 7:04:09", morning},
      {Feed, "2013-03-05T07:04", at(2013, 3, 5, 7, 4)},
      {Feed, "2013-03-05", none},  // the feed always has a time
      {Feed, "Tue Mar 5 2013 7:04:09 AM", none},
      {SignIn, "Tue Mar 5 2013 7:04:09 AM", morning},
      {SignIn, " Tue  Mar 05 2013 07:04:09 AM ", morning},
      {SignIn, "Sun Mar 5 2013 7:04:09 AM", morning},  // the weekday word is not checked
      {SignIn, "Tue Dec 23 2025 12:30:00 AM", at(2025, 12, 23, 0, 30)},
      {SignIn, "Tue Dec 23 2025 12:05:00 PM", at(2025, 12, 23, 12, 5)},
      {SignIn, "Tue Mar 5 2013 13:04:09 PM", none},
      {SignIn, "Tue Mar 5 2013 0:04:09 AM", none},
      {SignIn, "Tue Foo 5 2013 7:04:09 AM", none},
      {SignIn, "Tue Mar 5 2013 7:04:09", none},
      {SignIn, "2013-03-05 07:04:09", none},
      {Any, " 2013-03-05T07:04:09\t", morning},
      {Any, " Tue Mar 5 2013 7:04:09 AM ", morning},
      {Any, "2013-3-5 7:04:09", none},
  };
  // Dates and times that do not exist, refused by every reader alike.
  const std::vector<std::string> impossible = {"2013-02-31 10:00:00",
                                               "2026-02-29 10:00:00",
                                               "1900-02-29 10:00:00",
                                               "2013-13-01 10:00:00",
                                               "2013-00-10 10:00:00",
                                               "2013-04-31 10:00:00",
                                               "2013-03-05 25:00:00",
                                               "2013-03-05 10:61:00",
                                               "2013-03-05 24:00:00",
                                               "2013-03-05 10:00:60",
                                               "2013-03-00 10:00:00",
                                               "",
                                               "yesterday"};
  for (const auto& r : reads) {
    SCOPED_TRACE(r.text);
    std::optional<LocalDateTime> got;
    switch (r.reader) {
      case Database:
        got = LocalDateTime::fromDatabaseText(r.text);
        break;
      case Feed:
        got = LocalDateTime::fromFeedText(r.text);
        break;
      case SignIn:
        got = LocalDateTime::fromSignInText(r.text);
        break;
      case Any:
        got = LocalDateTime::fromAnyText(r.text);
        break;
    }
    EXPECT_EQ(show(got), show(r.want));
  }
  for (const auto& text : impossible) {
    SCOPED_TRACE(text);
    EXPECT_FALSE(LocalDateTime::fromDatabaseText(text));
    EXPECT_FALSE(LocalDateTime::fromFeedText(text));
    EXPECT_FALSE(LocalDateTime::fromAnyText(text));
  }
  // The sign-in reader gets its own text: it would refuse the ones above for their shape alone,
  // which would prove nothing about the date.
  EXPECT_FALSE(LocalDateTime::fromSignInText("Thu Feb 31 2013 10:00:00 AM"));
  EXPECT_FALSE(LocalDateTime::make(2013, 2, 31));
  // The time is checked as well as the date, here with hour 25 and minute 61 on a valid day.
  EXPECT_FALSE(LocalDateTime::make(2013, 3, 5, 25, 61));
  EXPECT_TRUE(LocalDateTime::make(2024, 2, 29));

  // Writing: the database's text and the sign-in's fixed-English form.
  struct Write {
    LocalDateTime value;
    std::string database;
    std::string signIn;
  };
  // The database form pads every field, the sign-in form just minutes, seconds and the year: 987
  // becomes 0987 in both. Hour 23 is written as 11 PM and hour 0 as 12 AM.
  const std::vector<Write> writes = {
      {morning, "2013-03-05 07:04:09", "Tue Mar 5 2013 7:04:09 AM"},
      {at(2025, 12, 23, 0, 30), "2025-12-23 00:30:00", "Tue Dec 23 2025 12:30:00 AM"},
      {at(2025, 12, 23, 12, 5), "2025-12-23 12:05:00", "Tue Dec 23 2025 12:05:00 PM"},
      {at(2026, 7, 4, 23, 59, 59), "2026-07-04 23:59:59", "Sat Jul 4 2026 11:59:59 PM"},
      {at(987, 1, 1, 9), "0987-01-01 09:00:00", "Mon Jan 1 0987 9:00:00 AM"},
  };
  for (const auto& w : writes) {
    SCOPED_TRACE(w.database);
    EXPECT_EQ(w.value.toDatabaseText(), w.database);
    EXPECT_EQ(w.value.toSignInText(), w.signIn);
    // Reading the written text back must give the same value. The rows keep milliseconds at zero
    // because neither text carries them.
    EXPECT_EQ(show(LocalDateTime::fromDatabaseText(w.database)), show(w.value));
    EXPECT_EQ(show(LocalDateTime::fromSignInText(w.signIn)), show(w.value));
  }
  EXPECT_EQ(LocalDateTime::toDatabaseText(none), std::nullopt);

  // Julian day numbers encode the wall-clock fields, with no zone involved.
  struct Julian {
    LocalDateTime value;
    double julianDay;
  };
  // A Julian day begins at noon, so midnight ends in .5. For the morning row, 07:04:09 is 25449
  // seconds, and 25449 / 86400 = 0.294548611 is added to 2456356.5.
  const std::vector<Julian> julians = {
      {at(1970, 1, 1, 12), 2440588.0},
      {morning, 2456356.794548611},
      {at(2000, 1, 1), 2451544.5},
      {at(0, 1, 1), 1721059.5},
  };
  for (const auto& j : julians) {
    SCOPED_TRACE(j.value.toDatabaseText());
    EXPECT_NEAR(j.value.toJulianDay(), j.julianDay, 1e-8);
    // The decimals in the table are cut off, about 10 microseconds short for the morning row, and
    // reading back must still land on the exact millisecond.
    EXPECT_EQ(show(LocalDateTime::fromJulianDay(j.julianDay)), show(j.value));
  }
  // The accepted range starts at 1721059.5, midnight of 0000-01-01, and stops before 5373484.5,
  // where year 10000 begins.
  for (double outside : {0.0, 1721059.4, 5373484.5, -1.0}) {
    EXPECT_FALSE(LocalDateTime::fromJulianDay(outside)) << outside;
  }

  // Calendar arithmetic on calendar days and months.
  struct Step {
    LocalDateTime from;
    int days;
    int months;
    LocalDateTime want;
  };
  // Adding months keeps the day where it exists and otherwise takes the last day of the target
  // month: January 31 plus one month is February 28, or 29 in 2024. Adding days keeps the time of
  // day, even 02:30 on a date when a zone skips that hour.
  const std::vector<Step> steps = {
      {at(2025, 12, 31, 23, 30), 1, 0, at(2026, 1, 1, 23, 30)},
      {at(2024, 2, 28, 8), 1, 0, at(2024, 2, 29, 8)},
      {at(2026, 2, 28, 8), 1, 0, at(2026, 3, 1, 8)},
      {at(2026, 3, 1), -1, 0, at(2026, 2, 28)},
      {at(2026, 3, 7, 2, 30), 1, 0, at(2026, 3, 8, 2, 30)},    // a spring change in New York
      {at(2026, 3, 28, 2, 30), 1, 0, at(2026, 3, 29, 2, 30)},  // and in Berlin
      {at(2026, 1, 31, 10), 0, 1, at(2026, 2, 28, 10)},
      {at(2024, 1, 31), 0, 1, at(2024, 2, 29)},
      {at(2026, 11, 15), 0, 3, at(2027, 2, 15)},
      {at(2026, 1, 15), 0, -2, at(2025, 11, 15)},
      {at(2026, 1, 1, 9), -1, 0, at(2025, 12, 31, 9)},
      {at(1900, 2, 28), 1, 0, at(1900, 3, 1)},   // a century is no leap year
      {at(2000, 2, 28), 1, 0, at(2000, 2, 29)},  // unless it divides by 400
      {at(2024, 2, 29), 0, 12, at(2025, 2, 28)},
      {at(2026, 3, 31), 0, -1, at(2026, 2, 28)},
      {at(2025, 12, 31), 0, 2, at(2026, 2, 28)},
  };
  for (const auto& s : steps) {
    SCOPED_TRACE(s.from.toDatabaseText());
    // A row uses one of the two amounts, so the call with the other also shows that adding zero
    // changes nothing.
    LocalDateTime got = s.from.addDays(s.days).addMonths(s.months);
    EXPECT_EQ(show(got), show(s.want));
  }
  EXPECT_EQ(show(at(2025, 12, 30, 18).nextDay()), show(at(2025, 12, 31, 18)));
  EXPECT_EQ(show(at(2025, 12, 30, 18).dayAfterNext()), show(at(2026, 1, 1, 18)));
  EXPECT_EQ(show(at(2025, 12, 30, 18, 5, 1, 7).startOfDay()), show(at(2025, 12, 30)));
  // Counts midnights passed, not elapsed time: two minutes across New Year make one day.
  EXPECT_EQ(LocalDateTime::daysBetween(at(2025, 12, 31, 23, 59), at(2026, 1, 1, 0, 1)), 1);
  EXPECT_EQ(LocalDateTime::daysBetween(at(2024, 1, 1), at(2025, 1, 1)), 366);
  // The day of the month plays no part, so January 31 to February 1 is one month.
  EXPECT_EQ(LocalDateTime::monthsBetween(at(2026, 1, 31), at(2026, 2, 1)), 1);
  EXPECT_EQ(LocalDateTime::monthsBetween(at(2025, 11, 1), at(2026, 2, 28)), 3);
  // Backwards the result is negative: one year back is -12, and from February to December is +10,
  // giving -2.
  EXPECT_EQ(LocalDateTime::monthsBetween(at(2026, 2, 1), at(2025, 12, 31)), -2);
  EXPECT_EQ(LocalDateTime::daysBetween(at(2026, 3, 1), at(2025, 12, 31)), -60);
  EXPECT_TRUE(at(2026, 3, 8, 23).sameDay(at(2026, 3, 8, 0, 1)));
  EXPECT_LT(at(2026, 3, 8, 23, 59, 59, 999), at(2026, 3, 9));

  struct Weekday {
    LocalDateTime value;
    int weekday;  // 0 = Sunday
  };
  // The last row lies before 1970, where a day count from that date is negative and a C++
  // remainder would be negative too.
  for (const auto& w : std::vector<Weekday>{{at(1970, 1, 1), 4},
                                            {morning, 2},
                                            {at(2000, 2, 29), 2},
                                            {at(2026, 12, 27), 0},
                                            {at(1969, 12, 31), 3}}) {
    EXPECT_EQ(w.value.weekday(), w.weekday) << w.value.toDatabaseText();
  }
  // 23 days lead to March 31 and 7 more to April 7. A day number holds no time, so the result is
  // midnight.
  EXPECT_EQ(LocalDateTime::fromDayNumber(at(2026, 3, 8).dayNumber() + 30).toDatabaseText(),
            "2026-04-07 00:00:00");

  // Instants: the local fields of an epoch time and back, also on the days of
  // a daylight-saving change in either zone.
  for (const auto& t : {morning, at(2026, 3, 8, 12), at(2026, 3, 29, 12), at(2026, 11, 1, 1, 30),
                        at(2026, 12, 23, 18, 30, 5, 250)}) {
    SCOPED_TRACE(t.toDatabaseText());
    EXPECT_EQ(show(LocalDateTime::fromEpochMs(t.toEpochMs())), show(t));
  }
}

TEST(LocalDateTime, TableOfCasesInAPinnedZone) {
  // The zone must be set before the table runs, since the table's last part converts through epoch
  // time.
  quorvia::testsupport::ScopedTimeZone zone("Asia/Shanghai");
  checkTheTable();
  // Shanghai is UTC+8 all year: the epoch starts at 08:00 local time.
  EXPECT_EQ(LocalDateTime::fromEpochMs(0).toDatabaseText(), "1970-01-01 08:00:00");
  EXPECT_EQ(at(1970, 1, 1, 8).toEpochMs(), 0);
}

TEST(LocalDateTime, TableOfCasesInAZoneWithDaylightSaving) {
  quorvia::testsupport::ScopedTimeZone zone("America/New_York");
  checkTheTable();
  // A calendar day later is not 24 hours later across the spring change.
  const LocalDateTime before = at(2026, 3, 7, 12);
  // Noon is 17:00 UTC before the change and 16:00 UTC after it, which leaves 23 hours between
  // them.
  EXPECT_EQ(before.nextDay().toEpochMs() - before.toEpochMs(), 23 * 3600 * 1000);
  // One millisecond before the epoch belongs to the second before 19:00:00. Dividing -1 by 1000
  // towards zero would wrongly give 19:00:00.
  EXPECT_EQ(LocalDateTime::fromEpochMs(-1).toDatabaseText(), "1969-12-31 18:59:59");
}

TEST(LocalDateTime, SignInTextIsEnglishWhateverTheLocale) {
  const char* previous = std::setlocale(LC_ALL, nullptr);
  // Copied at once, because a later setlocale call may overwrite the string behind the returned
  // pointer.
  const std::string keep = previous ? previous : "C";
  // Any installed locale other than C will do; without one the C locale is checked.
  for (const char* name : {"zh_CN.UTF-8", "de_DE.UTF-8", "C.UTF-8"}) {
    // A null result means that the locale is not installed and nothing was changed, so the next
    // name is tried.
    if (std::setlocale(LC_ALL, name)) break;
  }
  EXPECT_EQ(at(2013, 3, 5, 19, 4, 9).toSignInText(), "Tue Mar 5 2013 7:04:09 PM");
  std::setlocale(LC_ALL, keep.c_str());
}

}  // namespace
