/*
 * Checks what XmlParse writes to the database for a lesson feed, and what it leaves alone. A test
 * builds a feed from fullLesson or from its own FeedLesson values, imports it and reads the rows
 * back by key. Several tests import twice, because the rules about kept states, shared names and
 * ownership show when a row already exists. Where nothing may change, a snapshot taken before the
 * import is compared with one taken after it. The last test also calls the number and date readers
 * directly.
 */
#include <gtest/gtest.h>

#include "sync_fixture.h"

namespace quorvia::testing {
namespace {

using FeedImport = SyncTest;

// A lesson that fills each kind of row: lesson 101, teacher 7, course 30, a deck of three pages
// and one recording. The tests look rows up by these keys and take the remaining values, such as
// 45 minutes and state 1, from the defaults of FeedLesson.
FeedLesson fullLesson() {
  FeedLesson l;
  l.id = 101;
  l.remark = "Good work";
  l.teacherId = 7;
  l.teacherName = "Li Wei";
  l.iconUrl = "http://files.example/teacher/7.png";
  l.courseId = 30;
  l.decks = {{"deckA",
              {{"p1", 1500, "http://files.example/a/1.png"},
               {"p2", 1500, "http://files.example/a/2.png"},
               {"p3", 1000, "http://files.example/a/3.png"}}}};
  l.sounds = {{"rec101", 204800, "http://files.example/r/101.mp3"}};
  return l;
}

TEST_F(FeedImport, WritesTheLessonWithTeacherCourseDeckPagesAndRecording) {
  // Only the first Lessons counts.
  std::string xml = feedXml({fullLesson()});
  FeedLesson other;
  other.id = 999;
  // A second Lessons element goes in just before the closing Feed tag. If it were read, lesson 999
  // would raise the row count checked below.
  xml.insert(xml.rfind("</Feed>"), "<Lessons>" + lessonXml(other) + "</Lessons>");
  ASSERT_TRUE(import(xml));

  auto lesson = lessonRow(101);
  EXPECT_EQ(lesson.getText("start"), "2026-03-12 09:30:00");
  EXPECT_TRUE(lesson["dateDate"].isReal()) << "stored as a Julian day number";
  EXPECT_EQ(lesson.getInt("duration"), 45);
  EXPECT_EQ(lesson.getInt("state"), 1);
  EXPECT_EQ(lesson.getText("remark"), "Good work");
  EXPECT_EQ(lesson.getText("userName"), "alice");
  EXPECT_EQ(lesson.getInt("dateClock"), 0);
  EXPECT_EQ(lesson.getInt("hourClock"), 0);
  EXPECT_EQ(lesson.getInt("courseId"), 30);
  EXPECT_EQ(lesson.getInt("teacherId"), 7);
  EXPECT_EQ(lesson.getText("updated"), "2026-03-01 08:00:00");
  EXPECT_EQ(count("lessonTable"), 1);

  auto teacher = row("SELECT * FROM teacherTable WHERE teacherId = ?", {7});
  EXPECT_EQ(teacher.getText("name"), "Li Wei");
  EXPECT_EQ(teacher.getText("iconUrl"), "http://files.example/teacher/7.png");
  // The fallback of -1 keeps a value that is not there from passing as a stored 0.
  EXPECT_EQ(teacher.getInt("isLoadComplete", -1), 0);

  auto course = row("SELECT * FROM courseTable WHERE courseId = ?", {30});
  EXPECT_EQ(course.getText("courseTitle"), "English");
  EXPECT_EQ(course.getText("classTitle"), "Unit 1 Greetings");

  // Pages of 1500, 1500 and 1000 bytes: 1, 1 and 0 kilobytes, the deck 2.
  auto deck = resourceRow("deckA");
  EXPECT_EQ(deck.getText("type"), "pdf");
  // Sizes are cut to whole kilobytes page by page and then added: 1 + 1 + 0 = 2. Adding the 4000
  // bytes first would give 3.
  EXPECT_EQ(deck.getInt("size"), 2);
  // A deck has no address of its own, and it is stored as empty text, not as NULL.
  EXPECT_TRUE(deck["url"].isText());
  EXPECT_EQ(deck.getText("url"), "");
  EXPECT_EQ(deck.getInt("loadState", -1), 0);
  // The stamp is the fixture's fixed local time, not a date from the feed.
  EXPECT_EQ(deck.getText("dateDate"), "2026-03-10 10:00:00");
  // The foreign key of a deck is its course, while that of a recording further down is its lesson,
  // 101.
  EXPECT_EQ(deck.getInt("foreignKey"), 30);
  const std::vector<std::pair<int, int>> pages = {{0, 1}, {1, 1}, {2, 0}};
  for (int i = 0; i < 3; ++i) {
    // An image is keyed by deck name, "-o-" and page name, so pages called p1 in different decks
    // do not collide. The page number counts from 0 in feed order.
    auto page = imageRow("deckA-o-p" + std::to_string(i + 1));
    EXPECT_EQ(page.getInt("page", -1), pages[i].first);
    EXPECT_EQ(page.getInt("size", -1), pages[i].second);
    EXPECT_EQ(page.getText("url"), "http://files.example/a/" + std::to_string(i + 1) + ".png");
    EXPECT_EQ(page.getInt("isLoadComplete", -1), 0);
    EXPECT_EQ(page.getText("resourceName"), "deckA");
  }

  auto recording = resourceRow("rec101");
  EXPECT_EQ(recording.getText("type"), "audio");
  // 204800 / 1024 = 200.
  EXPECT_EQ(recording.getInt("size"), 200);
  EXPECT_EQ(recording.getText("url"), "http://files.example/r/101.mp3");
  EXPECT_EQ(recording.getInt("loadState", -1), 0);
  EXPECT_EQ(recording.getInt("foreignKey"), 101);
}

TEST_F(FeedImport, UpdateKeepsDismissedRemindersLoadStatesAndRefetchesThePortrait) {
  ASSERT_TRUE(import(feedXml({fullLesson()})));
  // These calls put the rows into states that a fresh import would not produce, so a second import
  // that reset them would be noticed.
  db().updateLessonDateClock(101);
  db().updateResourceLoadState("deckA", LoadState::Loaded);
  db().updateResourceLoadState("rec101", LoadState::Stopped);
  db().updateTeacherLoadComplete(7);
  // The older stamp differs from both import times, so a rewritten dateDate would show.
  query("UPDATE resourceTable SET dateDate = '2026-03-09 12:00:00'");
  query("UPDATE imageTable SET isLoadComplete = 1 WHERE imageName = 'deckA-o-p2'");
  // Lists the names by rowid. A row that is deleted and inserted again would normally move to the
  // end, which tells an update in place from a replacement.
  const auto storageOrder = [this] {
    return row("SELECT group_concat(resourceName) AS names FROM "
               "(SELECT resourceName FROM resourceTable ORDER BY rowid)",
               {})
        .getText("names");
  };
  const std::string orderBefore = storageOrder();

  FeedLesson changed = fullLesson();
  changed.type = "2";
  changed.remark = "Changed";
  changed.duration = 60;
  changed.start = "2026-03-13 11:00:00";
  changed.teacherName = "Wang Fang";
  changed.classTitle = "Unit 2 Food";
  changed.decks[0].pages[1] = {"p2", 4096, "http://files.example/a/2b.png"};
  changed.sounds[0].url = "http://files.example/r/101b.mp3";
  // An hour later than the first import, so a new stamp could not be mistaken for the old one.
  setLocalNow(2026, 3, 10, 11, 0, 0);
  ASSERT_TRUE(import(feedXml({changed})));

  auto lesson = lessonRow(101);
  EXPECT_EQ(lesson.getText("remark"), "Changed");
  EXPECT_EQ(lesson.getInt("duration"), 60);
  EXPECT_EQ(lesson.getText("start"), "2026-03-13 11:00:00");
  // The dismissed reminder stays dismissed even though the lesson has moved to another day.
  EXPECT_EQ(lesson.getInt("dateClock"), 1);
  EXPECT_EQ(lesson.getInt("hourClock"), 0);
  auto teacher = row("SELECT * FROM teacherTable WHERE teacherId = ?", {7});
  EXPECT_EQ(teacher.getText("name"), "Wang Fang");
  // Unlike decks and pages, the teacher row loses its load mark on an update, so the portrait
  // counts as not loaded again.
  EXPECT_EQ(teacher.getInt("isLoadComplete", -1), 0);
  EXPECT_EQ(row("SELECT classTitle FROM courseTable", {}).getText("classTitle"), "Unit 2 Food");

  auto deck = resourceRow("deckA");
  // 9 is how LoadState::Loaded is stored, and the 3 of the recording below is LoadState::Stopped.
  EXPECT_EQ(deck.getInt("loadState"), 9);
  EXPECT_EQ(deck.getText("dateDate"), "2026-03-09 12:00:00");
  // The new second page has 4096 bytes, so the deck total is worked out again as 5.
  EXPECT_EQ(deck.getInt("size"), 1 + 4 + 0);
  auto page = imageRow("deckA-o-p2");
  EXPECT_EQ(page.getText("url"), "http://files.example/a/2b.png");
  EXPECT_EQ(page.getInt("size"), 4);
  // The page keeps its load mark although its address has changed.
  EXPECT_EQ(page.getInt("isLoadComplete"), 1);
  EXPECT_EQ(storageOrder(), orderBefore) << "an update keeps the row where it was stored";
  auto recording = resourceRow("rec101");
  EXPECT_EQ(recording.getInt("loadState"), 3);
  EXPECT_EQ(recording.getText("url"), "http://files.example/r/101b.mp3");
  EXPECT_EQ(recording.getText("dateDate"), "2026-03-09 12:00:00");
  EXPECT_EQ(count("imageTable"), 3);
}

TEST_F(FeedImport, RemovalDeletesOnlyTheLessonRow) {
  ASSERT_TRUE(import(feedXml({fullLesson()})));
  // Written by the test in place of a download; the path is the recording's address without the
  // scheme.
  ASSERT_TRUE(files().write("Quorvia/files.example/r/101.mp3", std::string("sound")));
  std::string before = snapshot();

  // A removal is matched by the id; the other fields keep their defaults and no teacher or course
  // is named.
  FeedLesson removal;
  removal.type = "3";
  removal.id = 101;
  ASSERT_TRUE(import(feedXml({removal})));

  EXPECT_EQ(count("lessonTable"), 0);
  EXPECT_EQ(count("teacherTable"), 1);
  EXPECT_EQ(count("courseTable"), 1);
  EXPECT_EQ(count("resourceTable"), 2);
  EXPECT_EQ(count("imageTable"), 3);
  EXPECT_TRUE(files().exists("Quorvia/files.example/r/101.mp3"));
  // Everything but the lesson row is as it was.
  std::string after = snapshot();
  // The snapshot starts with lessonTable, so cutting at the teacherTable heading leaves the
  // remaining tables to compare.
  EXPECT_EQ(after.substr(after.find("[teacherTable]")),
            before.substr(before.find("[teacherTable]")));
}

TEST_F(FeedImport, SharedNamesShareRowsAndTheLastElementWins) {
  FeedLesson first;
  first.id = 1;
  first.courseId = 30;
  // Both lessons use the same deck, page and recording names under different courses, so they meet
  // in the same rows.
  first.decks = {{"shared", {{"p1", 2048, "http://h/first/1.png"}}}};
  first.sounds = {{"talk", 1024, "http://h/first.mp3"}};
  FeedLesson second;
  second.id = 2;
  second.courseId = 31;
  second.decks = {{"shared", {{"p1", 4096, "http://h/second/1.png"}}}};
  second.sounds = {{"talk", 3072, "http://h/second.mp3"}};
  ASSERT_TRUE(import(feedXml({first, second})));

  EXPECT_EQ(count("resourceTable"), 2);
  EXPECT_EQ(count("imageTable"), 1);
  EXPECT_EQ(count("courseTable"), 2);
  auto deck = resourceRow("shared");
  EXPECT_EQ(deck.getInt("foreignKey"), 31);
  // The size is that of the second deck, 4, and not the sum 2 + 4 of both.
  EXPECT_EQ(deck.getInt("size"), 4);
  auto page = imageRow("shared-o-p1");
  EXPECT_EQ(page.getText("url"), "http://h/second/1.png");
  EXPECT_EQ(page.getInt("size"), 4);
  auto recording = resourceRow("talk");
  EXPECT_EQ(recording.getInt("foreignKey"), 2);
  EXPECT_EQ(recording.getText("url"), "http://h/second.mp3");
  EXPECT_EQ(recording.getInt("size"), 3);
}

TEST_F(FeedImport, LessonMovesToTheAccountThatImportedItLast) {
  ASSERT_TRUE(import(feedXml({fullLesson()})));
  EXPECT_EQ(lessonRow(101).getText("userName"), "alice");
  // The lesson is keyed by its id without the user, so the second import takes the row over
  // instead of adding one for bob.
  activity.user->name = "bob";
  ASSERT_TRUE(import(feedXml({fullLesson()})));
  EXPECT_EQ(lessonRow(101).getText("userName"), "bob");
  EXPECT_EQ(count("lessonTable"), 1);
}

TEST_F(FeedImport, BareLessonIsStoredUnderIdZeroWithoutTeacherOrCourse) {
  ASSERT_TRUE(
      import("<Feed><Lessons><Lesson type=\"1\"><Remark>bare</Remark></Lesson>"
             "</Lessons></Feed>"));
  auto lesson = lessonRow(0);
  EXPECT_EQ(lesson.getText("remark"), "bare");
  // Missing numbers are stored as 0, whereas missing dates become NULL.
  EXPECT_EQ(lesson.getInt("teacherId", -1), 0);
  EXPECT_EQ(lesson.getInt("courseId", -1), 0);
  EXPECT_EQ(lesson.getInt("duration", -1), 0);
  EXPECT_TRUE(lesson.isNull("dateDate"));
  EXPECT_TRUE(lesson.isNull("updated"));
  EXPECT_EQ(count("teacherTable"), 0);
  EXPECT_EQ(count("courseTable"), 0);
}

TEST_F(FeedImport, QuoteCharactersRoundTrip) {
  // The quotes would end a string literal if the value were pasted into SQL, and they also pass
  // through the XML escaping, so an exact match covers both ways.
  const std::string tricky = "O'Brien said \"hi\"; '); DROP TABLE lessonTable; --";
  FeedLesson l = fullLesson();
  l.remark = tricky;
  l.teacherName = tricky;
  l.classTitle = tricky;
  l.decks[0].name = "deck 'quoted' \"name\"";
  ASSERT_TRUE(import(feedXml({l})));
  EXPECT_EQ(lessonRow(101).getText("remark"), tricky);
  EXPECT_EQ(row("SELECT name FROM teacherTable", {}).getText("name"), tricky);
  EXPECT_EQ(row("SELECT classTitle FROM courseTable", {}).getText("classTitle"), tricky);
  EXPECT_EQ(resourceRow("deck 'quoted' \"name\"").getInt("size"), 2);
  EXPECT_EQ(imageRow("deck 'quoted' \"name\"-o-p1").getText("resourceName"),
            "deck 'quoted' \"name\"");
}

TEST_F(FeedImport, OnlyTypesOneTwoAndThreeAreHandled) {
  struct Case {
    std::string type;
    bool stored;
  };
  // The type is read as a number: " 2 " is trimmed and "1.9" is cut to 1. "1a" is not a number,
  // and "12" shows that the whole value counts, not its first digit.
  const std::vector<Case> cases = {{"1", true},  {"2", true},   {" 2 ", true}, {"1.9", true},
                                   {"-", false}, {"", false},   {"0", false},  {"4", false},
                                   {"x", false}, {"-1", false}, {"1a", false}, {"12", false}};
  for (const auto& c : cases) {
    SCOPED_TRACE("type \"" + c.type + "\"");
    // Emptied for each case, so that a row counted below must come from this import.
    query("DELETE FROM lessonTable");
    query("DELETE FROM teacherTable");
    FeedLesson l = fullLesson();
    l.type = c.type;
    // Skipping an element is not an error, so the import still reports success.
    ASSERT_TRUE(import(feedXml({l})));
    EXPECT_EQ(count("lessonTable"), c.stored ? 1 : 0);
    EXPECT_EQ(count("teacherTable"), c.stored ? 1 : 0) << "a skipped element writes nothing";
  }
}

TEST_F(FeedImport, AnswersWithoutLessonsOrNotXmlChangeNothing) {
  ASSERT_TRUE(import(feedXml({fullLesson()})));
  // A state that differs from a fresh import, so that even importing the same lesson again with a
  // reset would change the snapshot.
  db().updateResourceLoadState("deckA", LoadState::Loaded);
  const std::string before = snapshot();
  struct Case {
    std::string answer;
    bool wellFormed;
  };
  FeedLesson removal;
  removal.type = "3";
  removal.id = 101;
  // The nested removals would delete lesson 101 if they were read, so an unchanged snapshot shows
  // that Lessons counts directly under Feed and in this exact spelling. The cut-off feeds show
  // that nothing is applied before the document ends properly. The last answer is given with its
  // length, so that the NUL byte does not end it.
  const std::vector<Case> cases = {
      {"<Feed/>", true},
      {"<Feed><Lessons/></Feed>", true},
      {"<Feed><Other>" + lessonXml(removal) + "</Other></Feed>", true},
      {"<Feed><Wrap><Lessons>" + lessonXml(removal) + "</Lessons></Wrap></Feed>", true},
      {"<Feed><lessons>" + lessonXml(removal) + "</lessons></Feed>", true},
      {"", false},
      {"-1", false},
      {"not xml at all", false},
      {"<Feed><Lessons>" + lessonXml(removal), false},
      {"<Feed><Lessons><Lesson type=\"3\"><Id>101</Id></Lesson></Lessons>", false},
      {std::string("<Feed>\0\xff\xfe<", 8), false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.answer);
    ::testing::internal::CaptureStderr();
    // The parser reports a malformed answer on stderr as well as by its result, so the output is
    // captured around the call.
    bool result = import(c.answer);
    std::string err = ::testing::internal::GetCapturedStderr();
    EXPECT_EQ(result, c.wellFormed);
    if (!c.wellFormed) {
      EXPECT_NE(err.find("not well-formed"), std::string::npos) << err;
    }
    EXPECT_EQ(snapshot(), before);
  }
}

TEST_F(FeedImport, NumbersAndDatesAreReadLeniently) {
  struct Case {
    std::string text;
    long long number;
  };
  // Fractions are cut towards zero, so 45.9 gives 45 and -3.7 gives -3. Outer blanks and an
  // exponent are accepted, but the whole text must be a decimal number: "4 5", hexadecimal, nan
  // and inf give 0.
  const std::vector<Case> numbers = {{"45", 45}, {" 45 \n", 45}, {"45.9", 45}, {"-3.7", -3},
                                     {"+8", 8},  {"1e3", 1000},  {"", 0},      {"abc", 0},
                                     {"4 5", 0}, {"0x10", 0},    {"nan", 0},   {"inf", 0}};
  for (const auto& c : numbers) {
    EXPECT_EQ(XmlParse::parseNumber(c.text), c.number) << '"' << c.text << '"';
  }

  struct DateCase {
    std::string text;
    std::string stored;  // "" for NULL
  };
  // A T as separator, missing seconds and single digits are accepted. The day must exist, so 29
  // February passes in 2028 and fails in 2026; hour 24 and a date without a time are refused.
  const std::vector<DateCase> dates = {
      {"2026-03-12 09:30:00", "2026-03-12 09:30:00"},
      {" 2026-03-12 09:30:05 ", "2026-03-12 09:30:05"},
      {"2026-03-12T09:30", "2026-03-12 09:30:00"},
      {"2026-3-2 9:05:07", "2026-03-02 09:05:07"},
      {"2028-02-29 00:00:00", "2028-02-29 00:00:00"},
      {"2026-02-29 00:00:00", ""},
      {"2026-13-01 00:00:00", ""},
      {"2026-03-12 24:00:00", ""},
      {"2026-03-12", ""},
      {"Thu Mar 12 2026 9:30:00 AM", ""},
      {"", ""},
  };
  for (const auto& c : dates) {
    SCOPED_TRACE(c.text);
    FeedLesson l;
    // The same id each time makes later cases updates of one row, so a refused date must also
    // replace the date stored before it with NULL.
    l.id = 5;
    l.start = c.text;
    l.updated = c.text;
    ASSERT_TRUE(import(feedXml({l})));
    auto lesson = lessonRow(5);
    if (c.stored.empty()) {
      EXPECT_TRUE(lesson.isNull("start"));
      EXPECT_TRUE(lesson.isNull("updated"));
    } else {
      EXPECT_EQ(lesson.getText("start"), c.stored);
      EXPECT_EQ(lesson.getText("updated"), c.stored);
    }
  }
  // Months, days and hours are padded to two digits in the stored form.
  EXPECT_EQ(XmlParse::toSqlDate(XmlParse::parseDate("2013-3-5 7:04:09")), "2013-03-05 07:04:09");
  // No date in gives no text out, which is what ends up as NULL in the row.
  EXPECT_FALSE(XmlParse::toSqlDate(std::nullopt));
}

}  // namespace
}  // namespace quorvia::testing
