/*
 * Lets a test import lesson feeds into a test database and look at the rows and downloads that
 * follow. SyncTest sits on the database fixture and clears the download manager on both sides of a
 * test. A test fills FeedLesson values, feedXml turns them into one document, import hands it to
 * XmlParse under the current user name, and the row helpers or snapshot read back what was stored.
 * pump drives the application frame by frame when a test has to wait for transfers.
 */
#pragma once

#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <map>
#include <string>
#include <thread>
#include <vector>

#include "db_fixture.h"
#include "util/DataBaseParse.h"
#include "util/DownLoadControl.h"
#include "util/XmlParse.h"

namespace quorvia::testing {

// The database fixture with a signed-in account, a fixed local time and a
// download manager made for this test's application.
class SyncTest : public DataBaseTest {
 protected:
  void SetUp() override {
    // A manager left by an earlier test is dropped before the base fixture sets up the next
    // application.
    dropDownLoadControl();
    DataBaseTest::SetUp();
    setLocalNow(2026, 3, 10, 10, 0, 0);
    activity.user->name = "alice";
  }
  void TearDown() override {
    // The manager goes before the base fixture takes down what it was made for.
    dropDownLoadControl();
    DataBaseTest::TearDown();
  }

  // The parser is made anew with the name the user has at this moment, so a test can change
  // activity.user->name between two imports to act as another account.
  bool import(const std::string& xml) {
    return XmlParse(activity.user->name).parseActivityXml(xml);
  }

  // Runs frames until the condition holds (real time: the transfers are real).
  // `eachFrame` runs after every frame.
  bool pump(const std::function<bool()>& done, const std::function<void()>& eachFrame = {},
            std::chrono::milliseconds limit = std::chrono::seconds(30)) {
    auto end = std::chrono::steady_clock::now() + limit;
    // The condition is tested before the deadline and before a frame, so one that already holds
    // returns true without stepping.
    while (!done()) {
      if (std::chrono::steady_clock::now() > end) return false;
      harness->step();
      if (eachFrame) eachFrame();
      std::this_thread::sleep_for(std::chrono::microseconds(500));
    }
    return true;
  }
  void pumpFor(std::chrono::milliseconds span) {
    // A condition that never holds leaves the deadline as the way out, so the false that comes
    // back means nothing here.
    pump([] { return false; }, {}, span);
  }
  bool downloadsIdle() {
    auto& manager = downLoadControl();
    // Both must hold: nothing marked as loading and nothing left in proLoads.
    return !manager.isLoading && manager.proLoads.empty();
  }

  // Every row of every table as text, to tell whether anything changed.
  std::string snapshot() {
    std::string out;
    for (const char* table : {"lessonTable", "teacherTable", "courseTable", "resourceTable",
                              "imageTable", "userTable"}) {
      out += std::string("[") + table + "]\n";
      // Sorting by the first column keeps storage order out of the text, so a row that merely
      // moved does not count as a change.
      for (const auto& row : query(std::string("SELECT * FROM ") + table + " ORDER BY 1")) {
        for (const auto& [name, value] : row.columns) out += name + "=" + value.toText() + ";";
        out += "\n";
      }
    }
    return out;
  }

