/*
 * Holds the helpers of Convert to fixed tables of inputs and expected texts, and its button helper
 * to a live stage. The calls are static and the tests share no state, so they can run in any
 * order. The date test also hands the produced text to an in-memory SQLite database, because the
 * text has to mean the same moment there. Only the button test needs a Harness, which gives it a
 * stage to hit-test and pixels to read.
 */
#include <gtest/gtest.h>
#include <sqlite3.h>

#include <cmath>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "object/activity/lesson/course/Resource.h"
#include "runtime/app/Clock.h"
#include "runtime/display/Graphics.h"
#include "runtime/testing/Harness.h"
#include "util/Convert.h"

using quorvia::Convert;

// Two digits are the least width, not a limit: 123 comes back whole.
TEST(Convert, DoubleNumerals) {
  struct Case {
    int64_t in;
    const char* out;
  };
  for (const Case& c :
       {Case{0, "00"}, Case{9, "09"}, Case{10, "10"}, Case{59, "59"}, Case{123, "123"}}) {
    EXPECT_EQ(Convert::convertDoubleNumeral(c.in), c.out) << c.in;
  }
}

TEST(Convert, PlayTimes) {
  struct Case {
    int64_t ms;
    const char* out;
  };
  // Part seconds are cut, not rounded: 59999 ms is still 59 seconds. Hours are padded to two
  // digits but do not wrap into days, so 360000000 ms gives "100:00:00".
  for (const Case& c :
       {Case{0, "00:00:00"}, Case{999, "00:00:00"}, Case{1000, "00:00:01"}, Case{59999, "00:00:59"},
        Case{60000, "00:01:00"}, Case{(3600 + 2 * 60 + 3) * 1000LL + 500, "01:02:03"},
        Case{100 * 3600 * 1000LL, "100:00:00"}}) {
    EXPECT_EQ(Convert::convertTimeToString(c.ms), c.out) << c.ms;
  }
}

TEST(Convert, CoursewareNamesDropTheFirstTwoWords) {
  struct Case {
    const char* in;
    const char* out;
  };
  // With two words or fewer nothing is left, and the result is empty rather than the input.
  for (const Case& c :
       {Case{"Unit 3 Animals Farm", "Animals Farm"}, Case{"第一 单元 我的 家 人", "我的 家 人"},
        Case{"Unit 3 Deck", "Deck"}, Case{"Unit 3", ""}, Case{"Unit", ""}, Case{"", ""},
        // Every single space splits, so doubled spaces survive inside.
        Case{"a b c  d", "c  d"}}) {
    EXPECT_EQ(Convert::getResourceName(c.in), c.out) << c.in;
  }
}

TEST(Convert, DatabaseDateText) {
  rt::LocalDateTime t;
  t.year = 2013;
  t.month = 3;
  t.day = 5;
  t.hour = 7;
  t.minute = 4;
  t.second = 9;
  EXPECT_EQ(Convert::toSqlDate(t), "2013-03-05 07:04:09");
  // No date gives no text, not an empty string.
  EXPECT_EQ(Convert::toSqlDate(std::nullopt), std::nullopt);

  // Through the clock's local calendar: epoch milliseconds and back give the
  // same wall-clock text.
  rt::LocalDateTime evening{2025, 12, 31, 23, 59, 58};
  // The last seconds of a year are a sharp probe: a shift of a few seconds forward would change
  // every field up to the year.
  auto text = Convert::toSqlDate(rt::LocalDateTime::fromEpochMs(evening.toEpochMs()));
  EXPECT_EQ(text, "2025-12-31 23:59:58");

  // The database turns exactly this text into a Julian day number.
  sqlite3* db = nullptr;
  ASSERT_EQ(sqlite3_open(":memory:", &db), SQLITE_OK);
  sqlite3_stmt* st = nullptr;
  ASSERT_EQ(sqlite3_prepare_v2(db, "SELECT strftime('%J', ?)", -1, &st, nullptr), SQLITE_OK);
  std::string s = *Convert::toSqlDate(t);
  // SQLITE_TRANSIENT makes SQLite take its own copy of the text.
  sqlite3_bind_text(st, 1, s.c_str(), -1, SQLITE_TRANSIENT);
  ASSERT_EQ(sqlite3_step(st), SQLITE_ROW);
  double jd = std::stod(reinterpret_cast<const char*>(sqlite3_column_text(st, 0)));
  // Julian days begin at noon, so 2456356.5 is midnight of 5 March 2013. 07:04:09 is 25449
  // seconds, about 0.294549 of a day. The tolerance is below a tenth of a second, so an error of
  // one second fails.
  EXPECT_NEAR(jd, 2456356.5 + (7 * 3600 + 4 * 60 + 9) / 86400.0, 1e-6);
  sqlite3_finalize(st);
  sqlite3_close(db);
}

TEST(Convert, LeftPadding) {
  EXPECT_EQ(Convert::lpad(std::string("7"), 2, "0"), "07");
  EXPECT_EQ(Convert::lpad(std::string("123"), 2, "0"), "123");
  EXPECT_EQ(Convert::lpad(std::nullopt, 3, "0"), "000");
  // The pad is added whole until the width is reached, so the result may be longer than asked: "5"
  // becomes "ab5", still under 4, then "abab5". An empty pad could not fill anything and returns
  // the text as it is.
  EXPECT_EQ(Convert::lpad(std::string("5"), 4, "ab"), "abab5");
  EXPECT_EQ(Convert::lpad(std::string("5"), 4, ""), "5");
}

TEST(Convert, ClearSelectedState) {
  std::vector<std::shared_ptr<quorvia::Resource>> list;
  for (bool s : {true, false, true}) {
    list.push_back(std::make_shared<quorvia::Resource>());
    list.back()->selected = s;
  }
  // A null entry has to be skipped, not dereferenced. The loop below therefore looks at the first
  // three only.
  list.push_back(nullptr);
  Convert::clearSelectedState(list);
  for (int i = 0; i < 3; ++i) EXPECT_FALSE(list[i]->selected);
}

TEST(Convert, ButtonEffectMakesTheWholeRectangleTouchableAndShowsNothing) {
  rt::testing::Harness h;
  auto button = h.stage().add(rt::make<rt::Sprite>());
  button->x = 20;
  button->y = 30;
  // A sprite without content has no area to hit, so the point falls through to the stage.
  EXPECT_EQ(h.stage().hitTest(25, 35), &h.stage());
  Convert::addButtonEffect(*button, 100, 40);
  // Right and bottom edges are exclusive: x runs from 20 to 119 (20 + 100 - 1) and y from 30 to 69
  // (30 + 40 - 1).
  EXPECT_EQ(h.stage().hitTest(20, 30), button.get());
  EXPECT_EQ(h.stage().hitTest(119, 69), button.get());
  EXPECT_EQ(h.stage().hitTest(120, 69), &h.stage());
  EXPECT_EQ(h.stage().hitTest(119, 70), &h.stage());
  // A point inside the button is still white, so the touch area draws nothing visible. The mask
  // drops the top byte and compares the colour alone.
  EXPECT_EQ(h.pixel(60, 50) & 0xFFFFFF, 0xFFFFFFu);
}
