#include <gtest/gtest.h>
#include <sched.h>
#include <signal.h>
#include <sqlite3.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <mutex>
#include <string>
#include <vector>

#include <pugixml.hpp>

#include "object/EventManager.h"
#include "support/ServerThread.h"
#include "sync_fixture.h"
#include "util/SignInController.h"
#include "view/mainPanel/viewPanel/loginPanel/ContentPanel.h"

namespace quorvia::testing {
namespace {

using ImportTransaction = SyncTest;

// A lesson with a teacher, a course of `decks` decks of `pages` pages and a recording.
FeedLesson lessonWith(int id, int decks = 1, int pages = 3) {
  FeedLesson l;
  l.id = id;
  l.remark = "Remark " + std::to_string(id);
  l.teacherId = 1 + id % 3;
  l.teacherName = "Teacher " + std::to_string(l.teacherId);
  l.iconUrl = "http://127.0.0.1:9/t/" + std::to_string(l.teacherId) + ".png";
  l.courseId = 100 + id;
  for (int d = 0; d < decks; ++d) {
    FeedDeck deck{"deck-" + std::to_string(id) + "-" + std::to_string(d), {}};
    for (int p = 0; p < pages; ++p) {
      deck.pages.push_back({"p" + std::to_string(p), 150000,
                            "http://127.0.0.1:9/" + deck.name + "/" + std::to_string(p) + ".png"});
    }
    l.decks.push_back(deck);
  }
  l.sounds = {{"rec-" + std::to_string(id), 2048000,
               "http://127.0.0.1:9/r/" + std::to_string(id) + ".mp3"}};
  return l;
}

std::vector<FeedLesson> lessons(int first, int count, int decks = 1, int pages = 3) {
  std::vector<FeedLesson> out;
  for (int i = 0; i < count; ++i) out.push_back(lessonWith(first + i, decks, pages));
  return out;
}

// Rows of a table as another connection (another reader) sees them.
int countFromOutside(const std::string& file, const char* table) {
  sqlite3* other = nullptr;
  int n = -1;
  if (sqlite3_open_v2(file.c_str(), &other, SQLITE_OPEN_READONLY, nullptr) == SQLITE_OK) {
    sqlite3_stmt* st = nullptr;
    std::string sql = std::string("SELECT COUNT(*) FROM ") + table;
    if (sqlite3_prepare_v2(other, sql.c_str(), -1, &st, nullptr) == SQLITE_OK &&
        sqlite3_step(st) == SQLITE_ROW)
      n = sqlite3_column_int(st, 0);
    sqlite3_finalize(st);
  }
  sqlite3_close(other);
  return n;
}

// Runs `body` in a child process and returns what it reported ("" when all
// went well), or how the child ended when it did not report.
struct ChildEnd {
  std::string report;
  bool reported = false;
  int signal = 0;
};
// Forks only a process of one thread (the caller drops its application
// first): a lock that another thread, such as the HTTP worker, held at the
// fork would stay locked in the child for good, and the child would hang.
ChildEnd inChild(const std::function<std::string()>& body) {
  std::error_code ec;
  auto threads = std::distance(std::filesystem::directory_iterator("/proc/self/task", ec),
                               std::filesystem::directory_iterator());
  if (threads != 1) return {"the test process runs " + std::to_string(threads) + " threads", true};
  int fds[2];
  if (pipe(fds) != 0) return {"no pipe", true, 0};
  pid_t pid = fork();
  if (pid == 0) {
    close(fds[0]);
    std::string report = "ok:" + body();
    ssize_t written = write(fds[1], report.data(), report.size());
    (void)written;
    // No destructors: the parent's threads and services do not exist here.
    _exit(0);
  }
  close(fds[1]);
  std::string text;
  char buffer[512];
  ssize_t n;
  while ((n = read(fds[0], buffer, sizeof buffer)) > 0) text.append(buffer, static_cast<size_t>(n));
  close(fds[0]);
  int status = 0;
  waitpid(pid, &status, 0);
  ChildEnd end;
  end.reported = text.rfind("ok:", 0) == 0;
  end.report = end.reported ? text.substr(3) : text;
  end.signal = WIFSIGNALED(status) ? WTERMSIG(status) : 0;
  return end;
}

bool writeFile(const std::string& path, const std::string& text) {
  std::ofstream out(path);
  out << text;
  return static_cast<bool>(out);
}

// A private mount namespace with a small tmpfs at `dir` (in a child process).
// Empty when mounted, else why not.
std::string mountSmallFileSystem(const std::string& dir, const char* size) {
  if (unshare(CLONE_NEWNS) != 0) {
    // Not root: a user namespace of our own maps us to root inside it.
    uid_t uid = getuid();
    gid_t gid = getgid();
    if (unshare(CLONE_NEWUSER | CLONE_NEWNS) != 0)
      return std::string("no mount namespace: ") + std::strerror(errno);
    writeFile("/proc/self/setgroups", "deny");
    writeFile("/proc/self/uid_map", "0 " + std::to_string(uid) + " 1");
    writeFile("/proc/self/gid_map", "0 " + std::to_string(gid) + " 1");
  }
  if (mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0)
    return std::string("cannot make mounts private: ") + std::strerror(errno);
  std::string options = std::string("size=") + size;
  if (mount("tmpfs", dir.c_str(), "tmpfs", MS_NOSUID | MS_NODEV, options.c_str()) != 0)
    return std::string("cannot mount tmpfs: ") + std::strerror(errno);
  return {};
}

}  // namespace

TEST_F(ImportTransaction, FeedNumbersBeyondAnyRangeAreStoredSaturatedNotWrapped) {
  FeedLesson l = lessonWith(1);
  l.decks[0].pages = {{"p0", 1, "u0"}, {"p1", 2, "u1"}, {"p2", 3, "u2"}, {"p3", 4, "u3"}};
  l.sounds[0].size = 5;
  std::string xml = feedXml({l});
  auto setSize = [&xml](long long marker, const std::string& text) {
    std::string from = "<Size>" + std::to_string(marker) + "</Size>";
    xml.replace(xml.find(from), from.size(), "<Size>" + text + "</Size>");
  };
  setSize(1, "99999999999999999999");
  setSize(2, "99999999999999999999");
  setSize(3, "-5000");
  setSize(4, "4096");
  setSize(5, "1e300");
  EXPECT_EQ(XmlParse(activity.user->name).importActivityXml(xml), XmlParse::ImportResult::Ok);
  EXPECT_EQ(imageRow("deck-1-0-o-p0").getInt("size"), INT_MAX);
  EXPECT_EQ(imageRow("deck-1-0-o-p1").getInt("size"), INT_MAX);
  EXPECT_EQ(imageRow("deck-1-0-o-p2").getInt("size"), 0);  // no negative sizes
  EXPECT_EQ(imageRow("deck-1-0-o-p3").getInt("size"), 4);
  EXPECT_EQ(resourceRow("deck-1-0").getInt("size"), INT_MAX);  // the sum stops at the top
  EXPECT_EQ(resourceRow("rec-1").getInt("size"), INT_MAX);
}

TEST_F(ImportTransaction, AFailingStatementSkipsOnlyItselfAndTheRestIsKept) {
  // The file refuses two rows, as a damaged or constrained row would be refused.
  query(
      "CREATE TRIGGER refuseLesson BEFORE INSERT ON lessonTable WHEN NEW.lessonId = 2 "
      "BEGIN SELECT RAISE(ABORT, 'refused'); END");
  query(
      "CREATE TRIGGER refusePage BEFORE INSERT ON imageTable WHEN NEW.imageName = 'deck-3-0-o-p1' "
      "BEGIN SELECT RAISE(ABORT, 'refused'); END");
  EXPECT_EQ(XmlParse(activity.user->name).importActivityXml(feedXml(lessons(1, 3))),
            XmlParse::ImportResult::Ok);
  EXPECT_EQ(count("lessonTable"), 2);
  EXPECT_EQ(lessonRow(1).getInt("lessonId"), 1);
  EXPECT_TRUE(lessonRow(2).columns.empty());
  EXPECT_EQ(lessonRow(3).getInt("lessonId"), 3);
  // Everything else of lesson 2 and the other pages of deck 3 are stored.
  EXPECT_EQ(row("SELECT * FROM courseTable WHERE courseId = ?", {102}).getInt("courseId"), 102);
  EXPECT_EQ(resourceRow("rec-2").getText("type"), "audio");
  EXPECT_EQ(count("imageTable"), 8);
  EXPECT_TRUE(imageRow("deck-3-0-o-p1").columns.empty());
  EXPECT_EQ(imageRow("deck-3-0-o-p2").getInt("page"), 2);
  // The next statements commit one by one again.
  EXPECT_FALSE(db().inTransaction());
  db().updateLessonHourClock(1);
  EXPECT_EQ(countFromOutside(db().filePath(), "lessonTable"), 2);
}

TEST_F(ImportTransaction, AReaderSeesTheWholeFeedOrNoneOfIt) {
  ASSERT_TRUE(import(feedXml(lessons(1, 2))));
  const std::string file = db().filePath();
  int statements = 0;
  int seenMidway = -1;
  db().afterStatement = [&] {
    if (++statements == 20) seenMidway = countFromOutside(file, "imageTable");
  };
  EXPECT_EQ(XmlParse(activity.user->name).importActivityXml(feedXml(lessons(10, 5))),
            XmlParse::ImportResult::Ok);
  db().afterStatement = nullptr;
  EXPECT_GT(statements, 20);
  EXPECT_EQ(seenMidway, 6);  // only the first feed's pages
  EXPECT_EQ(countFromOutside(file, "imageTable"), 21);
  EXPECT_EQ(countFromOutside(file, "lessonTable"), 7);
}

// The sign-in imports in slices, one display frame each, and between them the
// rest of the program goes on: a portrait arrives, a reminder is marked. Those
// writes are theirs, not the import's: kept whether the import is committed,
// fails or is abandoned, and they cannot end it.
TEST_F(ImportTransaction, WritesOfOtherPartsBetweenSlicesAreKeptWhateverBecomesOfTheImport) {
  enum class End { Committed, StorageFull, Abandoned };
  // Storage running out first, while the file has no free pages to reuse.
  for (End end : {End::StorageFull, End::Committed, End::Abandoned}) {
    SCOPED_TRACE(static_cast<int>(end));
    query("DELETE FROM lessonTable");
    query("DELETE FROM teacherTable");
    FeedLesson own = lessonWith(50);
    own.teacherId = 9;
    auto first = lessons(1, 3);
    first.push_back(own);
    ASSERT_TRUE(import(feedXml(first)));
    const int pages = static_cast<int>(query("PRAGMA page_count")[0].getInt("page_count"));
    query("PRAGMA max_page_count = " +
          std::to_string(end == End::StorageFull ? pages + 8 : 1073741823));
    pugi::xml_document feed;
    const std::string xml = feedXml(lessons(100, 200, 2, 10));
    ASSERT_TRUE(feed.load_buffer(xml.data(), xml.size()));

    bool hourMarked = false, portraitMarked = false;
    {
      XmlParse slices(activity.user->name);
      ASSERT_EQ(slices.beginImport(feed), XmlParse::ImportResult::Ok);
      EXPECT_FALSE(slices.importSome(0));
      db().updateLessonHourClock(1, [&](const SqlResult&) { hourMarked = true; });
      db().updateTeacherLoadComplete(9, [&](const SqlResult&) { portraitMarked = true; });
      // A read runs at once, inside the import.
      EXPECT_EQ(lessonRow(1).getInt("hourClock"), 0);
      EXPECT_FALSE(hourMarked);
      EXPECT_EQ(db().waitingWrites(), 2u);
      if (end != End::Abandoned) {
        while (!slices.importSome(0)) {
        }
        EXPECT_EQ(slices.finishImport(), end == End::Committed
                                             ? XmlParse::ImportResult::Ok
                                             : XmlParse::ImportResult::StorageFull);
      }
    }
    query("PRAGMA max_page_count = 1073741823");
    EXPECT_FALSE(db().inTransaction());
    EXPECT_TRUE(hourMarked);
    EXPECT_TRUE(portraitMarked);
    EXPECT_EQ(countFromOutside(db().filePath(), "lessonTable"), end == End::Committed ? 204 : 4);
    EXPECT_EQ(lessonRow(1).getInt("hourClock"), 1);
    EXPECT_EQ(row("SELECT isLoadComplete FROM teacherTable WHERE teacherId = ?", {9})
                  .getInt("isLoadComplete"),
              1);
  }
}

TEST_F(ImportTransaction, AnImportKilledMidwayLeavesTheDatabaseAsBefore) {
  ASSERT_TRUE(import(feedXml(lessons(1, 3))));
  const std::string before = snapshot();
  // The child opens the file on its own connection, in an application of its own.
  DataBaseControl::resetInstance();
  harness.reset();
  ChildEnd end = inChild([this] {
    start();
    auto& db = DataBaseControl::getInstance();
    int statements = 0;
    db.afterStatement = [&statements] {
      if (++statements == 80) raise(SIGKILL);
    };
    XmlParse(activity.user->name).importActivityXml(feedXml(lessons(20, 20)));
    return std::string("the import ended before it was killed");
  });
  start();
  EXPECT_EQ(end.signal, SIGKILL) << end.report;
  EXPECT_EQ(snapshot(), before);
  EXPECT_EQ(query("PRAGMA integrity_check")[0].getText("integrity_check"), "ok");
  // And the database takes the next import as usual.
  ASSERT_TRUE(import(feedXml(lessons(20, 2))));
  EXPECT_EQ(count("lessonTable"), 5);
}

TEST_F(ImportTransaction, StorageRunningOutMidwayStopsTheImportAndKeepsNothingOfIt) {
  ASSERT_TRUE(import(feedXml(lessons(1, 3))));
  const std::string before = snapshot();
  // The file may grow by a few pages only: a statement half-way fails to write.
  int pages = static_cast<int>(query("PRAGMA page_count")[0].getInt("page_count"));
  query("PRAGMA max_page_count = " + std::to_string(pages + 8));
  int statements = 0;
  db().afterStatement = [&statements] { ++statements; };
  EXPECT_EQ(XmlParse(activity.user->name).importActivityXml(feedXml(lessons(100, 200, 2, 10))),
            XmlParse::ImportResult::StorageFull);
  db().afterStatement = nullptr;
  EXPECT_LT(statements, 2000);  // the rest of the feed was not even tried
  EXPECT_EQ(snapshot(), before);
  query("PRAGMA max_page_count = 1073741823");
  EXPECT_EQ(XmlParse(activity.user->name).importActivityXml(feedXml(lessons(100, 200, 2, 10))),
            XmlParse::ImportResult::Ok);
  EXPECT_EQ(count("lessonTable"), 203);
}

TEST_F(ImportTransaction, AFullDiskEndsTheImportAsFailedAndKeepsWhatWasStored) {
  const std::string disk = rt::testing::makeTempDir("quorvia-full-");
  ASSERT_FALSE(disk.empty());
  DataBaseControl::resetInstance();
  harness.reset();
  ChildEnd end = inChild([this, &disk]() -> std::string {
    std::string why = mountSmallFileSystem(disk, "8m");
    if (!why.empty()) return "no small file system to fill: " + why;
    rt::testing::HarnessOptions options;
    options.documentsDirectory = disk;
    options.networkType = "none";
    // Left to the process's end: the child never runs destructors.
    auto* app = new rt::testing::Harness(options);
    (void)app;
    activity.user->name = "alice";
    if (XmlParse(activity.user->name).importActivityXml(feedXml(lessons(1, 3))) !=
        XmlParse::ImportResult::Ok)
      return "the first import failed";
    const std::string stored = snapshot();
    // Fill the file system to the last byte.
    std::string filler = disk + "/filler";
    FILE* f = std::fopen(filler.c_str(), "wb");
    if (!f) return "no filler file";
    std::vector<char> block(4096, 'x');
    while (std::fwrite(block.data(), 1, block.size(), f) == block.size()) {
    }
    std::fclose(f);
    // A little room again: the first rows of the feed fit, the rest does not,
    // so only the transaction keeps the account as it was.
    if (::truncate(filler.c_str(), std::filesystem::file_size(filler) - 96 * 1024) != 0)
      return "the filler file cannot be shortened";
    auto result =
        XmlParse(activity.user->name).importActivityXml(feedXml(lessons(100, 300, 2, 20)));
    if (result != XmlParse::ImportResult::StorageFull)
      return "the import on a full disk gave " + std::to_string(static_cast<int>(result));
    if (snapshot() != stored) return "the stored account changed";
    DataBaseParse(activity, downLoadControl()).parseDataBase();
    size_t listed = activity.arrangementLessons.size() + activity.reviewLessons.size();
    if (listed != 3) return "the account lists " + std::to_string(listed) + " lessons, not 3";
    // With room again the same feed is stored whole.
    std::remove(filler.c_str());
    if (XmlParse(activity.user->name).importActivityXml(feedXml(lessons(100, 300, 2, 20))) !=
        XmlParse::ImportResult::Ok)
      return "the import after freeing space failed";
    if (count("lessonTable") != 303) return "not every lesson was stored after freeing space";
    return "";
  });
  start();
  rt::testing::removeTree(disk);
  EXPECT_TRUE(end.reported) << "the child ended with signal " << end.signal << ": " << end.report;
  EXPECT_EQ(end.report, "");
}

// Fills the file system that holds `dir` but for `room` bytes.
static bool fillDisk(const std::string& dir, long room) {
  const std::string filler = dir + "/filler";
  std::remove(filler.c_str());
  FILE* f = std::fopen(filler.c_str(), "wb");
  if (!f) return false;
  std::vector<char> block(4096, 'x');
  while (std::fwrite(block.data(), 1, block.size(), f) == block.size()) {
  }
  std::fclose(f);
  struct stat st {};
  if (stat(filler.c_str(), &st) != 0) return false;
  return truncate(filler.c_str(), std::max<off_t>(0, st.st_size - room)) == 0;
}

TEST_F(ImportTransaction, ASignInOnAFullDiskSaysSoAndThePreviousAccountStaysWhole) {
  const std::string disk = rt::testing::makeTempDir("quorvia-full-");
  ASSERT_FALSE(disk.empty());
  DataBaseControl::resetInstance();
  harness.reset();
  ChildEnd end = inChild([this, &disk]() -> std::string {
    std::string why = mountSmallFileSystem(disk, "8m");
    if (!why.empty()) return "no small file system to fill: " + why;
    // The service answers each sign-in with the feed set here.
    std::mutex lock;
    std::string answer = feedXml(lessons(1, 3));
    httplib::Server server;
    server.Post("/consul/local/login", [&](const httplib::Request&, httplib::Response& res) {
      std::lock_guard<std::mutex> g(lock);
      res.set_content(answer, "text/xml");
    });
    auto* thread = new testsupport::ServerThread();  // left to the process's end
    int port = thread->start(server);
    if (port <= 0) return "no test server";
    rt::testing::HarnessOptions options;
    options.documentsDirectory = disk;
    options.networkType = "none";
    options.settings = {{"serviceBaseUrl", "http://127.0.0.1:" + std::to_string(port)}};
    auto* h = new rt::testing::Harness(options);
    auto* downloads = new DownLoadControl(activity);  // left to the process's end, as the harness
    auto* signInControl = new SignInController(activity, *downloads);
    activity.nowBusy.release();
    bool signedIn = false;
    auto listening = h->stage().on(EventManager::LoginStart, [&](rt::Event&) { signedIn = true; });
    auto panel =
        h->stage().add(rt::make<loginPanel::ContentPanel>(activity, *signInControl, 640, 800));
    h->step();
    auto signIn = [&] {
      signedIn = false;
      activity.nowBusy.release();
      panel->userNameTextField->text = "alice";
      panel->passwordTextField->text = "secret-1";
      panel->loginButtonClick();
      for (int i = 0; i < 5000 && activity.nowBusy && !signedIn; ++i) {
        h->step();
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
      }
    };
    auto tables = [this] {
      std::string out = snapshot();
      return out.substr(0, out.find("[userTable]"));
    };

    signIn();
    if (!signedIn) return "the first sign-in failed: " + panel->errorTextField->text;
    const std::string stored = tables();
    {
      std::lock_guard<std::mutex> g(lock);
      answer = feedXml(lessons(100, 300, 2, 20));
    }
    // No room at all: the account's row cannot be written. Some room: the row
    // is, the feed is not.
    for (long room : {0L, 256L * 1024}) {
      const std::string when = room ? "with a little room: " : "with no room: ";
      if (!fillDisk(disk, room)) return "no filler file";
      signIn();
      if (signedIn) return when + "the sign-in on a full disk went through";
      if (activity.nowBusy) return when + "the sign-in on a full disk did not end";
      if (panel->errorTextField->text != XmlParse::storageFullMessage ||
          !panel->errorTextField->visible)
        return when + "the error line shows \"" + panel->errorTextField->text + "\"";
      if (tables() != stored) return when + "the stored lessons changed";
      // The previous account as the next start shows it: restored into the
      // form, its lessons listed whole.
      auto again =
          h->stage().add(rt::make<loginPanel::ContentPanel>(activity, *signInControl, 640, 800));
      h->step();
      if (again->userNameTextField->text != "alice" || again->passwordTextField->text != "secret-1")
        return when + "the account is not restored: " + again->userNameTextField->text;
      h->stage().removeChild(again.get());
      DataBaseParse(activity, *downloads).parseDataBase();
      size_t listed = activity.arrangementLessons.size() + activity.reviewLessons.size();
      if (listed != 3) return when + "the account lists " + std::to_string(listed) + " lessons";
      for (const auto& c : activity.courses) {
        for (const auto& d : c->resources)
          if (d->images->size() != 3) return when + "a deck lost pages";
      }
    }
    return "";
  });
  start();
  rt::testing::removeTree(disk);
  EXPECT_TRUE(end.reported) << "the child ended with signal " << end.signal << ": " << end.report;
  EXPECT_EQ(end.report, "");
}

}  // namespace quorvia::testing
