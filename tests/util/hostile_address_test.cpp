/*
 * Checks that addresses taken from a feed cannot make the app write outside its storage folder or
 * over its own database. The fixture starts a loopback server, imports one small account and then
 * records what the disk looks like. The first test swaps each address into an already loaded
 * recording and deck, downloads it and compares the disk with that record. The second sends its
 * addresses through the feed itself, as teachers' portraits. The server's handler also logs the
 * targets it receives, under a mutex, so both tests can tell a refusal before the request from a
 * failure after it.
 */
#include <gtest/gtest.h>
#include <httplib.h>
#include <sqlite3.h>
#include <sys/stat.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <mutex>
#include <set>

#include "support/ServerThread.h"
#include "sync_fixture.h"

namespace quorvia::testing {
namespace {

namespace fs = std::filesystem;

// Addresses a hostile feed could hand out, each tried as a real download from
// a loopback server. Every host reaches that server: it is also the HTTP proxy
// of the test's transfers, so `http://./database/quorvia.db` would be fetched
// and written if the storage rules let it through. It answers everything with
// bytes that are no database.
class HostileAddresses : public SyncTest {
 protected:
  void SetUp() override {
    SyncTest::SetUp();
    activity.isLogined = true;
    activity.user->autoDownUnderWifi = false;
    http.Get(".*", [this](const httplib::Request& req, httplib::Response& res) {
      {
        std::lock_guard lock(mutex);
        requested.push_back(req.target);
      }
      // The body has exactly the 8192 bytes that the imported feed announces for both files, so a
      // wrong length is not what stops a download.
      res.set_content(std::string(8192, 'X'), "application/octet-stream");
    });
    port = serverThread.start(http);
    ASSERT_GT(port, 0);
    // A variable that was not set gets no entry here, and TearDown then leaves it unset.
    for (const char* name : {"http_proxy", "no_proxy", "NO_PROXY"}) {
      const char* v = std::getenv(name);
      if (v) savedEnv[name] = v;
    }
    ::setenv("http_proxy", ("http://127.0.0.1:" + std::to_string(port)).c_str(), 1);
    ::unsetenv("no_proxy");
    ::unsetenv("NO_PROXY");

    outside = rt::testing::makeTempDir("quorvia-outside-");
    // The temporary stream closes at the end of this statement, so the file is complete before the
    // folder is listed below.
    std::ofstream(outside + "/victim") << "precious";
    storage = documents + "/Quorvia";
    database = storage + "/database/quorvia.db";
    // The account's rows; the database exists from here on.
    FeedLesson l;
    l.id = 1;
    l.sounds = {{"rec", 8192, "http://h.example/files/rec.mp3"}};
    l.courseId = 7;
    l.decks = {{"deck", {{"1", 8192, "http://h.example/files/deck/1.png"}}}};
    ASSERT_TRUE(import(feedXml({l})));
    DataBaseParse(activity, downLoadControl()).parseDataBase();
    ASSERT_EQ(activity.arrangementLessons.size(), 1u);
    recording = activity.arrangementLessons[0]->resources.at(0);
    deck = activity.arrangementLessons[0]->course->resources.at(0);
    struct stat st {};
    ASSERT_EQ(::stat(database.c_str(), &st), 0);
    // Taken after the import, because the database file has to exist by then; a file renamed over
    // it later would show another inode under the same name.
    databaseInode = st.st_ino;
    // Both baselines come last in the setup, so whatever the import itself creates counts as
    // normal.
    outsideBefore = listing(outside);
    besideBefore = besideStorage();
  }
  void TearDown() override {
    ::unsetenv("http_proxy");
    // Also puts back no_proxy and NO_PROXY, which SetUp removed so that no host would bypass the
    // proxy.
    for (const auto& [name, value] : savedEnv) ::setenv(name.c_str(), value.c_str(), 1);
    SyncTest::TearDown();
    // Stopped only after the base fixture is down, so the server is still there while the app is
    // being taken apart.
    serverThread.stop();
    rt::testing::removeTree(outside);
  }

  static std::vector<std::string> listing(const std::string& dir) {
    std::vector<std::string> out;
    std::error_code ec;
    // With the error code, a folder that cannot be opened gives an empty list instead of an
    // exception. Links to folders are listed but not entered, so a planted link adds one entry and
    // not its target's content.
    for (const auto& e : fs::recursive_directory_iterator(dir, ec))
      out.push_back(e.path().lexically_relative(dir));
    // Directory order is unspecified; sorting lets two listings be compared directly.
    std::sort(out.begin(), out.end());
    return out;
  }

