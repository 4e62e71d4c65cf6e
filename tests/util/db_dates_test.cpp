/*
 * Follows wall-clock times into the database and back, and checks which moment the statements take
 * as now. The fixture pins a time zone with daylight saving and reduces selections to lesson ids,
 * so that a test compares both the choice of rows and their order. Tests that depend on now set
 * the harness clock before they write or select, since both take the time from it. The last test
 * works on SqlValue alone and needs no database.
 */
#include <gtest/gtest.h>

#include "db_fixture.h"

namespace quorvia::testing {
namespace {

// The value is asserted first because reading an empty optional is undefined. A failed ASSERT
// leaves only this helper, so the calling test goes on. Milliseconds are not compared.
void expectSameFields(const std::optional<rt::LocalDateTime>& got, const rt::LocalDateTime& want) {
  ASSERT_TRUE(got.has_value());
  EXPECT_EQ(got->year, want.year);
  EXPECT_EQ(got->month, want.month);
  EXPECT_EQ(got->day, want.day);
  EXPECT_EQ(got->hour, want.hour);
  EXPECT_EQ(got->minute, want.minute);
  EXPECT_EQ(got->second, want.second);
}

// The zone is a member, so it is set before SetUp starts the harness and stays in force until
// TearDown is done. Lessons are written for "anna", the user that each selection here asks for.
class DataBaseDates : public DataBaseTest {
 protected:
  // Local times and UTC differ, and there are local times that do not exist.
  ScopedTimeZone zone{"Europe/Berlin"};