  // One row by its key, or an empty row.
  SqlRow row(const std::string& sql, std::vector<SqlValue> parameters) {
    auto rows = query(sql, std::move(parameters));
    // Extra rows fail the test but do not stop it; the first one is still returned.
    EXPECT_LE(rows.size(), 1u) << sql;
    return rows.empty() ? SqlRow{} : rows.front();
  }
  SqlRow lessonRow(int id) {
    // dateDate is read twice: through datetime() as text to compare, and raw, so that a test can
    // check its storage type.
    return row(
        "SELECT lessonId, duration, datetime(dateDate) AS start, state, remark, userName, "
        "dateClock, hourClock, courseId, teacherId, datetime(lastUpdateTime) AS updated, "
        "dateDate FROM lessonTable WHERE lessonId = ?",
        {id});
  }
  SqlRow resourceRow(const std::string& name) {
    return row("SELECT * FROM resourceTable WHERE resourceName = ?", {name});
  }
  SqlRow imageRow(const std::string& name) {
    return row("SELECT * FROM imageTable WHERE imageName = ?", {name});
  }
  int count(const std::string& table) {
    // COUNT(*) yields one row even for an empty table, so index 0 exists.
    return static_cast<int>(query("SELECT COUNT(*) AS n FROM " + table)[0].getInt("n"));
  }
};

// Pieces of a lesson feed.
struct FeedPage {
  std::string name;
  long long size = 0;
  std::string url;
};

struct FeedDeck {
  std::string name;
  std::vector<FeedPage> pages;
};

struct FeedSound {
  std::string name;
  long long size = 0;
  std::string url;
};

struct FeedLesson {
  std::string type = "1";  // "-" leaves the attribute out
  int id = 0;
  std::string start = "2026-03-12 09:30:00";
  int duration = 45;
  int state = 1;
  std::string remark;
  int teacherId = 0;  // 0: no Teacher element
  std::string teacherName;
  std::string iconUrl;
  int courseId = 0;  // 0: no Course element
  std::string courseTitle = "English";
  std::string classTitle = "Unit 1 Greetings";
  std::vector<FeedDeck> decks;
  std::vector<FeedSound> sounds;
  std::string updated = "2026-03-01 08:00:00";
};

// Reads the source one character at a time, so the ampersand that a replacement brings in is not
// escaped again.
inline std::string escapeXml(const std::string& s) {
  std::string out;
  for (char c : s) {
    switch (c) {
      case '&':
        out += "&amp;";
        break;
      case '<':
        out += "&lt;";
        break;
      case '>':
        out += "&gt;";
        break;
      case '"':
        out += "&quot;";
        break;
      case '\'':
        out += "&apos;";
        break;
      default:
        out += c;
    }
  }
  return out;
}

inline std::string leaf(const char* name, const std::string& value) {
  return std::string("<") + name + ">" + escapeXml(value) + "</" + name + ">";
}

// Decks go inside Course and sounds into the lesson's own Resources, so a lesson with courseId 0
// loses its decks but keeps its sounds.
inline std::string lessonXml(const FeedLesson& l) {
  std::string x = "<Lesson";
  if (l.type != "-") x += " type=\"" + escapeXml(l.type) + "\"";
  x += ">";
  x += leaf("Id", std::to_string(l.id)) + leaf("DateDate", l.start) +
       leaf("Duration", std::to_string(l.duration)) + leaf("State", std::to_string(l.state)) +
       leaf("Remark", l.remark);
  if (l.teacherId) {
    x += "<Teacher>" + leaf("Id", std::to_string(l.teacherId)) + leaf("Name", l.teacherName) +
         leaf("IconUrl", l.iconUrl) + "</Teacher>";
  }
  if (l.courseId) {
    x += "<Course>" + leaf("Id", std::to_string(l.courseId)) + leaf("CourseTitle", l.courseTitle) +
         leaf("ClassTitle", l.classTitle) + "<Resources>";
    for (const auto& d : l.decks) {
      x += "<Pdf>" + leaf("Name", d.name) + "<Images>";
      for (const auto& p : d.pages) {
        x += "<Image>" + leaf("Name", p.name) + leaf("Size", std::to_string(p.size)) +
             leaf("Url", p.url) + "</Image>";
      }
      x += "</Images></Pdf>";
    }
    x += "</Resources></Course>";
  }
  x += "<Resources>";
  for (const auto& s : l.sounds) {
    x += "<Sound>" + leaf("Name", s.name) + leaf("Size", std::to_string(s.size)) +
         leaf("Url", s.url) + "</Sound>";
  }
  x += "</Resources>";
  x += leaf("LastUpdateTime", l.updated) + "</Lesson>";
  return x;
}

inline std::string feedXml(const std::vector<FeedLesson>& lessons) {
  std::string x = "<?xml version=\"1.0\" encoding=\"UTF-8\"?><Feed><Lessons>";
  for (const auto& l : lessons) x += lessonXml(l);
  return x + "</Lessons></Feed>";
}

}  // namespace quorvia::testing
