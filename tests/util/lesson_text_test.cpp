/*
 * Checks the texts LessonText makes for a lesson: how far off it is, its date, time span and
 * weekday, and the shortened title. Label cases are tables of fixed now and start pairs that
 * expectLabels runs one by one, so the results do not depend on when the test runs. One table
 * walks outward from the same day to more than a year ahead, the other repeats the nearest labels
 * over nights when the clocks change. The remaining texts are checked directly, one call per
 * expectation.
 */
#include <gtest/gtest.h>

#include <string>

#include "db_fixture.h"
#include "util/LessonText.h"

namespace quorvia::testing {
namespace {

struct LabelCase {
  const char* why;
  rt::LocalDateTime now;
  rt::LocalDateTime start;
  const char* label;
};

// The default hour of 10:00 matters: two dates given without a time are a whole number of days
// apart on the clock.
rt::LocalDateTime at(int y, int mo, int d, int h = 10, int mi = 0) {
  return localTime(y, mo, d, h, mi, 0);
}

void expectLabels(const std::vector<LabelCase>& cases) {
  for (const auto& c : cases) {
    // The row's reason is streamed into the failure message, since the label alone would not tell
    // which row failed.
    EXPECT_EQ(LessonText::dayLabel(c.now, c.start), c.label) << c.why;
  }
}

// Calendar dates decide first: Wednesday 23:00 is 61 hours off, yet reads as the day after
// tomorrow. From the third date on, completed days count, and from 7 days completed weeks, so 13
// days and 23:59 is still one week. Four weeks lasts until a full calendar month has passed: 15
// March to 14 April is 30 days but no month. Six months or more share one label.
TEST(LessonText, DayLabelsByCalendarDayThenWholeDaysThenMonths) {
  const auto monday = at(2026, 3, 9);  // Monday 10:00
  // Starting mid-month separates completed months from month numbers: 10 May has passed one 15th
  // and gives one month, 20 May has passed two and gives two.
  const auto march15 = at(2026, 3, 15);
  expectLabels({
      {"Monday 18:05", monday, at(2026, 3, 9, 18, 5), "今天(18:05)"},
      {"later this minute", monday, at(2026, 3, 9, 10, 0), "今天(10:00)"},
      {"Tuesday 08:00", monday, at(2026, 3, 10, 8), "明天"},
      {"Tuesday 23:59", monday, at(2026, 3, 10, 23, 59), "明天"},
      {"Wednesday 09:00", monday, at(2026, 3, 11, 9), "后天"},
      {"Wednesday 23:00", monday, at(2026, 3, 11, 23), "后天"},
      {"Thursday 09:00, 71 hours", monday, at(2026, 3, 12, 9), "两天后"},
      {"Thursday 11:00, 73 hours", monday, at(2026, 3, 12, 11), "三天后"},
      {"4 days", monday, at(2026, 3, 13), "四天后"},
      {"5 days", monday, at(2026, 3, 14), "五天后"},
      {"6 days and 23:59", monday, at(2026, 3, 16, 9, 59), "六天后"},
      {"7 days", monday, at(2026, 3, 16), "一周后"},
      {"8 days", monday, at(2026, 3, 17), "一周后"},
      {"13 days and 23:59", monday, at(2026, 3, 23, 9, 59), "一周后"},
      {"14 days", monday, at(2026, 3, 23), "两周后"},
      {"20 days and 23:59", monday, at(2026, 3, 30, 9, 59), "两周后"},
      {"21 days", monday, at(2026, 3, 30), "三周后"},
      {"27 days", monday, at(2026, 4, 5), "三周后"},
      {"27 days and 23:59", monday, at(2026, 4, 6, 9, 59), "三周后"},
      {"28 days, day of month before today's", monday, at(2026, 4, 6), "四周后"},
      {"14 April, 30 days", march15, at(2026, 4, 14), "四周后"},
      {"16 April", march15, at(2026, 4, 16), "一月后"},
      {"10 May", march15, at(2026, 5, 10), "一月后"},
      {"20 May", march15, at(2026, 5, 20), "二月后"},
      {"20 June", march15, at(2026, 6, 20), "三月后"},
      {"20 July", march15, at(2026, 7, 20), "四月后"},
      {"20 August", march15, at(2026, 8, 20), "五月后"},
      {"10 September", march15, at(2026, 9, 10), "五月后"},
      {"1 October", march15, at(2026, 10, 1), "半年后"},
      {"20 Dec to 18 Jan", at(2026, 12, 20), at(2027, 1, 18), "四周后"},
      {"20 Dec to 25 Jan", at(2026, 12, 20), at(2027, 1, 25), "一月后"},
      {"20 Dec to 20 Mar", at(2026, 12, 20), at(2027, 3, 20), "三月后"},
      {"13 months ahead, two year ends away", at(2026, 12, 20), at(2028, 1, 20), "半年后"},
      {"13 months ahead", march15, at(2027, 4, 15), "半年后"},
  });
}

// Elapsed hours mislead here. From 28 March 23:30 to 31 March 00:00 only 47.5 hours pass, one
// completed day, but the label must still be two days. In October the day after tomorrow is 48
// hours and 40 minutes away and must keep its calendar label.
TEST(LessonText, TomorrowAndTheDayAfterAreCalendarDatesAcrossAClockChange) {
  ScopedTimeZone berlin("Europe/Berlin");  // clocks go forward on 29 March, back on 25 October
  expectLabels({
      {"the night loses an hour", at(2026, 3, 28, 23, 30), at(2026, 3, 29, 23, 0), "明天"},
      {"the day after, night loses an hour", at(2026, 3, 28, 23, 30), at(2026, 3, 30, 23, 0),
       "后天"},
      {"third date, under 48 hours", at(2026, 3, 28, 23, 30), at(2026, 3, 31, 0, 0), "两天后"},
      {"the night gains an hour", at(2026, 10, 24, 0, 30), at(2026, 10, 25, 10, 0), "明天"},
      {"the day after, night gains an hour", at(2026, 10, 24, 0, 30), at(2026, 10, 26, 0, 10),
       "后天"},
  });
}

TEST(LessonText, DatesTimeSpansWeekdaysAndShortTitles) {
  EXPECT_EQ(LessonText::dateLine(at(2013, 5, 8)), "2013/05/08");
  // An explicit empty separator replaces the default slash; month and day keep two digits either
  // way.
  EXPECT_EQ(LessonText::dateLine(at(2013, 12, 31), ""), "20131231");

  struct Span {
    rt::LocalDateTime start;
    int minutes;
    const char* text;
  };
  // The end wraps at midnight and carries no date: 23:30 is minute 1410, plus 60 is 1470, less
  // 1440 leaves 00:30. Zero minutes repeats the start.
  for (const Span& s : {Span{at(2026, 3, 9, 19, 30), 45, "19:30 - 20:15"},
                        Span{at(2026, 3, 9, 23, 30), 60, "23:30 - 00:30"},
                        Span{at(2026, 3, 9, 23, 30), 45, "23:30 - 00:15"},
                        Span{at(2026, 3, 9, 8, 5), 0, "08:05 - 08:05"},
                        Span{at(2026, 12, 31, 23, 0), 90, "23:00 - 00:30"}}) {
    EXPECT_EQ(LessonText::timeSpan(s.start, s.minutes), s.text);
  }

  EXPECT_EQ(LessonText::weekdayName(at(2026, 3, 8)), "周日");
  EXPECT_EQ(LessonText::weekdayName(at(2026, 3, 9)), "周一");
  EXPECT_EQ(LessonText::weekdayName(at(2026, 3, 14)), "周六");
  EXPECT_EQ(LessonText::weekdayName(at(2000, 2, 29)), "周二");

  EXPECT_EQ(LessonText::shortClassTitle("Lesson 12 Travel plans"), "Lesson 12");
  EXPECT_EQ(LessonText::shortClassTitle("Lesson 12"), "Lesson 12");
  EXPECT_EQ(LessonText::shortClassTitle("Greetings"), "Greetings");
  EXPECT_EQ(LessonText::shortClassTitle(""), "");
}

}  // namespace
}  // namespace quorvia::testing
