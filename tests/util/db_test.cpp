/*
 * Exercises the database control from its first start down to its single statements. The start
 * tests compare the created tables with a fixed schema, reopen existing data and try a path that
 * cannot be opened. The statement tests write through the named operations and read back through
 * them or through plain SQL. Results arrive in callbacks that run before the call returns, which
 * the helpers query and rowsOf of the fixture rely on. A failing statement is traced to stderr and
 * reported through its cancel callback, and the caller carries on.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <stdexcept>

#include "db_fixture.h"

namespace quorvia::testing {
namespace {

// One column as SQLite reports it: the type is the text of the declaration, not the affinity
// derived from it.
struct Column {
  std::string name, type;
  bool primaryKey;
};

// Built at the first call and kept until the program ends, so the returned reference stays valid.
// Columns are listed in the order of their declaration, which the schema test compares by index;
// the order of the tables does not matter. A change to a table's columns has to be repeated here.
const std::vector<std::pair<std::string, std::vector<Column>>>& expectedSchema() {
  static const std::vector<std::pair<std::string, std::vector<Column>>> schema = {
      {"userTable",
       {{"userName", "TEXT", true},
        {"password", "TEXT", false},
        {"rememberPassword", "Boolean", false},
        {"autoDownUnderWifi", "Boolean", false},
        {"lessonArrangementCount", "INTEGER", false},
        {"lessonReviewCount", "INTEGER", false},
        {"autoPlayAudioAtBackground", "Boolean", false},
        {"lastLoginTime", "Date", false},
        {"allowOffline", "Boolean", false}}},
      {"lessonTable",
       {{"lessonId", "INTEGER", true},
        {"duration", "INTEGER", false},
        {"dateDate", "Date", false},
        {"state", "INTEGER", false},
        {"remark", "TEXT", false},
        {"userName", "TEXT", false},
        {"dateClock", "Boolean", false},
        {"hourClock", "Boolean", false},
        {"courseId", "INTEGER", false},
        {"teacherId", "INTEGER", false},
        {"lastUpdateTime", "Date", false}}},
      {"teacherTable",
       {{"teacherId", "INTEGER", true},
        {"name", "TEXT", false},
        {"iconUrl", "TEXT", false},
        {"isLoadComplete", "Boolean", false}}},
      {"courseTable",
       {{"courseId", "INTEGER", true},
        {"courseTitle", "TEXT", false},
        {"classTitle", "TEXT", false}}},
      {"resourceTable",
       {{"resourceName", "TEXT", true},
        {"type", "TEXT", false},
        {"size", "INTEGER", false},
        {"url", "TEXT", false},
        {"loadState", "INTEGER", false},
        {"dateDate", "Date", false},
        {"foreignKey", "INTEGER", false}}},
      {"imageTable",
       {{"imageName", "TEXT", true},
        {"page", "INTEGER", false},
        {"url", "TEXT", false},
        {"size", "INTEGER", false},
        {"isLoadComplete", "Boolean", false},
        {"resourceName", "TEXT", false}}},
      {"versionsTable", {{"versions", "TEXT", true}, {"versionNumber", "TEXT", false}}},
  };
  return schema;
}

using DataBaseStart = DataBaseTest;

TEST_F(DataBaseStart, FirstStartCreatesFoldersFileAndTablesWithDeclaredTypes) {
  // The database is opened by the first db() call and not by the start of the harness, so the
  // folder does not exist yet. A db() call above this line would break the check.
  EXPECT_FALSE(files().exists("Quorvia"));
  ASSERT_TRUE(db().isOpen());
  EXPECT_TRUE(std::filesystem::is_directory(documents + "/Quorvia"));
  EXPECT_TRUE(std::filesystem::is_directory(documents + "/Quorvia/database"));
  EXPECT_TRUE(std::filesystem::is_regular_file(documents + "/Quorvia/database/quorvia.db"));
  EXPECT_EQ(db().filePath(), documents + "/Quorvia/database/quorvia.db");

  auto tables = query("SELECT name FROM sqlite_master WHERE type = 'table' ORDER BY name");
  // The count catches tables that are not in the list; the loop below catches missing ones. An
  // AUTOINCREMENT column would add SQLite's own sqlite_sequence table and change the count.
  EXPECT_EQ(tables.size(), expectedSchema().size());
  for (const auto& [table, columns] : expectedSchema()) {
    SCOPED_TRACE(table);
    auto info = query("SELECT name, type, pk FROM pragma_table_info(?) ORDER BY cid", {table});
    ASSERT_EQ(info.size(), columns.size());
    for (size_t i = 0; i < columns.size(); ++i) {
      EXPECT_EQ(info[i].getText("name"), columns[i].name);
      EXPECT_EQ(info[i].getText("type"), columns[i].type);
      // pk is 0 outside the primary key and otherwise the column's position in it, counted from 1.
      EXPECT_EQ(info[i].getInt("pk") != 0, columns[i].primaryKey) << columns[i].name;
    }
  }
  // "Boolean" and "Date" have numeric affinity: a flag written as text reads back as a number.
  query("INSERT INTO teacherTable (teacherId, isLoadComplete) VALUES (?, ?)", {1, "1"});
  // typeof names the storage class of the stored value, so "integer" shows that the text "1" was
  // converted on writing.
  auto kind = query("SELECT typeof(isLoadComplete) AS t FROM teacherTable");
  ASSERT_EQ(kind.size(), 1u);
  EXPECT_EQ(kind[0].getText("t"), "integer");
}

TEST_F(DataBaseStart, SecondStartKeepsExistingRows) {
  Lesson lesson;
  lesson.id = 7;
  lesson.remark = "kept";
  db().insertLesson(lesson, "anna");
  db().replaceVersion("1.04");
  // Moves the rows from the log into the database file before the control is closed.
  query("PRAGMA wal_checkpoint(TRUNCATE)");

  start();
  ASSERT_TRUE(db().isOpen());
  auto rows = query("SELECT lessonId, remark FROM lessonTable");
  ASSERT_EQ(rows.size(), 1u);
  EXPECT_EQ(rows[0].getInt("lessonId"), 7);
  EXPECT_EQ(rows[0].getText("remark"), "kept");
  EXPECT_EQ(rowsOf([&](auto fn) { db().selectVersion("1.04", fn); }).size(), 1u);
  auto mode = query("PRAGMA journal_mode");
  ASSERT_EQ(mode.size(), 1u);
  EXPECT_EQ(mode[0].getText("journal_mode"), "wal");
}

TEST_F(DataBaseStart, UnopenableFileIsTracedAndNoCallbackRuns) {
  // A folder where the file should be: SQLite cannot open it.
  ASSERT_TRUE(files().makeDirectories("Quorvia/database/quorvia.db"));
  ::testing::internal::CaptureStderr();
  // The first db() call belongs inside the capture, because opening the file is what writes the
  // first trace.
  bool opened = db().isOpen();
  // One flag serves the result callbacks and the cancel callback alike: without an open database
  // neither kind runs. That differs from a statement failing on an open database, where the cancel
  // callback does run.
  bool called = false;
  db().addSql(
      "SELECT 1", {}, [&](const SqlResult&) { called = true; }, [&] { called = true; });
  db().selectVersion("1.04", [&](const SqlResult&) { called = true; });
  std::string err = ::testing::internal::GetCapturedStderr();
  EXPECT_FALSE(opened);
  EXPECT_FALSE(called);
  // The trace has to name the path as well as SQLite's reason. A statement that could not run is
  // traced with its own text.
  EXPECT_NE(err.find(documents + "/Quorvia/database/quorvia.db"), std::string::npos) << err;
  EXPECT_NE(err.find("unable to open database file"), std::string::npos) << err;
  EXPECT_NE(err.find("error: DataBaseControl: run statement: no database is open at " + documents +
                     "/Quorvia/database/quorvia.db; not run: SELECT 1"),
            std::string::npos)
      << err;
}

using DataBaseStatements = DataBaseTest;

TEST_F(DataBaseStatements, QuotesAndOtherTextRoundTrip) {
  // Each text could end or change a statement if it were pasted into the SQL: quotes, a closing
  // bracket with a second statement, and placeholder signs. The empty text is included because it
  // is a valid key and must not be taken for a missing value.
  const std::vector<std::string> texts = {"O'Brien",
                                          "say \"hi\"",
                                          "'); DROP TABLE lessonTable; --",
                                          "老师说：\"很好\"，'继续'",
                                          "",
                                          "back\\slash ? ?1 :name"};
  int id = 1;
  for (const auto& text : texts) {
    SCOPED_TRACE(text);
    User user;
    user.name = text;
    user.password = text;
    db().replaceUser(user);
    auto prefs = rowsOf([&](auto fn) { db().selectUserPreferences(text, fn); });
    ASSERT_EQ(prefs.size(), 1u);
    // The user sets no count, so 10 is the default.
    EXPECT_EQ(prefs[0].getInt("lessonArrangementCount"), 10);

    auto lesson = Lesson::create();
    lesson->id = id;
    lesson->remark = text;
    // The start lies in 2030 so that the lesson counts as upcoming, and the id as the second gives
    // each lesson its own time.
    lesson->dateDate = localTime(2030, 1, 1, 8, 0, id);
    db().insertLesson(*lesson, text);
    auto rows = rowsOf([&](auto fn) { db().selectUpcomingLessons(text, 10, fn); });
    // Lessons of earlier rounds are still in the table. Exactly one row comes back because the
    // text is also the owner's name, so the condition has to match it exactly.
    ASSERT_EQ(rows.size(), 1u);
    EXPECT_EQ(rows[0].getText("remark"), text);

    Course course;
    course.id = id;
    course.classTitle = text;
    db().insertCourse(course);
    auto courses = rowsOf([&](auto fn) { db().selectCourse(id, fn); });
    ASSERT_EQ(courses.size(), 1u);
    EXPECT_EQ(courses[0].getText("classTitle"), text);
    ++id;
  }
  // The table still exists and holds one lesson for each of the six texts, so the DROP TABLE text
  // was stored and not run.
  EXPECT_EQ(query("SELECT lessonId FROM lessonTable").size(), texts.size());
}

TEST_F(DataBaseStatements, VersionsTableNeverHoldsMoreThanOneRow) {
  // The repeated 1.04 checks that writing the current version again neither fails nor adds a row.
  for (const char* version : {"1.03", "1.04", "1.04"}) {
    db().replaceVersion(version);
    auto count = query("SELECT count(*) AS n FROM versionsTable");
    EXPECT_EQ(count[0].getInt("n"), 1);
  }
  EXPECT_TRUE(rowsOf([&](auto fn) { db().selectVersion("1.03", fn); }).empty());
  auto rows = rowsOf([&](auto fn) { db().selectVersion("1.04", fn); });
  ASSERT_EQ(rows.size(), 1u);
  // The key column holds the fixed word "versions"; the number itself stands in versionNumber.
  EXPECT_EQ(rows[0].getText("versions"), "versions");
  EXPECT_EQ(rows[0].getText("versionNumber"), "1.04");
}

TEST_F(DataBaseStatements, ResultCallbackRunsBeforeAddSqlReturnsAndMayNest) {
  db().replaceVersion("1.04");
  std::vector<std::string> order;
  db().selectVersion("1.04", [&](const SqlResult& outer) {
    order.push_back("outer");
    // The same statement nested inside its own callback leaves the outer result alone.
    db().selectVersion("none", [&](const SqlResult& inner) {
      order.push_back("inner " + std::to_string(inner.data.size()));
    });
    // Read only after the inner run, which found no rows. Were the result shared between runs of
    // the same statement, the size would now be 0 and data[0] would not exist.
    order.push_back("outer " + std::to_string(outer.data.size()) + " " +
                    outer.data[0].getText("versionNumber"));
  });
  order.push_back("returned");
  // "returned" comes last, so both callbacks ran within the calls. Code that fills local variables
  // by reference from a callback depends on this.
  EXPECT_EQ(order, (std::vector<std::string>{"outer", "inner 0", "outer 1 1.04", "returned"}));
}

TEST_F(DataBaseStatements, FailingStatementFromCallbackDoesNotStopTheCallback) {
  db().replaceVersion("1.04");
  bool cancelled = false, failedResult = false, continued = false;
  ::testing::internal::CaptureStderr();
  db().selectVersion("1.04", [&](const SqlResult&) {
    // The first insert of id 1 succeeds and makes the next one a duplicate.
    db().addSql("INSERT INTO lessonTable (lessonId) VALUES (?)", {1}, [](const SqlResult&) {});
    // A duplicate key: the statement fails, its cancel callback runs.
    db().addSql(
        "INSERT INTO lessonTable (lessonId) VALUES (?)", {1},
        [&](const SqlResult&) { failedResult = true; }, [&] { cancelled = true; });
    // A statement may be given without callbacks, and it still runs after the failure before it.
    db().addSql("INSERT INTO lessonTable (lessonId) VALUES (?)", {2});
    continued = true;
  });
  std::string err = ::testing::internal::GetCapturedStderr();
  EXPECT_TRUE(continued);
  EXPECT_TRUE(cancelled);
  EXPECT_FALSE(failedResult);
  // Ids 1 and 2 are stored: the failed insert undid neither the one before it nor the one after.
  EXPECT_EQ(query("SELECT lessonId FROM lessonTable ORDER BY lessonId").size(), 2u);
  EXPECT_NE(err.find("UNIQUE constraint failed"), std::string::npos) << err;
}

TEST_F(DataBaseStatements, FailuresAreTracedCancelledAndDoNotStopTheCaller) {
  // The first member only labels the case in test output.
  struct Case {
    const char* what;
    std::string sql;
    std::vector<SqlValue> values;
    bool throwInCallback;
  };
  // The first four cases are refused, while the last one succeeds and fails only in its callback.
  // A missing value counts as an error instead of being taken as NULL, and a text with two
  // statements is refused as a whole.
  const std::vector<Case> cases = {
      {"syntax", "SELEC nothing", {}, false},
      {"missing table", "SELECT * FROM noSuchTable WHERE a = ?", {1}, false},
      {"wrong number of values", "SELECT lessonId FROM lessonTable WHERE lessonId = ?", {}, false},
      {"two statements", "SELECT 1; DELETE FROM versionsTable", {}, false},
      {"callback throws", "INSERT INTO courseTable (courseId) VALUES (?)", {5}, true},
  };
  db().replaceVersion("1.04");
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    bool cancelled = false;
    ::testing::internal::CaptureStderr();
    db().addSql(
        c.sql, c.values,
        [&](const SqlResult&) {
          // The exception has to be caught inside addSql; if it came through, it would end this
          // test.
          if (c.throwInCallback) throw std::runtime_error("boom");
        },
        [&] { cancelled = true; });
    std::string err = ::testing::internal::GetCapturedStderr();
    // An error thrown by the result callback counts as a failure too, so for that case both
    // callbacks run.
    EXPECT_TRUE(cancelled);
    EXPECT_NE(err.find(c.sql), std::string::npos) << err;
    // The next statement of the caller runs as usual.
    EXPECT_EQ(rowsOf([&](auto fn) { db().selectVersion("1.04", fn); }).size(), 1u);
  }
  // What ran before the callback's error keeps its effect.
  EXPECT_EQ(query("SELECT courseId FROM courseTable").size(), 1u);
  // The row is still there, so the DELETE behind the semicolon did not run.
  EXPECT_EQ(query("SELECT * FROM versionsTable").size(), 1u);
}

TEST_F(DataBaseStatements, ImportAndLoadStatementsWriteAndReadTheRecords) {
  auto lesson = Lesson::create();
  lesson->id = 11;
  lesson->duration = 45;
  lesson->state = 3;
  lesson->dateDate = localTime(2030, 5, 6, 18, 30, 0);
  // The lesson row stores the ids of the linked course and teacher. Lesson::create supplies both
  // objects, so they can be filled directly.
  lesson->course->id = 21;
  lesson->teacher->id = 31;
  db().insertLesson(*lesson, "anna");
  EXPECT_EQ(rowsOf([&](auto fn) { db().selectLessonId(11, fn); }).size(), 1u);
  EXPECT_TRUE(rowsOf([&](auto fn) { db().selectLessonId(12, fn); }).empty());

  lesson->duration = 60;
  lesson->remark = "good";
  // Writes the changed duration and remark; the state of 3 is expected to come back unchanged.
  db().updateLesson(*lesson, "anna");
  // Sets the hour flag alone: dateClock must still be false below.
  db().updateLessonHourClock(11);
  auto rows = rowsOf([&](auto fn) { db().selectUpcomingLessons("anna", 10, fn); });
  ASSERT_EQ(rows.size(), 1u);
  EXPECT_EQ(rows[0].getInt("duration"), 60);
  EXPECT_EQ(rows[0].getInt("state"), 3);
  EXPECT_EQ(rows[0].getText("remark"), "good");
  EXPECT_TRUE(rows[0].getBool("hourClock"));
  EXPECT_FALSE(rows[0].getBool("dateClock"));
  EXPECT_EQ(rows[0].getInt("courseId"), 21);
  EXPECT_EQ(rows[0].getInt("teacherId"), 31);
  // The same lesson is not visible to another user.
  EXPECT_TRUE(rowsOf([&](auto fn) { db().selectUpcomingLessons("bert", 10, fn); }).empty());

  Teacher teacher;
  teacher.id = 31;
  teacher.name = "Li Wei";
  teacher.iconUrl = "http://host/t.png";
  db().insertTeacher(teacher);
  db().updateTeacherLoadComplete(31);
  EXPECT_TRUE(rowsOf([&](auto fn) { db().selectTeacher(31, fn); })[0].getBool("isLoadComplete"));
  teacher.name = "Li Wei 2";
  // Updating the teacher clears the completion flag even though only the name differs here.
  db().updateTeacher(teacher);
  auto t = rowsOf([&](auto fn) { db().selectTeacher(31, fn); });
  EXPECT_EQ(t[0].getText("name"), "Li Wei 2");
  EXPECT_FALSE(t[0].getBool("isLoadComplete"));  // fetched again at the next load

  Resource recording("audio", lesson);
  recording.name = "rec-11";
  recording.url = "http://host/rec.mp3";
  recording.size = 900;
  // Decks belong to a course and have no lesson, hence the null second argument. The recording
  // above is tied to a lesson instead.
  Resource deckB("pdf", nullptr, lesson->course), deckA("pdf", nullptr, lesson->course);
  deckB.name = "b-deck";
  deckA.name = "a-deck";
  // The second argument is the id of the owner: the lesson for a recording, the course for a deck.
  // The selections for lessons and courses look resources up by it.
  db().insertResource(recording, 11);
  // b-deck is stored before a-deck on purpose, so that the order of storage and the order of names
  // give different lists.
  db().insertResource(deckB, 21);
  db().insertResource(deckA, 21);
  db().updateResourceLoadState("a-deck", LoadState::Loaded);
  recording.size = 950;
  db().updateResource(recording, 11);
  auto recs = rowsOf([&](auto fn) { db().selectLessonResources(11, fn); });
  ASSERT_EQ(recs.size(), 1u);
  EXPECT_EQ(recs[0].getInt("size"), 950);
  EXPECT_EQ(recs[0].getText("url"), "http://host/rec.mp3");
  EXPECT_EQ(recs[0].getInt("loadState"), 0);
  // Storage order, not name order.
  auto decks = rowsOf([&](auto fn) { db().selectCourseResources(21, fn); });
  ASSERT_EQ(decks.size(), 2u);
  EXPECT_EQ(decks[0].getText("resourceName"), "b-deck");
  // The deck was stored without a URL and reads back as empty text.
  EXPECT_EQ(decks[0].getText("url"), "");
  // 9 is the stored number of LoadState::Loaded; the reset below brings it back to 0.
  EXPECT_EQ(decks[1].getInt("loadState"), 9);
  db().resetResourceLoadState("a-deck");
  EXPECT_EQ(
      rowsOf([&](auto fn) { db().selectResourceLoadState("a-deck", fn); })[0].getInt("loadState"),
      0);

  // Pages go in as 2, 0, 1, so getting 0, 1, 2 back shows that the selection sorts by page and not
  // by insertion.
  for (int page : {2, 0, 1}) {
    Image image;
    image.name = "b-deck-o-p" + std::to_string(page);
    image.page = page;
    image.url = "http://host/p" + std::to_string(page) + ".jpg";
    image.size = 10 + page;
    db().insertImage(image, "b-deck");
  }
  auto pages = rowsOf([&](auto fn) { db().selectImages("b-deck", fn); });
  ASSERT_EQ(pages.size(), 3u);
  for (int i = 0; i < 3; ++i) {
    EXPECT_EQ(pages[static_cast<size_t>(i)].getInt("page"), i);
    EXPECT_FALSE(pages[static_cast<size_t>(i)].getBool("isLoadComplete"));
  }
  EXPECT_FALSE(rowsOf([&](auto fn) { db().selectImageLoadComplete("b-deck-o-p1", fn); })[0].getBool(
      "isLoadComplete"));

  // Once deleted, the lesson's id must no longer be found.
  db().deleteLesson(11);
  EXPECT_TRUE(rowsOf([&](auto fn) { db().selectLessonId(11, fn); }).empty());
}

}  // namespace
}  // namespace quorvia::testing