  // Writes the same time to both date columns; an empty start leaves the lesson without a date.
  void addLesson(int id, std::optional<rt::LocalDateTime> start) {
    Lesson lesson;
    lesson.id = id;
    lesson.dateDate = start;
    lesson.lastUpdateTime = start;
    db().insertLesson(lesson, "anna");
  }
  // Keeps the order of the rows, so the expected lists below check sorting as well as membership.
  std::vector<int64_t> idsOf(const std::vector<SqlRow>& rows) {
    std::vector<int64_t> ids;
    for (const auto& r : rows) ids.push_back(r.getInt("lessonId"));
    return ids;
  }
  std::vector<int64_t> upcoming(int count = 10) {
    return idsOf(rowsOf([&](auto fn) { db().selectUpcomingLessons("anna", count, fn); }));
  }
  std::vector<int64_t> past(int count = 20) {
    return idsOf(rowsOf([&](auto fn) { db().selectPastLessons("anna", count, fn); }));
  }
  // The key selections are compared with the full ones, which must yield the same ids in the same
  // order.
  std::vector<int64_t> upcomingKeys() {
    return idsOf(rowsOf([&](auto fn) { db().selectUpcomingLessonKeys("anna", 10, fn); }));
  }
  std::vector<int64_t> pastKeys() {
    return idsOf(rowsOf([&](auto fn) { db().selectPastLessonKeys("anna", 20, fn); }));
  }
};

TEST_F(DataBaseDates, LessonTimesRoundTripWithLocalFieldsUnchanged) {
  const std::vector<rt::LocalDateTime> times = {
      localTime(2013, 3, 5, 7, 4, 9),
      localTime(2024, 2, 29, 23, 59, 59),
      localTime(1999, 12, 31, 0, 0, 0),
      localTime(2025, 3, 30, 2, 30, 0),   // skipped by the spring change in this zone
      localTime(2025, 10, 26, 2, 30, 0),  // happens twice in autumn
  };
  int id = 1;
  // Ids count up from 1 in the order of the list, so that after ORDER BY lessonId row i belongs to
  // times[i].
  for (const auto& t : times) addLesson(id++, t);
  auto rows = query(
      "SELECT lessonId, dateDate, lastUpdateTime, typeof(dateDate) AS kind FROM lessonTable "
      "ORDER BY lessonId");
  ASSERT_EQ(rows.size(), times.size());
  for (size_t i = 0; i < times.size(); ++i) {
    SCOPED_TRACE(i);
    EXPECT_EQ(rows[i].getText("kind"), "real");  // a Julian day number
    // A detour through UTC could not keep the skipped 02:30 of 30 March, as no UTC moment maps to
    // it. Equal fields show that the wall-clock time itself is stored.
    expectSameFields(rows[i].getDate("dateDate"), times[i]);
    expectSameFields(rows[i].getDate("lastUpdateTime"), times[i]);
  }
  // The number is the one SQLite gives for the wall-clock text.
  auto jd = query(
      "SELECT dateDate = strftime('%J', '2013-03-05 07:04:09') AS same "
      "FROM lessonTable WHERE lessonId = 1");
  EXPECT_EQ(jd[0].getInt("same"), 1);
}

TEST_F(DataBaseDates, NowInStatementsFollowsTheApplicationClock) {
  // The clock stands 700 ms into the second. Lesson 2, which starts at 10:00:00, must still count
  // as upcoming, so the comparison goes by whole seconds.
  setLocalNow(2026, 3, 10, 10, 0, 0, 700);
  addLesson(1, localTime(2026, 3, 10, 9, 59, 59));
  addLesson(2, localTime(2026, 3, 10, 10, 0, 0));  // exactly the current second
  addLesson(3, localTime(2026, 3, 10, 10, 0, 1));
  addLesson(4, std::nullopt);  // no start: in neither list
  addLesson(5, localTime(2026, 3, 9, 12, 0, 0));
  addLesson(6, localTime(2026, 4, 1, 8, 0, 0));

  // Upcoming lessons come earliest first, past ones latest first.
  EXPECT_EQ(upcoming(), (std::vector<int64_t>{2, 3, 6}));
  EXPECT_EQ(past(), (std::vector<int64_t>{1, 5}));
  EXPECT_EQ(upcomingKeys(), upcoming());
  EXPECT_EQ(pastKeys(), past());
  // The count cuts the sorted list, so the lessons nearest to now remain.
  EXPECT_EQ(upcoming(2), (std::vector<int64_t>{2, 3}));
  EXPECT_EQ(past(1), (std::vector<int64_t>{1}));

  // One second later lesson 2 changes sides, while lesson 3, starting in the now current second,
  // stays upcoming.
  harness->advance(1000);  // 10:00:01.700
  EXPECT_EQ(upcoming(), (std::vector<int64_t>{3, 6}));
  EXPECT_EQ(past(), (std::vector<int64_t>{2, 1, 5}));

  // With the clock set back before every start, the five dated lessons are all upcoming, and
  // lesson 4 is still absent.
  setLocalNow(2026, 3, 1, 0, 0, 0);
  EXPECT_EQ(upcoming(), (std::vector<int64_t>{5, 1, 2, 3, 6}));
  EXPECT_TRUE(past().empty());

  // Even a plain 'now' in SQL has to give the harness time, not that of the machine.
  auto now = query("SELECT datetime('now', 'localtime') AS t");
  EXPECT_EQ(now[0].getText("t"), "2026-03-01 00:00:00");
}

TEST_F(DataBaseDates, WrittenNowIsTheLocalTimeOfTheClock) {
  setLocalNow(2026, 7, 4, 21, 5, 33);
  User user;
  user.name = "anna";
  db().replaceUser(user);
  Resource deck;
  deck.name = "deck";
  db().insertResource(deck, 1);
  auto users = query("SELECT lastLoginTime FROM userTable");
  ASSERT_EQ(users.size(), 1u);
  EXPECT_EQ(users[0].getText("lastLoginTime"), "2026-07-04 21:05:33");
  expectSameFields(users[0].getDate("lastLoginTime"), localTime(2026, 7, 4, 21, 5, 33));

  setLocalNow(2026, 7, 5, 6, 0, 1);
  // Changing the load state also renews dateDate: the row was inserted on 4 July, but the date
  // read back is that of this call.
  db().updateResourceLoadState("deck", LoadState::Loaded);
  auto decks = rowsOf([&](auto fn) { db().selectCourseResources(1, fn); });
  ASSERT_EQ(decks.size(), 1u);
  expectSameFields(decks[0].getDate("dateDate"), localTime(2026, 7, 5, 6, 0, 1));

  // The sign-in update orders users by their last sign-in.
  user.name = "bert";
  db().replaceUser(user);
  setLocalNow(2026, 7, 6, 6, 0, 0);
  // Before this call bert, written on 5 July, is the later of the two. The sign-in on 6 July puts
  // anna in front again.
  db().updateUserLogin("anna", "", true);
  auto last = rowsOf([&](auto fn) { db().selectLastUser("guest", fn); });
  ASSERT_EQ(last.size(), 1u);
  EXPECT_EQ(last[0].getText("userName"), "anna");
}

TEST(SqlValueDates, ReadsJulianNumbersAndLocalTextOnly) {
  struct Case {
    SqlValue value;
    bool valid;
    rt::LocalDateTime want;
  };
  // A number is a Julian day, also when it comes as text. 2440588 is a whole day and therefore
  // noon, and the fraction .794548611 is 0.5 for midnight plus 25449 seconds. A date without a
  // time means midnight. Impossible fields are refused rather than carried over, so 31 February
  // does not turn into 3 March.
  const std::vector<Case> cases = {
      {SqlValue(2456356.794548611), true, localTime(2013, 3, 5, 7, 4, 9)},
      {SqlValue("2456356.794548611"), true, localTime(2013, 3, 5, 7, 4, 9)},
      {SqlValue(int64_t{2440588}), true, localTime(1970, 1, 1, 12, 0, 0)},
      {SqlValue("2013-03-05 07:04:09"), true, localTime(2013, 3, 5, 7, 4, 9)},
      {SqlValue("2013-03-05"), true, localTime(2013, 3, 5, 0, 0, 0)},
      {SqlValue("2013-13-05 07:04:09"), false, {}},
      {SqlValue("2013-02-31 07:04:09"), false, {}},
      {SqlValue("2013-03-05 25:61:00"), false, {}},
      {SqlValue("yesterday"), false, {}},
      {SqlValue(), false, {}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.value.toText());
    auto got = c.value.toDate();
    EXPECT_EQ(got.has_value(), c.valid);
    // Refused cases carry an empty expected date, which must not be compared.
    if (c.valid) expectSameFields(got, c.want);
  }
  EXPECT_EQ(sqlDateText(localTime(2013, 3, 5, 7, 4, 9)), "2013-03-05 07:04:09");
  EXPECT_FALSE(sqlDateText(std::nullopt));
  EXPECT_EQ(SqlValue("2013-03-05").toDate()->weekday(), 2);  // a Tuesday
}

}  // namespace
}  // namespace quorvia::testing