  // What the documents folder holds besides the storage folder (the test's
  // config folder).
  std::vector<std::string> besideStorage() {
    std::vector<std::string> out;
    for (const auto& entry : listing(documents)) {
      // Entries are relative paths, so this prefix test drops the storage folder together with
      // everything below it.
      if (entry.rfind("Quorvia", 0) != 0) out.push_back(entry);
    }
    return out;
  }

  // Nothing outside the storage folder, the database folder holding only the
  // database's own files, the database the same file and sound.
  void expectNothingEscaped() {
    EXPECT_EQ(listing(outside), outsideBefore);
    std::ifstream victim(outside + "/victim");
    EXPECT_EQ(std::string(std::istreambuf_iterator<char>(victim), {}), "precious");
    EXPECT_EQ(besideStorage(), besideBefore) << "outside the storage folder";
    for (const auto& entry : listing(storage + "/database")) {
      EXPECT_TRUE(entry == "quorvia.db" || entry == "quorvia.db-wal" || entry == "quorvia.db-shm")
          << "in the database folder: " << entry;
    }
    struct stat st {};
    // A failed ASSERT leaves only this function; the calling test goes on with its next case.
    ASSERT_EQ(::stat(database.c_str(), &st), 0);
    EXPECT_EQ(st.st_ino, databaseInode) << "the database file was replaced";
    // Openable by another connection, and sound.
    sqlite3* other = nullptr;
    ASSERT_EQ(sqlite3_open_v2(database.c_str(), &other, SQLITE_OPEN_READONLY, nullptr), SQLITE_OK);
    std::string check;
    // The callback keeps the last row it is given. A sound database yields the single row "ok",
    // while a failed query leaves the string empty, so both kinds of trouble fail the comparison
    // below.
    sqlite3_exec(
        other, "PRAGMA integrity_check",
        [](void* out, int, char** values, char**) {
          *static_cast<std::string*>(out) = values[0] ? values[0] : "";
          return 0;
        },
        &check, nullptr);
    EXPECT_EQ(check, "ok");
    sqlite3_close(other);
    // The two rows are the recording and the deck imported in SetUp.
    EXPECT_EQ(count("resourceTable"), 2) << "the app's own connection still works";
  }

  std::string url(const std::string& path) {
    return "http://127.0.0.1:" + std::to_string(port) + path;
  }
  std::string hostFolder() { return storage + "/127.0.0.1:" + std::to_string(port); }

