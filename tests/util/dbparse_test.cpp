/*
 * Checks how DataBaseParse turns the stored rows of one account into the activity's lists:
 * upcoming and past lessons, reminders, prepare and local courseware, and what goes to the
 * download queue. Apart from one test that inserts bare lesson rows, the tests import a feed,
 * adjust rows or user settings, call load() and compare the lists with literal values. The
 * fixture's activity, database and download manager are shared by these steps, so rows and
 * settings have to be in place before load(). The feed dates lie around 2026-03-10 10:00:00, the
 * moment that divides upcoming from past lessons.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <set>

#include "sync_fixture.h"

namespace quorvia::testing {
namespace {

// Addresses nobody answers on; the transfers started here are abandoned unanswered.
std::string deadUrl(const std::string& file) { return "http://127.0.0.1:9/" + file; }

// Pages are named p1, p2 and so on, and their addresses end in the same 1-based number. Each page
// announces 2048 bytes, which a load shows as size 2, so a three-page deck is expected with size
// 6.
FeedDeck deck(const std::string& name, int pages = 2) {
  FeedDeck d{name, {}};
  for (int i = 1; i <= pages; ++i) {
    // The short page name is not what a load returns: page p1 of deck d1 comes back as "d1-o-p1".
    d.pages.push_back({"p" + std::to_string(i), 2048, deadUrl(name + "/" + std::to_string(i))});
  }
  return d;
}

// The 4096 bytes announced here come back from a load as size 4.
FeedSound sound(const std::string& name) { return {name, 4096, deadUrl(name + ".mp3")}; }

std::vector<std::string> names(const std::vector<std::shared_ptr<Resource>>& list) {
  std::vector<std::string> out;
  for (const auto& r : list) out.push_back(r->name);
  return out;
}

// Drops order and repeats, so a test using it checks membership alone. Where the order of a list
// matters, names() is compared instead.
std::set<std::string> nameSet(const std::vector<std::shared_ptr<Resource>>& list) {
  auto n = names(list);
  return {n.begin(), n.end()};
}

// Keeps the list's order, so comparing with a literal vector also checks the sorting by start
// time.
std::vector<int> ids(const std::vector<std::shared_ptr<Lesson>>& list) {
  std::vector<int> out;
  for (const auto& l : list) out.push_back(l->id);
  return out;
}

// Every courseware record reached through the loaded lessons, by name.
std::map<std::string, std::shared_ptr<Resource>> loadedItems(const Activity& activity) {
  std::map<std::string, std::shared_ptr<Resource>> out;
  // A deck of a course shared by two lessons is met twice but lands under one key, so the size of
  // the map counts distinct names.
  for (auto* list : {&activity.arrangementLessons, &activity.reviewLessons}) {
    for (const auto& l : *list) {
      for (const auto& r : l->resources) out[r->name] = r;
      for (const auto& r : l->course->resources) out[r->name] = r;
    }
  }
  return out;
}

// Activity and download manager outlive a single load, so a second load() in the same test has to
// replace what the first one left in the lists.
class Loader : public SyncTest {
 protected:
  void load() { DataBaseParse(activity, downLoadControl()).parseDataBase(); }

  // What the download manager was handed, in order: the item under way, then the queue.
  std::vector<std::string> handedOver() {
    auto& manager = downLoadControl();
    std::vector<std::string> out;
    // The item under way is held in nowResource and not in proLoads, so both are needed for the
    // full order. With nothing started and nothing queued the result is empty, which is what the
    // cases without auto-download expect.
    if (manager.nowResource) out.push_back(manager.nowResource->name);
    for (const auto& r : manager.proLoads) out.push_back(r->name);
    return out;
  }
};

// Runs the same twelve items through four combinations of network and user setting. Items are
// handed to the manager only when Wi-Fi and auto-download come together; in the other three cases
// the load merely sorts them into lists.
TEST_F(Loader, AutoDownloadRule) {
  // Two upcoming lessons and a past one; the items' load states are set below.
  FeedLesson first;
  first.id = 1;
  first.start = "2026-03-11 09:00:00";
  first.courseId = 30;
  first.decks = {deck("d1"), deck("d2"), deck("d3"), deck("d4")};
  first.sounds = {sound("r1"), sound("r1b")};
  FeedLesson second;
  second.id = 2;
  second.start = "2026-03-12 09:00:00";
  second.courseId = 31;
  second.decks = {deck("e1")};
  second.sounds = {sound("r2")};
  FeedLesson past;
  past.id = 3;
  past.start = "2026-03-01 09:00:00";
  past.courseId = 32;
  past.decks = {deck("f1"), deck("f2")};
  past.sounds = {sound("r3"), sound("r3b")};
  // Stored states by name: 9 is downloaded, 3 stopped, 1 left waiting. The five names not listed
  // (d2, d3, r1, f1, r3) stay at 0. With d1 downloaded, d2 becomes the first deck still to fetch,
  // and d4 shows that a stopped deck behind it is not picked up.
  const std::map<std::string, int> states = {{"d1", 9}, {"d4", 3}, {"r1b", 9}, {"e1", 1},
                                             {"r2", 1}, {"f2", 3}, {"r3b", 3}};

  // The handed items are compared in order because they form the queue, while the prepare list is
  // compared as a set.
  struct Case {
    NetworkTypeManager network;
    bool autoDown;
    std::vector<std::string> handed;
    std::set<std::string> prepare;
  };
  // The five items stored as 1 or 3. They belong in the prepare list whatever the network, and f2
  // and r3b show that this holds for a past lesson too.
  const std::set<std::string> waitingOrStopped = {"d4", "e1", "r2", "f2", "r3b"};
  const std::vector<Case> cases = {
      // Every recording of the upcoming lessons, and only the first deck not
      // downloaded; an item an earlier run left waiting (e1) is queued again.
      {NetworkTypeManager::Wifi,
       true,
       {"d2", "r1", "e1", "r2"},
       {"d2", "d4", "r1", "e1", "r2", "f2", "r3b"}},
      {NetworkTypeManager::Wifi, false, {}, waitingOrStopped},
      {NetworkTypeManager::Mobile, true, {}, waitingOrStopped},
      {NetworkTypeManager::Unknown, true, {}, waitingOrStopped},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::to_string(static_cast<int>(c.network)) +
                 (c.autoDown ? " auto-download on" : " auto-download off"));
    // Each case needs a clean start. A manager kept from the previous case would still show its
    // queue in handedOver(), and the Wi-Fi case leaves state 1 in the rows of what it handed over.
    // Deleting the rows makes the import create them anew.
    dropDownLoadControl();
    query("DELETE FROM resourceTable");
    ASSERT_TRUE(import(feedXml({first, second, past})));
    // This has to follow the import: after the delete there are no rows to update until the feed
    // has been stored.
    for (const auto& [name, state] : states)
      db().updateResourceLoadState(name, loadStateFromStored(state));
    downLoadControl();  // detects the network first, as at start-up
    // Replaces the detected network. Set before the manager exists, the value would be lost to the
    // detection.
    activity.networkType = c.network;
    activity.user->autoDownUnderWifi = c.autoDown;
    activity.isLogined = true;

    load();

    EXPECT_EQ(handedOver(), c.handed);
    EXPECT_EQ(nameSet(activity.prepareResources), c.prepare);
    // Downloaded items are local in every case; neither the network nor the user setting has a say
    // in it.
    EXPECT_EQ(nameSet(activity.localResources), (std::set<std::string>{"d1", "r1b"}));
    auto items = loadedItems(activity);
    // Six items of the first lesson, two of the second and four of the past one.
    ASSERT_EQ(items.size(), 12u);
    for (const auto& [name, item] : items) {
      SCOPED_TRACE(name);
      int stored = states.count(name) ? states.at(name) : 0;
      bool handed = std::find(c.handed.begin(), c.handed.end(), name) != c.handed.end();
      if (handed) {
        // The manager starts the first item at once, so only the front of the list is Loading. The
        // row holds 1 for that item as well as for the waiting ones, so the database does not tell
        // the two apart.
        EXPECT_EQ(item->loadState,
                  name == c.handed.front() ? LoadState::Loading : LoadState::Waiting);
        EXPECT_EQ(resourceRow(name).getInt("loadState"), 1);
      } else {
        // Left waiting by an earlier run and not queued again: stopped, so
        // that its row offers to download it again.
        if (stored == 1) stored = 3;
        // Memory and row have to agree here. With auto-download off, r2 goes from a stored 1 to 3
        // in both places, while d2, which was never touched, stays at 0.
        EXPECT_EQ(item->loadState, loadStateFromStored(stored));
        EXPECT_EQ(resourceRow(name).getInt("loadState"), stored);
      }
    }
  }
}

// Texts of any length from the feed are stored whole, and shown cut: titles
// and names after 200 characters, the remark after 2000, with "...".
TEST_F(Loader, OverlongTextsAreStoredWholeAndCutForDisplay) {
  // Appends whole units, so n counts characters even where one takes several bytes. Two hundred
  // times "王" is 600 bytes in UTF-8, and a cut made by bytes would not match the expectations
  // below.
  auto repeat = [](const std::string& unit, size_t n) {
    std::string s;
    for (size_t i = 0; i < n; ++i) s += unit;
    return s;
  };
  FeedLesson lesson;
  lesson.id = 1;
  lesson.courseId = 30;
  lesson.teacherId = 7;
  lesson.teacherName = repeat("王", 100000);
  // One character over the limit, so the title is cut and gets the dots. The class title below has
  // exactly 200 characters and has to come back unchanged.
  lesson.courseTitle = repeat("英", 201);
  lesson.classTitle = repeat("a", 200);
  lesson.remark = repeat("好", 100000);
  ASSERT_TRUE(import(feedXml({lesson})));
  activity.isLogined = true;
  load();
  ASSERT_EQ(activity.arrangementLessons.size(), 1u);
  const auto& loaded = *activity.arrangementLessons.front();
  EXPECT_EQ(loaded.teacher->name, repeat("王", 200) + "...");
  EXPECT_EQ(loaded.course->courseTitle, repeat("英", 200) + "...");
  EXPECT_EQ(loaded.course->classTitle, repeat("a", 200));
  EXPECT_EQ(loaded.remark, repeat("好", 2000) + "...");
  // Reads the rows themselves, which still hold 100000 characters, so the shortening belongs to
  // the load and not to the import.
  EXPECT_EQ(lessonRow(1).getText("remark"), lesson.remark);
  EXPECT_EQ(row("SELECT name FROM teacherTable WHERE teacherId = ?", {7}).getText("name"),
            lesson.teacherName);
}

TEST_F(Loader, AccountWithoutLessonsGetsEmptyListsAndQueuesNothing) {
  FeedLesson other;
  other.id = 1;
  other.courseId = 30;
  other.decks = {deck("d1")};
  // The user name at the time of the import decides who owns the lessons. These go to bob, so the
  // load for alice finds rows in the tables but none of her own.
  activity.user->name = "bob";
  ASSERT_TRUE(import(feedXml({other})));
  activity.user->name = "alice";
  // Entries put in by hand, so that an empty list afterwards shows it was cleared and not just
  // left alone.
  activity.arrangementLessons.push_back(Lesson::create());
  activity.localResources.push_back(std::make_shared<Resource>());
  activity.isLogined = true;
  load();
  EXPECT_TRUE(activity.arrangementLessons.empty());
  EXPECT_TRUE(activity.reviewLessons.empty());
  EXPECT_TRUE(activity.prepareResources.empty());
  EXPECT_TRUE(activity.localResources.empty());
  EXPECT_TRUE(activity.hourLessons.empty());
  EXPECT_TRUE(activity.dateLessons.empty());
  EXPECT_TRUE(activity.teachers.empty());
  EXPECT_TRUE(activity.courses.empty());
  EXPECT_TRUE(handedOver().empty());
}

// A dismissal takes a lesson out of its own reminder list and leaves the other list and the
// upcoming lessons as they are. Lesson 1 starts exactly 24 hours ahead and is in both reminder
// lists; lesson 2, five hours ahead, is in the hour list alone.
TEST_F(Loader, ReminderLists) {
  // Now is 2026-03-10 10:00:00.
  struct Row {
    int id;
    std::string start;
    bool dateDismissed, hourDismissed;
  };
  const std::vector<Row> rows = {
      {1, "2026-03-11 10:00:00", false, false},  // tomorrow, same hour: both
      {2, "2026-03-10 15:00:00", false, false},  // later today: hour-before only
      {3, "2026-03-11 12:00:00", true, true},    // both dismissed: neither
      {4, "2026-03-12 08:00:00", true, false},   // day-before dismissed
      {5, "2026-03-12 09:00:00", false, true},   // hour-before dismissed
      {6, "2026-03-10 10:00:00", false, false},  // starts this second: listed, not reminded
      {7, "2026-03-09 10:00:00", false, false},  // past
  };
  std::vector<FeedLesson> feed;
  for (const auto& r : rows) {
    FeedLesson l;
    l.id = r.id;
    l.start = r.start;
    feed.push_back(l);
  }
  ASSERT_TRUE(import(feedXml(feed)));
  // Dismissals change existing lesson rows, so they come after the import and before the load that
  // reads them.
  for (const auto& r : rows) {
    if (r.dateDismissed) db().updateLessonDateClock(r.id);
    if (r.hourDismissed) db().updateLessonHourClock(r.id);
  }
  load();
  // Sorted by start time and not by id: lesson 6 starts now, lesson 2 this afternoon, lesson 1
  // tomorrow at ten, lesson 3 at twelve. Index 3, checked below, is therefore lesson 3, the one
  // with both reminders dismissed.
  EXPECT_EQ(ids(activity.arrangementLessons), (std::vector<int>{6, 2, 1, 3, 4, 5}));
  EXPECT_EQ(ids(activity.reviewLessons), (std::vector<int>{7}));
  EXPECT_EQ(ids(activity.dateLessons), (std::vector<int>{1, 5}));
  EXPECT_EQ(ids(activity.hourLessons), (std::vector<int>{2, 1, 4}));
  EXPECT_TRUE(activity.arrangementLessons[3]->dateClock);
  EXPECT_TRUE(activity.arrangementLessons[3]->hourClock);
}

TEST_F(Loader, LessonsShareTeacherAndCourseRecordsAndDecksBelongToTheCourse) {
  FeedLesson a;
  a.id = 1;
  a.start = "2026-03-11 09:00:00";
  a.duration = 50;
  a.state = 2;
  a.remark = "first";
  a.teacherId = 7;
  a.teacherName = "Li Wei";
  a.courseId = 30;
  a.courseTitle = "English";
  a.classTitle = "Unit 1 Greetings and more";
  a.decks = {deck("d1", 3), deck("b0", 1)};  // storage order, not name order
  a.sounds = {sound("ra")};
  // The copy repeats teacher, course and decks, so the feed names the same course twice. Apart
  // from id, start and recording the two lessons are alike.
  FeedLesson b = a;
  b.id = 2;
  b.start = "2026-03-12 09:00:00";
  b.sounds = {sound("rb")};
  FeedLesson c;
  c.id = 3;
  c.start = "2026-03-05 09:00:00";
  c.teacherId = 8;
  c.teacherName = "Wang Fang";
  c.courseId = 31;
  c.decks = {{"empty", {}}};
  ASSERT_TRUE(import(feedXml({a, b, c})));
  // Leaves a deck row without any page rows, the case checked at the end of the test.
  query("DELETE FROM imageTable WHERE resourceName = 'empty'");
  activity.user->autoDownUnderWifi = false;
  load();

  ASSERT_EQ(activity.arrangementLessons.size(), 2u);
  ASSERT_EQ(activity.reviewLessons.size(), 1u);
  auto first = activity.arrangementLessons[0];
  auto second = activity.arrangementLessons[1];
  auto pastLesson = activity.reviewLessons[0];
  EXPECT_EQ(first->id, 1);
  EXPECT_EQ(first->duration, 50);
  EXPECT_EQ(first->state, 2);
  EXPECT_EQ(first->remark, "first");
  ASSERT_TRUE(first->dateDate);
  EXPECT_EQ(XmlParse::toSqlDate(first->dateDate), "2026-03-11 09:00:00");

  // Comparing shared pointers tests identity: both lessons hold the very same record and not two
  // equal copies, so a change to the teacher is seen through either lesson.
  EXPECT_EQ(first->teacher, second->teacher);
  EXPECT_EQ(first->teacher->name, "Li Wei");
  EXPECT_NE(first->teacher, pastLesson->teacher);
  EXPECT_EQ(first->course, second->course);
  EXPECT_NE(first->course, pastLesson->course);
  // The course is used by two lessons but points back to one, the earlier of them.
  EXPECT_EQ(first->course->lesson.lock(), first);
  EXPECT_EQ(first->course->classTitle, "Unit 1 Greetings and more");
  EXPECT_EQ(activity.teachers.size(), 2u);
  EXPECT_EQ(activity.courses.size(), 2u);
  // A fresh parser finds the records that the earlier load made, so the lookups work on what the
  // activity holds. An id that was not loaded gives null.
  DataBaseParse parse(activity, downLoadControl());
  EXPECT_EQ(parse.getTeacher(8), pastLesson->teacher);
  EXPECT_EQ(parse.getCourse(30), first->course);
  EXPECT_EQ(parse.getCourse(99), nullptr);

  // The course's decks are read once and belong to the course; recordings to their lesson.
  const auto& decks = first->course->resources;
  ASSERT_EQ(names(decks), (std::vector<std::string>{"d1", "b0"}));
  for (const auto& d : decks) {
    EXPECT_EQ(d->type, "pdf");
    EXPECT_EQ(d->course.lock(), first->course);
    EXPECT_TRUE(d->lesson.expired());
    ASSERT_TRUE(d->url);
    EXPECT_EQ(*d->url, "");
  }
  ASSERT_TRUE(decks[0]->images);
  ASSERT_EQ(decks[0]->images->size(), 3u);
  EXPECT_EQ(decks[0]->size, 6);
  // Page numbers count from 0 while names and addresses count from 1: page 0 is "d1-o-p1" and its
  // address ends in "d1/1".
  for (int i = 0; i < 3; ++i) {
    const auto& page = (*decks[0]->images)[i];
    EXPECT_EQ(page->page, i);
    EXPECT_EQ(page->name, "d1-o-p" + std::to_string(i + 1));
    EXPECT_EQ(page->size, 2);
    EXPECT_EQ(page->url, deadUrl("d1/" + std::to_string(i + 1)));
    EXPECT_EQ(page->resource.lock(), decks[0]);
  }
  EXPECT_EQ(names(first->resources), (std::vector<std::string>{"ra"}));
  EXPECT_EQ(names(second->resources), (std::vector<std::string>{"rb"}));
  EXPECT_EQ(first->resources[0]->lesson.lock(), first);
  EXPECT_EQ(first->resources[0]->url, deadUrl("ra.mp3"));
  EXPECT_EQ(first->resources[0]->size, 4);
  // A deck whose pages are missing is listed with an empty page list.
  ASSERT_EQ(pastLesson->course->resources.size(), 1u);
  ASSERT_TRUE(pastLesson->course->resources[0]->images);
  EXPECT_TRUE(pastLesson->course->resources[0]->images->empty());
}

TEST_F(Loader, MissingTeacherAndCourseRowsLeaveRecordsWithOnlyTheirIds) {
  // Stores two upcoming lessons that refer to teacher 77 and course 88 without writing a row for
  // either, so the load finds the ids but nothing behind them.
  for (int id : {1, 2}) {
    Lesson lesson;
    lesson.id = id;
    lesson.dateDate = localTime(2026, 3, 11 + id, 9, 0, 0);
    lesson.teacher->id = 77;
    lesson.course->id = 88;
    db().insertLesson(lesson, "alice");
  }
  load();
  ASSERT_EQ(activity.arrangementLessons.size(), 2u);
  auto first = activity.arrangementLessons[0];
  auto second = activity.arrangementLessons[1];
  // Not cached: each lesson reads the teacher row again and keeps its own record.
  EXPECT_NE(first->teacher, second->teacher);
  EXPECT_NE(first->course, second->course);
  for (const auto& l : {first, second}) {
    EXPECT_EQ(l->teacher->id, 77);
    EXPECT_EQ(l->teacher->name, "");
    EXPECT_EQ(l->course->id, 88);
    EXPECT_EQ(l->course->classTitle, "");
    EXPECT_TRUE(l->course->resources.empty());
  }
  // Records that hold nothing but an id are kept out of the activity's lists, so a later lookup by
  // id cannot return one of them.
  EXPECT_TRUE(activity.teachers.empty());
  EXPECT_TRUE(activity.courses.empty());
}

TEST_F(Loader, ListCountsLimitWhatIsLoadedAndListed) {
  std::vector<FeedLesson> feed;
  const std::vector<std::string> starts = {"2026-03-11 09:00:00", "2026-03-12 09:00:00",
                                           "2026-03-09 09:00:00", "2026-03-08 09:00:00"};
  for (int i = 0; i < 4; ++i) {
    FeedLesson l;
    l.id = i + 1;
    l.start = starts[i];
    l.sounds = {sound("rec" + std::to_string(i + 1))};
    feed.push_back(l);
  }
  ASSERT_TRUE(import(feedXml(feed)));
  // Marks all four recordings as downloaded, so that any lesson that is loaded shows up in the
  // local list through its recording.
  for (int i = 1; i <= 4; ++i)
    db().updateResourceLoadState("rec" + std::to_string(i), LoadState::Loaded);
  // Each count limits its own list, and the lesson nearest to the present is the one kept: 1
  // before 2 among the upcoming, 3 before 4 among the past.
  activity.user->lessonArrangementCount = 1;
  activity.user->lessonReviewCount = 1;
  load();
  EXPECT_EQ(ids(activity.arrangementLessons), (std::vector<int>{1}));
  EXPECT_EQ(ids(activity.reviewLessons), (std::vector<int>{3}));
  // The downloaded recordings of the lessons beyond the counts are in no list.
  EXPECT_EQ(nameSet(activity.localResources), (std::set<std::string>{"rec1", "rec3"}));
}

TEST_F(Loader, ListsAreNewestFirst) {
  FeedLesson l;
  l.id = 1;
  l.sounds = {sound("a"), sound("b"), sound("c"), sound("d"), sound("e")};
  ASSERT_TRUE(import(feedXml({l})));
  const std::vector<std::pair<std::string, SqlValue>> dates = {{"a", "2026-03-01 10:00:00"},
                                                               {"b", "2026-03-03 10:00:00"},
                                                               {"c", "not a date"},
                                                               {"d", "2026-03-02 10:00:00"},
                                                               {"e", "2026-03-03 10:00:00"}};
  // State and time are set in one statement, so all five items are local and carry exactly the
  // listed time. By time, b and e come first, then d, then a.
  for (const auto& [name, date] : dates) {
    query("UPDATE resourceTable SET loadState = 9, dateDate = ? WHERE resourceName = ?",
          {date, name});
  }
  load();
  // Equal times keep the order in which they were met; an unreadable time goes last.
  EXPECT_EQ(names(activity.localResources), (std::vector<std::string>{"b", "e", "d", "a", "c"}));
}

// What the lists show of an account, line by line: the lessons with their
// teacher, course, decks with their pages and recordings, then the prepare and
// local lists.
std::string described(const Activity& activity) {
  std::string out;
  auto items = [&out](const std::vector<std::shared_ptr<Resource>>& list) {
    for (const auto& r : list) {
      out += " " + r->name + ":" + std::to_string(static_cast<int>(r->loadState));
      // A recording has no page list and ends after its state, as in "r1:9". A deck whose page
      // list is empty still prints "[]", so the two cases stay distinct in the text.
      if (!r->images) continue;
      out += "[";
      for (const auto& page : *r->images) {
        out += page->name + "#" + std::to_string(page->page) + " ";
        // The way back from page to deck is checked while the text is built, so each call of this
        // function covers it.
        EXPECT_EQ(page->resource.lock(), r);
      }
      out += "]";
    }
  };
  for (auto* list : {&activity.arrangementLessons, &activity.reviewLessons}) {
    for (const auto& l : *list) {
      out += std::to_string(l->id) + " " + l->teacher->name + " " + l->course->classTitle + ":";
      items(l->course->resources);
      out += " /";
      items(l->resources);
      out += "\n";
    }
    out += "--\n";
  }
  items(activity.prepareResources);
  out += "\n";
  items(activity.localResources);
  return out;
}

// Takes alice's lists as text, adds forty lessons of another account, loads again and expects the
// same text. An order that merely fell out of the way the rows were read, and not out of the
// sorting, could differ between the two loads.
TEST_F(Loader, AnAccountLoadsTheSameWhetherItOwnsMostOfTheStoredRowsOrFewOfThem) {
  // Decks in storage order (not by name), a deck without pages, a course
  // shared by two lessons, recordings in storage order, a lesson without a
  // course row, one beyond the list count, and pages whose page numbers a
  // later feed changed, so that their storage order is not the page order.
  FeedLesson a;
  a.id = 10;
  a.start = "2026-03-11 09:00:00";
  a.teacherId = 7;
  a.teacherName = "Li";
  a.courseId = 30;
  a.classTitle = "Unit 1 Shared";
  a.decks = {deck("d1", 3), deck("b0", 1), {"empty", {}}};
  a.sounds = {sound("r2"), sound("r1")};
  FeedLesson b = a;
  b.id = 11;
  b.start = "2026-03-12 09:00:00";
  b.sounds = {sound("rb")};
  FeedLesson c;
  c.id = 12;
  c.start = "2026-03-05 09:00:00";
  c.teacherId = 8;
  c.teacherName = "Wang";
  c.courseId = 31;
  c.classTitle = "Unit 2 Past";
  c.decks = {deck("dc", 3)};
  c.sounds = {sound("rc")};
  FeedLesson noCourse;
  noCourse.id = 13;
  noCourse.start = "2026-03-04 09:00:00";
  noCourse.sounds = {sound("rn")};
  FeedLesson beyond = c;
  beyond.id = 14;
  beyond.start = "2026-03-01 09:00:00";
  beyond.courseId = 32;
  beyond.decks = {deck("dx")};
  beyond.sounds = {sound("rx")};
  ASSERT_TRUE(import(feedXml({a, b, c, noCourse, beyond})));
  FeedDeck turned = deck("dc", 3);
  // Turns p1, p2, p3 into p3, p1, p2. After the second import p3 is page 0, although its row was
  // first stored as the last page, hence "dc-o-p3#0" below.
  std::rotate(turned.pages.begin(), turned.pages.begin() + 2, turned.pages.end());
  c.decks = {turned};
  ASSERT_TRUE(import(feedXml({a, b, c, noCourse, beyond})));
  query("DELETE FROM imageTable WHERE resourceName = 'empty'");
  // Set after the second import, so r1 is the one local item and dc the one in the prepare list.
  db().updateResourceLoadState("r1", LoadState::Loaded);
  db().updateResourceLoadState("dc", LoadState::Stopped);
  activity.user->autoDownUnderWifi = false;
  activity.user->lessonArrangementCount = 10;
  // Past lessons are taken newest first: 12 of 5 March, then 13 of 4 March. Lesson 14 of 1 March
  // falls outside, and dx and rx appear nowhere in the text.
  activity.user->lessonReviewCount = 2;

  load();
  const std::string alone = described(activity);
  EXPECT_EQ(alone,
            "10 Li Unit 1 Shared: d1:0[d1-o-p1#0 d1-o-p2#1 d1-o-p3#2 ] b0:0[b0-o-p1#0 ] "
            "empty:0[] / r2:0 r1:9\n"
            "11 Li Unit 1 Shared: d1:0[d1-o-p1#0 d1-o-p2#1 d1-o-p3#2 ] b0:0[b0-o-p1#0 ] "
            "empty:0[] / rb:0\n"
            "--\n"
            "12 Wang Unit 2 Past: dc:3[dc-o-p3#0 dc-o-p1#1 dc-o-p2#2 ] / rc:0\n"
            "13  : / rn:0\n"
            "--\n"
            " dc:3[dc-o-p3#0 dc-o-p1#1 dc-o-p2#2 ]\n"
            " r1:9");

  // Another account on the device with many times as many rows: the same
  // account now owns a small part of each table.
  std::vector<FeedLesson> other;
  // Half of the lessons are upcoming and half past, each with a course, a three-page deck and a
  // recording of its own: 120 page rows beside the few of alice.
  for (int i = 0; i < 40; ++i) {
    FeedLesson l;
    l.id = 1000 + i;
    l.start = i % 2 ? "2026-03-20 09:00:00" : "2026-02-20 09:00:00";
    // The same teacher under the same name as in alice's feed, so this import gives her no
    // different teacher text.
    l.teacherId = 7;
    l.teacherName = "Li";
    l.courseId = 1000 + i;
    l.decks = {deck("other-" + std::to_string(i), 3)};
    l.sounds = {sound("other-rec-" + std::to_string(i))};
    other.push_back(l);
  }
  // The name is switched for the import alone and set back before the load, which reads the
  // lessons of the current user.
  activity.user->name = "bob";
  ASSERT_TRUE(import(feedXml(other)));
  activity.user->name = "alice";
  load();
  EXPECT_EQ(described(activity), alone);
}

TEST_F(Loader, ADatabaseOfTheVersionBeforeGetsTheLessonsIndexAndLoadsAsBefore) {
  FeedLesson up;
  up.id = 1;
  up.start = "2026-03-11 09:00:00";
  up.courseId = 30;
  up.decks = {deck("d1")};
  up.sounds = {sound("r1")};
  FeedLesson past = up;
  past.id = 2;
  past.start = "2026-03-09 09:00:00";
  past.courseId = 31;
  past.decks = {deck("d2")};
  past.sounds = {sound("r2")};
  ASSERT_TRUE(import(feedXml({up, past})));
  activity.user->autoDownUnderWifi = false;
  load();
  const std::string before = described(activity);
  ASSERT_EQ(activity.arrangementLessons.size() + activity.reviewLessons.size(), 2u);
  // Asks the database anew at each call, so the same function serves before and after the restart.
  // The result is compared as a complete set, so a leftover old index would show as well.
  auto indexes = [this] {
    std::set<std::string> out;
    for (const auto& row : query("SELECT name FROM sqlite_master WHERE type = 'index' AND "
                                 "tbl_name = 'lessonTable'"))
      out.insert(row.getText("name"));
    return out;
  };
  EXPECT_EQ(indexes(), (std::set<std::string>{"lessonTableUserDateRows"}));

  // The lessons' index as the version before made it.
  query("DROP INDEX lessonTableUserDateRows");
  query("CREATE INDEX lessonTableUserDate ON lessonTable (userName, dateDate)");
  // Starting again on the same database has to replace the old index with the new one. The clock
  // is set again after it, because the lessons of 9 and 11 March must still lie on either side of
  // the present.
  start();
  setLocalNow(2026, 3, 10, 10, 0, 0);
  EXPECT_EQ(indexes(), (std::set<std::string>{"lessonTableUserDateRows"}));
  load();
  EXPECT_EQ(described(activity), before);
  // The sign-in's read of the known lessons is served by the same index.
  EXPECT_EQ(rowsOf([&](auto fn) { db().selectUpcomingLessonKeys("alice", 10, fn); }).size(), 1u);
  EXPECT_EQ(rowsOf([&](auto fn) { db().selectPastLessonKeys("alice", 10, fn); }).size(), 1u);
}

// The number of statements must not grow with the number of lessons. A load that read a course,
// its pages or a teacher separately for each lesson would need far more statements for 62 lessons
// than for 2.
TEST_F(Loader, ReadsAsManyStatementsForALargeAccountAsForASmallOne) {
  // Lessons of their own courses, teachers and recordings, upcoming and past.
  auto account = [](int first, int count) {
    std::vector<FeedLesson> feed;
    for (int i = 0; i < count; ++i) {
      FeedLesson l;
      l.id = first + i;
      l.start = i % 2 ? "2026-03-20 09:00:00" : "2026-02-20 09:00:00";
      l.teacherId = first + i;
      l.teacherName = "T";
      l.courseId = first + i;
      l.decks = {deck("deck-" + std::to_string(first + i))};
      l.sounds = {sound("rec-" + std::to_string(first + i))};
      feed.push_back(l);
    }
    return feedXml(feed);
  };
  auto statementsOfALoad = [this] {
    int statements = 0;
    // The hook holds a reference to a local variable, so it has to be taken out again before this
    // function returns.
    db().afterStatement = [&statements] { ++statements; };
    load();
    db().afterStatement = nullptr;
    return statements;
  };
  // Both counts lie above the 31 lessons that each list reaches in the end, so no limit hides a
  // growing number of reads.
  activity.user->lessonArrangementCount = 99;
  activity.user->lessonReviewCount = 99;
  // Only the load's reads are counted: nothing is handed to the download manager.
  activity.user->autoDownUnderWifi = false;
  ASSERT_TRUE(import(account(1, 2)));
  const int small = statementsOfALoad();
  ASSERT_EQ(activity.arrangementLessons.size() + activity.reviewLessons.size(), 2u);
  // Adds sixty lessons to the two already stored, with ids from 100 on so that none is replaced.
  ASSERT_TRUE(import(account(100, 60)));
  EXPECT_EQ(statementsOfALoad(), small);
  ASSERT_EQ(activity.arrangementLessons.size() + activity.reviewLessons.size(), 62u);
  EXPECT_EQ(activity.courses.size(), 62u);
  // Shows that the constant number of reads still brings each course its own deck with both pages.
  for (const auto& course : activity.courses) {
    ASSERT_EQ(course->resources.size(), 1u);
    EXPECT_EQ(course->resources[0]->images->size(), 2u);
  }
}

}  // namespace
}  // namespace quorvia::testing