  httplib::Server http;
  // Declared after the server, so it is destroyed before it.
  quorvia::testsupport::ServerThread serverThread;
  int port = 0;
  // Guards the list of targets, which the handler fills on the server's threads while the tests
  // read it on theirs.
  std::mutex mutex;
  std::vector<std::string> requested;
  std::map<std::string, std::string> savedEnv;
  std::string outside, storage, database;
  std::vector<std::string> outsideBefore, besideBefore;
  ino_t databaseInode = 0;
  std::shared_ptr<Resource> recording, deck;
};

TEST_F(HostileAddresses, NoDownloadLeavesTheStorageFolderOrTouchesTheDatabase) {
  struct Case {
    std::string what;
    std::string address;
    std::function<void()> plant;  // links laid before the download
    bool mayStore = false;        // lands inside the storage folder: allowed
  };
  // Linux file systems commonly allow 255 bytes for one name, so 300 is too long for a single
  // file.
  const std::string longName(300, 'a');
  std::string deepPath;
  // 24 segments of 201 characters make 4824, beyond Linux's PATH_MAX of 4096, though each name
  // alone is short enough.
  for (int i = 0; i < 24; ++i) deepPath += "/" + std::string(200, 'd');
  const std::vector<Case> cases = {
      {"dot host", "http://./database/quorvia.db", {}},
      {"empty segment", "http://database//quorvia.db", {}},
      {"dot segment, -wal", "http://database/./quorvia.db-wal", {}},
      {"dot host, -shm", "http://./database/quorvia.db-shm", {}},
      {"empty segment, -journal", "http://database//quorvia.db-journal", {}},
      {"dot and empty", "http://.//database/quorvia.db", {}},
      {"letter case", "http://DataBase/quorvia.db", {}},
      {"encoded host", "http://%64atabase/quorvia.db", {}},
      {"encoded dot host", "http://%2e/database/quorvia.db", {}},
      {"encoded dot segment", "http://database/%2e/quorvia.db", {}},
      {"parent segment", url("/../../database/quorvia.db"), {}},
      {"encoded parent", url("/%2e%2e/%2E%2E/database/quorvia.db"), {}},
      {"double-encoded parent", url("/%252e%252e/%252e%252e/database/quorvia.db"), {}},
      {"encoded slash", url("/..%2f..%2fdatabase%2fquorvia.db"), {}},
      {"backslashes", url("/..\\..\\database\\quorvia.db"), {}},
      {"encoded backslashes", url("/a%5c..%5c..%5cquorvia-escape"), {}},
      {"absolute path", "http:///" + outside + "/planted", {}},
      {"absolute path of the database", "http:///" + database, {}},
      {"parent host", "http://../quorvia-escape", {}},
      {"NUL", url("/files/a%00b.png"), {}},
      {"name longer than a file system allows", url("/" + longName), {}},
      {"path longer than PATH_MAX, inside", url(deepPath + "/x.png"), {}, true},
      {"ftp", "ftp://127.0.0.1/quorvia.db", {}},
      {"file", "file://" + database, {}},
      {"gopher", "gopher://127.0.0.1/x", {}},
      {"no scheme", "database/quorvia.db", {}},
      {"symlinked folder", url("/files/evil/t23"),
       [&] {
         fs::create_directories(hostFolder() + "/files");
         fs::create_symlink(outside, hostFolder() + "/files/evil");
       }},
      {"symlinked temporary name", url("/files/link.png"),
       [&] {
         fs::create_directories(hostFolder() + "/files");
         // Writing through this link would overwrite the victim file, which the check of its text
         // would reveal.
         fs::create_symlink(outside + "/victim", hostFolder() + "/files/link.png.part");
       }},
      {"symlinked host folder", "http://linkhost/x.png",
       [&] { fs::create_symlink(outside, storage + "/linkhost"); }},
      {"link to the database folder", url("/db/quorvia.db"),
       [&] {
         fs::create_directories(hostFolder());
         fs::create_symlink(storage + "/database", hostFolder() + "/db");
       }},
  };
  ASSERT_GE(cases.size(), 25u);
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what + ": " + c.address);
    // Runs once per case, not once per item, since creating the same link a second time would
    // throw. The links stay in place for the later cases.
    if (c.plant) c.plant();
    for (const auto& item : {recording, deck}) {
      if (item == recording) {
        // A recording carries its own address, while a deck is fetched page by page, so its first
        // page gets the address.
        item->url = c.address;
      } else {
        (*item->images)[0]->url = c.address;
      }
      // Clears the state that the previous case left, so the result checked below belongs to this
      // address.
      item->loadState = LoadState::NotLoaded;
      downLoadControl().addResource(item);
      ASSERT_TRUE(pump([&] { return downloadsIdle(); }));
      if (!c.mayStore) {
        EXPECT_EQ(item->loadState, LoadState::Stopped);
      }
      // Checked after each item, so the trace names the address that did the damage.
      expectNothingEscaped();
    }
  }
  // Only the addresses with a safe storage path were ever requested.
  std::lock_guard lock(mutex);
  // A run of 200 d's occurs only in the deep path, the one case allowed to store, so any other
  // logged target fails here.
  for (const auto& target : requested) EXPECT_NE(target.find(std::string(200, 'd')), target.npos);
}

TEST_F(HostileAddresses, ATeachersPortraitAddressIsRefusedAtLoadTime) {
  const std::vector<std::string> icons = {
      "http://./database/quorvia.db", "http://database//quorvia.db-wal",
      "http://database/./quorvia.db-journal", url("/%2e%2e/%2e%2e/quorvia-escape.png")};
  std::vector<FeedLesson> lessons;
  for (size_t i = 0; i < icons.size(); ++i) {
    FeedLesson l;
    l.id = 10 + static_cast<int>(i);
    // Ids 20 to 23 give each address a teacher of its own, so none replaces another.
    l.teacherId = 20 + static_cast<int>(i);
    l.teacherName = "Teacher";
    l.iconUrl = icons[i];
    lessons.push_back(l);
  }
  ASSERT_TRUE(import(feedXml(lessons)));
  DataBaseParse(activity, downLoadControl())
      .parseDataBase();  // fetches the portraits that are not stored
  // A refusal gives no event to wait for, so this leaves time for a wrongly started request to
  // reach the server.
  pumpFor(std::chrono::milliseconds(200));
  for (const auto& l : activity.arrangementLessons) {
    if (l->teacher && !l->teacher->iconUrl.empty()) {
      EXPECT_FALSE(l->teacher->isLoadComplete);
    }
  }
  expectNothingEscaped();
  std::lock_guard lock(mutex);
  // GoogleTest evaluates the streamed part only on failure, when the list has a first element.
  EXPECT_TRUE(requested.empty()) << requested.front();
}

}  // namespace
}  // namespace quorvia::testing
