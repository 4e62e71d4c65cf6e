/*
 * Drives the download manager from queueing an item to its file on disk, its stored state and its
 * place in the activity's lists. One group of tests uses a small file server whose answers can be
 * held, cut or missing; the other signs in to the reference service and adds fault rules to it. A
 * test imports a feed, loads it with DataBaseParse, hands items to the manager and pumps frames
 * until the queue is idle. The HTTP worker fetches by itself, but results reach the items on a
 * frame, so a check made without pumping sees the state before delivery.
 */
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <functional>
#include <set>
#include <thread>

#include <ctime>
#include <nlohmann/json.hpp>

#include "file_server.h"
#include "runtime/net/HttpClient.h"
#include "service/Service.h"
#include "sync_fixture.h"

namespace quorvia::testing {
namespace {

namespace fs = std::filesystem;
using Mode = ServedFile::Mode;

std::vector<std::string> names(const std::vector<std::shared_ptr<Resource>>& list) {
  std::vector<std::string> out;
  for (const auto& r : list) out.push_back(r->name);
  return out;
}

// Counts by identity, so two records that share a name are told apart.
size_t occurrences(const std::vector<std::shared_ptr<Resource>>& list,
                   const std::shared_ptr<Resource>& item) {
  return static_cast<size_t>(std::count(list.begin(), list.end(), item));
}

// Signs the user in and turns auto-download off, so that courseware moves only when a test taps it
// or changes that setting. Without the login flag the manager would not start anything.
class Downloads : public SyncTest {
 protected:
  void SetUp() override {
    SyncTest::SetUp();
    activity.isLogined = true;
    activity.user->autoDownUnderWifi = false;
  }
  // Lets go of answers still held before the application is taken down, also when a failed
  // assertion ended the test before its own release().
  void TearDown() override {
    server.release();
    SyncTest::TearDown();
  }

  DownLoadControl& manager() { return downLoadControl(); }

  bool idle() { return downloadsIdle(); }

  // Imports the lessons and loads them, as a sign-in does; returns every item by name.
  std::map<std::string, std::shared_ptr<Resource>> signIn(const std::vector<FeedLesson>& lessons) {
    EXPECT_TRUE(import(feedXml(lessons)));
    DataBaseParse(activity, downLoadControl()).parseDataBase();
    std::map<std::string, std::shared_ptr<Resource>> out;
    // Walks the upcoming lessons alone. An item of a past lesson is missing from the map, and
    // items["name"] would then insert and return a null pointer.
    for (const auto& l : activity.arrangementLessons) {
      for (const auto& r : l->resources) out[r->name] = r;
      for (const auto& r : l->course->resources) out[r->name] = r;
    }
    return out;
  }
  // A tap on a row that is not downloaded: into the prepare list, then queued.
  void tap(const std::shared_ptr<Resource>& item) {
    // A stopped or failed item is still in the prepare list, so a second tap must not list it
    // again. Listing comes before queueing because the manager may finish an item within
    // addResource(), as it does for a deck without pages.
    if (occurrences(activity.prepareResources, item) == 0) {
      DataBaseParse::sortOn(activity.prepareResources, item);
    }
    manager().addResource(item);
  }

  // The size is read before the file is moved into the server, so the feed announces the true
  // length. Tests that need a wrong one change the size afterwards.
  FeedSound recording(const std::string& name, ServedFile file) {
    long long size = static_cast<long long>(file.body.size());
    std::string path = "/files/lesson/" + name + ".mp3";
    return {name, size, server.put(path, std::move(file))};
  }
  // Pages are served as 1.png, 2.png and so on under the deck's name, and the order of the vector
  // is the page order. The vector is taken by value so that the bodies can be moved out.
  FeedDeck deck(const std::string& name, std::vector<ServedFile> pages) {
    FeedDeck d{name, {}};
    for (size_t i = 0; i < pages.size(); ++i) {
      std::string path = "/files/course/" + name + "/" + std::to_string(i + 1) + ".png";
      long long size = static_cast<long long>(pages[i].body.size());
      d.pages.push_back({std::to_string(i + 1), size, server.put(path, std::move(pages[i]))});
    }
    return d;
  }
  FeedLesson upcoming(int id, std::vector<FeedSound> sounds, std::vector<FeedDeck> decks = {}) {
    FeedLesson l;
    l.id = id;
    // Ids 1 to 9 give 11 to 19 March, so a higher id means a later lesson. Id 10 would give 10
    // March at nine, which is already past for a clock at ten.
    l.start = "2026-03-1" + std::to_string(id % 10) + " 09:00:00";
    l.sounds = std::move(sounds);
    // The course id is set only together with decks. A test that wants a deck without pages has to
    // set it itself.
    if (!decks.empty()) {
      l.courseId = 100 + id;
      l.decks = std::move(decks);
    }
    return l;
  }

  std::optional<std::string> stored(const std::string& path) { return files().readText(path); }
  // Reads the row and not the object, since the two may differ: an item that is downloading is
  // stored as 1, and a stop by the user is not stored at all.
  int storedState(const std::string& name) {
    return static_cast<int>(resourceRow(name).getInt("loadState", -1));
  }

  FileServer server;
};

// Three recordings are queued before the first frame. The limit of one transfer is watched from
// three sides: the client's active count, the states of the items and the most requests the server
// had open at once.
TEST_F(Downloads, OneTransferAtATimeInQueueOrder) {
  std::vector<FeedSound> sounds;
  for (int i = 1; i <= 3; ++i) {
    // Each file gets its own seed, so a body stored under the wrong name would fail the comparison
    // at the end.
    sounds.push_back(
        recording("r" + std::to_string(i), {patterned(120 * 1024, i), Mode::Whole, 16 * 1024, 2}));
  }
  auto items = signIn({upcoming(1, sounds)});
  for (const char* name : {"r1", "r2", "r3"}) tap(items[name]);

  EXPECT_EQ(manager().nowResource, items["r1"]);
  EXPECT_EQ(items["r1"]->loadState, LoadState::Loading);
  EXPECT_EQ(items["r2"]->loadState, LoadState::Waiting);
  EXPECT_EQ(storedState("r1"), 1) << "the database keeps 1 while the item downloads";
  size_t mostAtOnce = 0;
  // The second function samples the state as the frames go by, which catches an overlap that is
  // gone again by the time the queue is idle.
  ASSERT_TRUE(pump([&] { return idle(); },
                   [&] {
                     mostAtOnce = std::max(mostAtOnce, harness->app().http().active());
                     int downloading = 0;
                     for (const auto& [name, item] : items)
                       downloading += item->loadState == LoadState::Loading;
                     EXPECT_LE(downloading, 1);
                   }));

  EXPECT_EQ(server.log(), (std::vector<std::string>{"/files/lesson/r1.mp3", "/files/lesson/r2.mp3",
                                                    "/files/lesson/r3.mp3"}));
  EXPECT_EQ(server.maxInFlight(), 1);
  EXPECT_EQ(mostAtOnce, 1u);
  // The local list is newest first, so the recording that finished last stands in front.
  EXPECT_EQ(names(activity.localResources), (std::vector<std::string>{"r3", "r2", "r1"}));
  EXPECT_TRUE(activity.prepareResources.empty());
  for (int i = 1; i <= 3; ++i) {
    std::string name = "r" + std::to_string(i);
    EXPECT_EQ(items[name]->loadState, LoadState::Loaded);
    EXPECT_EQ(storedState(name), 9);
    EXPECT_EQ(stored(server.storedAt("/files/lesson/" + name + ".mp3")), patterned(120 * 1024, i));
  }
}

TEST_F(Downloads, ProgressRisesToHundredBeforeTheItemIsDownloaded) {
  auto items = signIn(
      {upcoming(1, {recording("slow", {patterned(256 * 1024), Mode::Whole, 8 * 1024, 10})})});
  auto item = items["slow"];
  tap(item);
  std::vector<int> seen;
  bool listedWhileLoading = true;
  bool wholeWhenDone = false;
  ASSERT_TRUE(pump([&] { return item->loadState == LoadState::Loaded; },
                   [&] {
                     seen.push_back(item->progress);
                     // Until it is done the item stays in the prepare list, exactly once, and
                     // nothing is local yet.
                     if (item->loadState == LoadState::Loading) {
                       listedWhileLoading &= occurrences(activity.prepareResources, item) == 1 &&
                                             activity.localResources.empty();
                     }
                     // Looks at the first sample in which the item counts as downloaded. Progress,
                     // both lists and the file must be in place together, so that a view never
                     // finds a downloaded item without its file.
                     if (item->loadState == LoadState::Loaded) {
                       wholeWhenDone = item->progress == 100 &&
                                       activity.localResources.front() == item &&
                                       activity.prepareResources.empty() &&
                                       files().exists(server.storedAt("/files/lesson/slow.mp3"));
                     }
                   }));
  EXPECT_TRUE(std::is_sorted(seen.begin(), seen.end()));
  // Rising values alone would also be met by a jump from 0 to 100, so a value in between is
  // required as well.
  EXPECT_TRUE(std::any_of(seen.begin(), seen.end(), [](int p) { return p > 0 && p < 100; }))
      << "progress is reported on the way";
  EXPECT_TRUE(listedWhileLoading);
  EXPECT_TRUE(wholeWhenDone);
}

// Without a length from the server no percentage is shown, even though the feed announced a size.
// Expecting the set {0} also proves that at least one frame saw the item downloading.
TEST_F(Downloads, ServerWithoutLengthShowsZeroUntilComplete) {
  auto items = signIn({upcoming(
      1, {recording("nolength", {patterned(200 * 1024), Mode::NoLength, 8 * 1024, 10})})});
  auto item = items["nolength"];
  tap(item);
  std::set<int> whileLoading;
  ASSERT_TRUE(pump([&] { return item->loadState == LoadState::Loaded; },
                   [&] {
                     if (item->loadState == LoadState::Loading) whileLoading.insert(item->progress);
                   }));
  EXPECT_EQ(whileLoading, (std::set<int>{0}));
  EXPECT_EQ(activity.localResources.front(), item);
  EXPECT_EQ(stored(server.storedAt("/files/lesson/nolength.mp3")), patterned(200 * 1024));
}

TEST_F(Downloads, DeckPagesComeOneAfterAnotherInPageOrder) {
  std::vector<ServedFile> pages;
  for (uint32_t i = 1; i <= 4; ++i)
    pages.push_back({patterned(30 * 1024, i), Mode::Whole, 8192, 1});
  auto items = signIn({upcoming(1, {}, {deck("deck", pages)})});
  auto item = items["deck"];
  ASSERT_EQ(item->images->size(), 4u);
  tap(item);
  std::vector<int> progress;
  ASSERT_TRUE(pump([&] { return idle(); }, [&] { progress.push_back(item->progress); }));

  std::vector<std::string> expected;
  for (int i = 1; i <= 4; ++i)
    expected.push_back("/files/course/deck/" + std::to_string(i) + ".png");
  EXPECT_EQ(server.log(), expected);
  EXPECT_EQ(server.maxInFlight(), 1);
  // Progress is that of the whole deck, so it must not fall back when the next page begins.
  EXPECT_TRUE(std::is_sorted(progress.begin(), progress.end()));
  EXPECT_EQ(item->loadState, LoadState::Loaded);
  EXPECT_EQ(item->progress, 100);
  EXPECT_EQ(storedState("deck"), 9);
  EXPECT_EQ(activity.localResources.front(), item);
  for (uint32_t i = 1; i <= 4; ++i) {
    // Besides the deck's own state, each page carries its own completion mark.
    EXPECT_TRUE((*item->images)[i - 1]->isLoadComplete);
    EXPECT_EQ(stored(server.storedAt("/files/course/deck/" + std::to_string(i) + ".png")),
              patterned(30 * 1024, i));
  }
}

// Five pages and one recording make six requests, and all of them have to go out while the
// application draws no frame at all.
TEST_F(Downloads, PagesAndItemsFlowWithoutAFrameBetweenThem) {
  std::vector<ServedFile> pages;
  for (uint32_t i = 1; i <= 5; ++i) pages.push_back({patterned(20 * 1024, i)});
  auto items =
      signIn({upcoming(1, {recording("after", {patterned(30 * 1024, 9)})}, {deck("deck", pages)})});
  tap(items["deck"]);
  tap(items["after"]);
  // No frame runs: the HTTP worker fetches every page and the next item by itself.
  auto until = std::chrono::steady_clock::now() + std::chrono::seconds(10);
  // The deadline turns a stalled worker into a failed assertion below instead of a test that
  // hangs.
  while (server.requests() < 6 && std::chrono::steady_clock::now() < until)
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  ASSERT_EQ(server.requests(), 6u);
  EXPECT_EQ(server.log().back(), "/files/lesson/after.mp3");
  EXPECT_EQ(server.maxInFlight(), 1) << "still one transfer at a time";
  EXPECT_EQ(items["deck"]->loadState, LoadState::Loading)
      << "nothing is taken before a frame delivers it";
  // Once everything has arrived (each file synced and its end reported), one
  // frame takes both items, in queue order.
  until = std::chrono::steady_clock::now() + std::chrono::seconds(30);
  // A logged request does not mean that its file is complete, so the single frame is held back
  // until all six ends are ready. Stepping earlier would take a part of them and need another
  // frame for the rest.
  while (harness->app().http().endsWaiting() < 6 && std::chrono::steady_clock::now() < until)
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  ASSERT_EQ(harness->app().http().endsWaiting(), 6u);
  EXPECT_TRUE(files().exists(server.storedAt("/files/lesson/after.mp3")));
  // The deck is taken first and the recording after it. The later one is newer, hence "after"
  // before "deck" in the local list.
  harness->step();
  EXPECT_EQ(items["deck"]->loadState, LoadState::Loaded);
  EXPECT_EQ(items["after"]->loadState, LoadState::Loaded);
  EXPECT_EQ(names(activity.localResources), (std::vector<std::string>{"after", "deck"}));
  EXPECT_TRUE(idle());
}

TEST_F(Downloads, DeckWithoutPagesIsDownloadedAtOnce) {
  FeedLesson l = upcoming(1, {});
  // upcoming() sets a course only when it is given decks, so the course for this deck is set by
  // hand.
  l.courseId = 5;
  l.decks = {{"empty", {}}};
  auto items = signIn({l});
  tap(items["empty"]);
  // No frame is pumped in between: with nothing to fetch, the tap itself takes the item through to
  // downloaded, stores 9 and moves it to the local list.
  EXPECT_EQ(items["empty"]->loadState, LoadState::Loaded);
  EXPECT_EQ(storedState("empty"), 9);
  EXPECT_EQ(names(activity.localResources), (std::vector<std::string>{"empty"}));
  EXPECT_TRUE(idle());
}

TEST_F(Downloads, StoppingTheCurrentItemStartsTheNextAndAStoppedDeckStartsAgainFromItsFirstPage) {
  // The second page is held by the server, which keeps the deck in the middle of its transfer
  // while the test stops it.
  std::vector<ServedFile> pages = {{patterned(20 * 1024, 1)},
                                   {patterned(64 * 1024, 2), Mode::Whole, 8 * 1024, 0, true},
                                   {patterned(20 * 1024, 3)}};
  auto items =
      signIn({upcoming(1, {recording("next", {patterned(10 * 1024)})}, {deck("held", pages)})});
  auto held = items["held"];
  auto next = items["next"];
  tap(held);
  tap(next);
  // The first page and the held second one have been asked for. The recording waits, since the
  // deck still occupies the single transfer.
  ASSERT_TRUE(pump([&] { return server.requests() == 2; }));
  // The first page is taken once a frame delivers its end (after its sync).
  ASSERT_TRUE(pump([&] { return manager().nowImagePoint == 1; }));
  EXPECT_EQ(held->loadState, LoadState::Loading);
  // One of three pages is done, which is 33 percent, whatever has come of the second.
  EXPECT_GE(held->progress, 33);

  // The checks that follow run without a frame: the stop marks the item, resets the page index and
  // starts the next item within the same call.
  manager().deleteResource(held);
  EXPECT_EQ(held->loadState, LoadState::Stopped);
  EXPECT_EQ(storedState("held"), 1) << "a stop by the user is not stored";
  EXPECT_EQ(manager().nowResource, next);
  EXPECT_EQ(manager().nowImagePoint, 0);
  ASSERT_TRUE(pump([&] { return next->loadState == LoadState::Loaded; }));
  EXPECT_EQ(occurrences(activity.prepareResources, held), 1u) << "a stopped item stays listed";
  // The interrupted page must not be found under its final name, where it would pass for a
  // complete one.
  EXPECT_FALSE(files().exists(server.storedAt("/files/course/held/2.png")));

  // Needed before the second tap, as the server would otherwise hold the second page again and the
  // queue would not become idle.
  server.release();
  tap(held);
  ASSERT_TRUE(pump([&] { return idle(); }));
  // The last three entries show the restart: the first page is fetched again, although it was
  // already complete before the stop.
  EXPECT_EQ(server.log(),
            (std::vector<std::string>{"/files/course/held/1.png", "/files/course/held/2.png",
                                      "/files/lesson/next.mp3", "/files/course/held/1.png",
                                      "/files/course/held/2.png", "/files/course/held/3.png"}));
  EXPECT_EQ(held->loadState, LoadState::Loaded);
  EXPECT_EQ(stored(server.storedAt("/files/course/held/2.png")), patterned(64 * 1024, 2));
}

TEST_F(Downloads, StoppingAWaitingItemUnqueuesItAndStoppingAnIdleItemOnlyMarksIt) {
  auto items = signIn({upcoming(
      1, {recording("first", {patterned(64 * 1024), Mode::Whole, 8192, 0, true}),
          recording("second", {patterned(1024)}), recording("third", {patterned(1024)})})});
  // The first recording is held, so the other two stay in the queue and one can be stopped while
  // it waits.
  tap(items["first"]);
  tap(items["second"]);
  tap(items["third"]);
  manager().deleteResource(items["second"]);
  EXPECT_EQ(items["second"]->loadState, LoadState::Stopped);
  // The first recording is under way and so not in proLoads, which leaves the third alone in the
  // queue.
  EXPECT_EQ(names(manager().proLoads), (std::vector<std::string>{"third"}));
  server.release();
  ASSERT_TRUE(pump([&] { return idle(); }));
  EXPECT_EQ(server.log(),
            (std::vector<std::string>{"/files/lesson/first.mp3", "/files/lesson/third.mp3"}));

  manager().deleteResource(items["first"]);  // downloaded, queue idle
  EXPECT_EQ(items["first"]->loadState, LoadState::Stopped);
  // The stop changes the state in memory alone. The row keeps 9, so the next load would find the
  // item downloaded.
  EXPECT_EQ(storedState("first"), 9);
  EXPECT_TRUE(idle());
}

TEST_F(Downloads, FailedTransfersStoreStateThreeAndTheQueueGoesOn) {
  auto items = signIn(
      {upcoming(1,
                {recording("missing", {"", Mode::Missing}), recording("refused", {patterned(10)}),
                 recording("fine", {patterned(4096)})},
                {deck("broken", {{patterned(4096, 1)}, {"", Mode::Missing}})})});
  // Replaced after the load, so that this item fails on connecting, while "missing" fails on the
  // server's answer.
  items["refused"]->url = "http://127.0.0.1:1/files/refused.mp3";
  // The good recording goes last: it is reached only if each of the three failures passes the
  // queue on.
  for (const char* name : {"missing", "refused", "broken", "fine"}) tap(items[name]);
  ASSERT_TRUE(pump([&] { return idle(); }));
  for (const char* name : {"missing", "refused", "broken"}) {
    SCOPED_TRACE(name);
    EXPECT_EQ(items[name]->loadState, LoadState::Stopped);
    // Unlike a stop by the user, a failure is written to the row, so it is still known after the
    // next load.
    EXPECT_EQ(storedState(name), 3);
    EXPECT_EQ(occurrences(activity.prepareResources, items[name]), 1u);
  }
  EXPECT_EQ(items["fine"]->loadState, LoadState::Loaded);
  EXPECT_EQ(names(activity.localResources), (std::vector<std::string>{"fine"}));
  // The deck's first page stays; the next attempt starts from it again.
  EXPECT_TRUE(files().exists(server.storedAt("/files/course/broken/1.png")));
  EXPECT_EQ(manager().nowImagePoint, 0);
}

TEST_F(Downloads, CutTransferLeavesNoTruncatedFileUnderAFinalName) {
  auto items = signIn({upcoming(
      1,
      {recording("cut", {patterned(200 * 1024), Mode::Cut, 16384}),
       recording("again", {patterned(50 * 1024, 7)})},
      {deck("cutdeck", {{patterned(8192, 1)}, {patterned(100 * 1024, 2), Mode::Cut, 8192}})})});
  // "again" was downloaded whole before; its second download is cut.
  tap(items["again"]);
  ASSERT_TRUE(pump([&] { return idle(); }));
  ASSERT_EQ(items["again"]->loadState, LoadState::Loaded);
  // The same address now gives other bytes and breaks off. The complete copy from the first
  // download has to stay until a complete new one can take its place.
  server.put("/files/lesson/again.mp3", {patterned(50 * 1024, 8), Mode::Cut, 4096});
  for (const char* name : {"cut", "cutdeck", "again"}) tap(items[name]);
  ASSERT_TRUE(pump([&] { return idle(); }));

  for (const char* name : {"cut", "cutdeck", "again"}) {
    SCOPED_TRACE(name);
    EXPECT_EQ(items[name]->loadState, LoadState::Stopped);
    EXPECT_EQ(storedState(name), 3);
  }
  EXPECT_FALSE(files().exists(server.storedAt("/files/lesson/cut.mp3")));
  EXPECT_FALSE(files().exists(server.storedAt("/files/course/cutdeck/2.png")));
  EXPECT_EQ(stored(server.storedAt("/files/course/cutdeck/1.png")), patterned(8192, 1));
  // Seed 7 is the first version; seed 8 would mean that the cut transfer had reached the final
  // name.
  EXPECT_EQ(stored(server.storedAt("/files/lesson/again.mp3")), patterned(50 * 1024, 7));
  // Nothing beside the final names either.
  for (const auto& entry :
       fs::recursive_directory_iterator(documents + "/" + server.storedAt(""))) {
    // Walks the whole storage folder of this server, so a leftover under any other name is found
    // as well. These answers carry no etag, so no partial file is kept for them either.
    if (!entry.is_regular_file()) continue;
    std::string name = entry.path().filename();
    EXPECT_TRUE(name == "1.png" || name == "again.mp3") << entry.path();
  }
}

// A cut recording keeps what arrived; restarting its row asks for the rest
// and it ends whole. A server without ranges starts it again from nothing,
// and a file far larger than the feed announced fails without a trace on disk.
TEST_F(Downloads, ACutRecordingResumesFromWhereItStoppedAndEndsWhole) {
  const std::string whole = patterned(300 * 1024, 3);
  ServedFile cut{whole, Mode::Cut, 16384};
  // The tag identifies this version of the file. With it the part can be continued later; the
  // plain recording is cut in the same way but has no tag.
  cut.etag = "\"r1\"";
  ServedFile plainCut{whole, Mode::Cut, 16384};
  auto items = signIn({upcoming(1, {recording("ranged", cut), recording("plain", plainCut)})});
  const std::string ranged = "/files/lesson/ranged.mp3", plain = "/files/lesson/plain.mp3";
  tap(items["ranged"]);
  tap(items["plain"]);
  ASSERT_TRUE(pump([&] { return idle(); }));
  EXPECT_EQ(items["ranged"]->loadState, LoadState::Stopped);
  EXPECT_FALSE(files().exists(server.storedAt(ranged)));
  // The cut comes half-way, after 150 of 300 KB.
  EXPECT_EQ(files().size(server.storedAt(ranged) + ".part"), 150u * 1024) << "kept for later";
  EXPECT_FALSE(files().exists(server.storedAt(plain) + ".part")) << "nothing to continue it by";

  ServedFile rest{whole};
  // The same tag as in the first answer says that the content has not changed, so the kept bytes
  // and the rest belong together.
  rest.etag = "\"r1\"";
  server.put(ranged, rest);
  server.put(plain, {whole});
  tap(items["ranged"]);
  tap(items["plain"]);
  ASSERT_TRUE(pump([&] { return idle(); }));
  for (const auto& [name, path] : {std::pair{"ranged", ranged}, std::pair{"plain", plain}}) {
    SCOPED_TRACE(name);
    EXPECT_EQ(items[name]->loadState, LoadState::Loaded);
    EXPECT_EQ(items[name]->progress, 100);
    // Compares the content and not just the length: a rest joined at the wrong offset could still
    // give a file of the right size.
    EXPECT_TRUE(stored(server.storedAt(path)) == whole);
    EXPECT_FALSE(files().exists(server.storedAt(path) + ".part"));
  }
  auto ranges = server.ranges();
  // One entry for each request. The first two belong to the cut attempts, the other two to the
  // second taps in the same order.
  ASSERT_EQ(ranges.size(), 4u);
  // 150 KB are already there, and 150 * 1024 is 153600, the first byte still wanted.
  EXPECT_EQ(ranges[2], "bytes=153600-");
  EXPECT_EQ(ranges[3], "");
}

// The size in the feed sets a bound on what is accepted. "liar" sends 2 << 20, that is 2097152
// bytes, and fails. "rough" sends 524288, also far more than announced but within the allowance,
// and is kept.
TEST_F(Downloads, AFileFarLargerThanAnnouncedFailsAndLeavesNothing) {
  // Announced as 1 KB: up to 4 KB and a megabyte is taken, 2 MB is not.
  FeedSound liar = recording("liar", {patterned(2 << 20, 4)});
  liar.size = 1024;
  FeedSound rough = recording("rough", {patterned(512 * 1024, 5)});
  rough.size = 1024;
  FeedSound unannounced = recording("unannounced", {patterned(2 << 20, 6)});
  // A size of zero announces nothing to measure against, so the same 2 MB that fail for "liar" are
  // taken here.
  unannounced.size = 0;
  auto items = signIn({upcoming(1, {liar, rough, unannounced})});
  for (const char* name : {"liar", "rough", "unannounced"}) tap(items[name]);
  ASSERT_TRUE(pump([&] { return idle(); }));
  EXPECT_EQ(items["liar"]->loadState, LoadState::Stopped);
  EXPECT_FALSE(files().exists(server.storedAt("/files/lesson/liar.mp3")));
  EXPECT_FALSE(files().exists(server.storedAt("/files/lesson/liar.mp3.part")));
  EXPECT_EQ(items["rough"]->loadState, LoadState::Loaded);
  EXPECT_EQ(items["unannounced"]->loadState, LoadState::Loaded);
}

// A transfer that receives nothing for 10 s says so, until bytes come again.
TEST_F(Downloads, ASilentTransferIsMarkedWaitingForTheNetworkUntilBytesCome) {
  // A second of real silence here instead of ten.
  struct Shorter {
    // The threshold is static and shared by all tests in the process. Restoring it in a destructor
    // also covers an assertion that leaves the test early.
    int64_t kept = DownLoadControl::stallMs;
    Shorter() { DownLoadControl::stallMs = 1000; }
    ~Shorter() { DownLoadControl::stallMs = kept; }
  } shorter;
  ServedFile held{patterned(200 * 1024, 9), Mode::Whole, 16384};
  held.hold = true;
  auto items = signIn({upcoming(1, {recording("held", held)})});
  auto item = items["held"];
  tap(item);
  // Some bytes have to arrive first, so that the silence tested below is one in the middle of a
  // transfer.
  ASSERT_TRUE(pump([&] { return item->progress > 0; }));
  harness->step();
  // The application's clock alone (a headless run racing ahead) is not silence.
  harness->advance(20000);
  harness->step();
  EXPECT_FALSE(item->waitingForNetwork);
  // 1300 ms of real time lie beyond the threshold of 1000 set above. The mark appears with the
  // next frame and not by itself.
  std::this_thread::sleep_for(std::chrono::milliseconds(1300));
  harness->advance(600);
  harness->step();
  EXPECT_TRUE(item->waitingForNetwork);
  // The mark stands beside the load state: a silent transfer goes on and keeps its place as the
  // current item.
  EXPECT_EQ(item->loadState, LoadState::Loading);
  server.release();
  ASSERT_TRUE(pump([&] { return idle(); }));
  EXPECT_FALSE(item->waitingForNetwork);
  EXPECT_EQ(item->loadState, LoadState::Loaded);
}

// After a sign-in's import, partial files that no stored address claims go;
// those of known files stay to be continued, and nothing else is touched.
TEST_F(Downloads, PartialFilesNoItemClaimsAreRemovedAfterTheImport) {
  // With auto-download off nothing is fetched here. The import merely makes the two addresses
  // known, and these are what a partial file is measured against.
  signIn({upcoming(1, {recording("kept", {patterned(1000)})},
                   {deck("pages", {{patterned(1000, 2)}})})});
  const std::string recording = server.storedAt("/files/lesson/kept.mp3");
  const std::string page = server.storedAt("/files/course/pages/1.png");
  // What has to stay: the parts of known addresses with their tag file, a finished file that no
  // item claims, and a file in the database folder even though its name ends in ".part".
  const std::vector<std::string> keep = {recording + ".part", recording + ".part.tag",
                                         page + ".part", "Quorvia/elsewhere/whole.mp3",
                                         "Quorvia/database/x.part"};
  // What has to go: parts and tags in a folder no item uses, and one in a folder where a known
  // file lies. The full address counts and not the folder.
  const std::vector<std::string> gone = {"Quorvia/elsewhere/left.mp3.part",
                                         "Quorvia/elsewhere/left.mp3.part.tag",
                                         server.storedAt("/files/lesson/removed.mp3.part")};
  for (const auto& path : keep) ASSERT_TRUE(files().write(path, std::string("x")));
  for (const auto& path : gone) ASSERT_TRUE(files().write(path, std::string("x")));
  DownLoadControl::removeUnclaimedPartials();
  for (const auto& path : keep) EXPECT_TRUE(files().exists(path)) << path;
  for (const auto& path : gone) EXPECT_FALSE(files().exists(path)) << path;
  // Deleting an item's files takes its part along.
  DownLoadControl::removePartial(server.url("/files/lesson/kept.mp3"));
  EXPECT_FALSE(files().exists(recording + ".part"));
  EXPECT_FALSE(files().exists(recording + ".part.tag"));
  EXPECT_TRUE(files().exists(page + ".part"));
}

TEST_F(Downloads, WifiComingUpQueuesThePendingCoursewareOnce) {
  // Has to come before the manager exists, because its creation detects the network.
  harness->setNetwork("mobile");
  manager();  // detects mobile
  ASSERT_EQ(activity.networkType, NetworkTypeManager::Mobile);
  activity.user->autoDownUnderWifi = true;  // on mobile, still nothing is queued
  // The server holds all of these files, so the queue stands still while its order is compared.
  auto hold = [](uint32_t seed) {
    return ServedFile{patterned(32 * 1024, seed), Mode::Whole, 4096, 0, true};
  };
  FeedLesson first = upcoming(1, {recording("a", hold(1)), recording("b", hold(2))},
                              {deck("d1", {hold(3)}), deck("d2", {hold(4)})});
  FeedLesson second = upcoming(2, {recording("c", hold(5))});
  FeedLesson past = upcoming(3, {recording("p", hold(6))});
  // Moved into the past: its recording must not be queued when Wi-Fi comes up.
  past.start = "2026-03-01 09:00:00";
  ASSERT_TRUE(import(feedXml({first, second, past})));
  db().updateResourceLoadState("b", LoadState::Loaded);
  db().updateResourceLoadState("d1", LoadState::Stopped);
  // Two seconds on, so that the row of c gets a later time than that of d1 and the order of the
  // prepare list is settled.
  setLocalNow(2026, 3, 10, 10, 0, 2);
  db().updateResourceLoadState("c", LoadState::Waiting);  // newer: first in the prepare list
  DataBaseParse(activity, downLoadControl()).parseDataBase();
  auto items = std::map<std::string, std::shared_ptr<Resource>>{};
  for (const auto& l : activity.arrangementLessons) {
    for (const auto& r : l->resources) items[r->name] = r;
    for (const auto& r : l->course->resources) items[r->name] = r;
  }
  // On mobile the load queues nothing even with auto-download on, so the queue seen below comes
  // from the network change alone.
  ASSERT_TRUE(idle());
  ASSERT_EQ(names(activity.prepareResources), (std::vector<std::string>{"c", "d1"}));

  harness->setNetwork("wifi");
  EXPECT_EQ(activity.networkType, NetworkTypeManager::Wifi);
  // The prepare list first, in its order, then what the upcoming lessons miss.
  EXPECT_EQ(names(activity.prepareResources), (std::vector<std::string>{"c", "d1", "a", "d2"}));
  ASSERT_TRUE(manager().nowResource);
  EXPECT_EQ(manager().nowResource->name, "c");
  // Both decks are queued here, while a load on Wi-Fi picks just the first one not yet downloaded.
  // The item under way, c, is not part of this list.
  EXPECT_EQ(names(manager().proLoads), (std::vector<std::string>{"d1", "a", "d2"}));
  EXPECT_EQ(items["b"]->loadState, LoadState::Loaded);
  for (const char* name : {"d1", "a", "d2"}) EXPECT_EQ(storedState(name), 1) << name;

  // Wi-Fi again, and lost and found again: nothing is listed or queued twice.
  harness->setNetwork("wifi");
  harness->setNetwork("none");
  EXPECT_EQ(activity.networkType, NetworkTypeManager::Wifi)
      << "no active interface keeps the last network";
  harness->setNetwork("wifi");
  harness->setNetwork("mobile");
  EXPECT_EQ(activity.networkType, NetworkTypeManager::Mobile);
  // The last change goes from mobile back to Wi-Fi, a real transition that runs the queueing
  // again. Items already listed or queued have to be passed over.
  harness->setNetwork("wifi");
  EXPECT_EQ(names(activity.prepareResources), (std::vector<std::string>{"c", "d1", "a", "d2"}));
  EXPECT_EQ(names(manager().proLoads), (std::vector<std::string>{"d1", "a", "d2"}));

  server.release();
  ASSERT_TRUE(pump([&] { return idle(); }));
  EXPECT_TRUE(activity.prepareResources.empty());
  std::set<std::string> local;
  for (const auto& r : activity.localResources) local.insert(r->name);
  // b counts as local because its row said so before the load; nothing was fetched for it.
  EXPECT_EQ(local, (std::set<std::string>{"a", "b", "c", "d1", "d2"}));
  // c, d1, a and d2 with one file each. The downloaded b and the past lesson's p are not asked
  // for.
  EXPECT_EQ(server.requests(), 4u);
}

TEST_F(Downloads, AfterLogOutNothingStarts) {
  auto items =
      signIn({upcoming(1, {recording("running", {patterned(64 * 1024), Mode::Whole, 4096, 0, true}),
                           recording("queued", {patterned(1024)})})});
  tap(items["running"]);
  tap(items["queued"]);
  ASSERT_TRUE(pump([&] { return server.requests() == 1; }));

  // The flag is cleared before the queue is stopped. The other way round, a tap in between could
  // still start a transfer.
  activity.isLogined = false;  // the log-out button
  manager().stopDownLoad();    // the view switcher on the way to the login view
  EXPECT_TRUE(idle());
  EXPECT_FALSE(manager().nowResource);
  EXPECT_EQ(items["running"]->loadState, LoadState::Loading)
      << "the abandoned item keeps its state";
  EXPECT_EQ(items["queued"]->loadState, LoadState::Waiting);
  // Tapping while logged out leaves the queue empty, although the item is put into the prepare
  // list.
  tap(items["queued"]);
  EXPECT_TRUE(idle());
  // Frees the held answer and runs frames for a while, so that an abandoned transfer that was
  // still alive would have the chance to write its file or start the next item.
  server.release();
  pumpFor(std::chrono::milliseconds(100));
  EXPECT_EQ(server.requests(), 1u);
  EXPECT_FALSE(files().exists(server.storedAt("/files/lesson/running.mp3")));
  EXPECT_TRUE(activity.localResources.empty());
  // The row still says waiting, and the next load decides whether to queue the item again or show
  // it as stopped.
  EXPECT_EQ(storedState("queued"), 1);
}

// An address maps to a path below the storage folder, or to nothing when it has no http or https
// scheme, has no host, contains control characters or backslashes, or would lead up through "..".
// Host and port become the first folder. "database" is refused as a host in any spelling, because
// that folder holds the application's own data.
TEST_F(Downloads, StoragePathIsTheAddressWithoutItsScheme) {
  struct Case {
    std::string url;
    std::optional<std::string> path;
  };
  const std::vector<Case> cases = {
      {"http://h.example/files/a.mp3", "Quorvia/h.example/files/a.mp3"},
      {"https://h.example/files/a.mp3", "Quorvia/h.example/files/a.mp3"},
      {"HTTPS://h.example:8443/p/1.png", "Quorvia/h.example:8443/p/1.png"},
      {"http://h.example/a%20b.png", "Quorvia/h.example/a%20b.png"},
      {"http://h.example/../../x", std::nullopt},
      {"http://h.example/a/%2e%2e/%2E%2E/x", std::nullopt},
      {"http://h.example/a/..%2f..%2fx", std::nullopt},
      {"http://h.example/a/%252e%252e/x", std::nullopt},
      {"http://h.example/a\\..\\..\\x", std::nullopt},
      {"http://h.example/a%5c..%5cx", std::nullopt},
      {"http:///etc/passwd", std::nullopt},
      {"http://h.example/a%00b", std::nullopt},
      {"http://h.example/a%0ab.png", std::nullopt},
      {"http://h.example/a%zz%4.png", "Quorvia/h.example/a%zz%4.png"},
      {"http://h.example/%E8%AF%BE%E4%BB%B6.png", "Quorvia/h.example/%E8%AF%BE%E4%BB%B6.png"},
      {"http://database/quorvia.db", std::nullopt},
      {"http://h.example//a/./b.png", "Quorvia/h.example/a/b.png"},
      {"http://h.example/%2e/b.png", "Quorvia/h.example/%2e/b.png"},
      {"http://./database/quorvia.db", std::nullopt},
      {"http://database//quorvia.db", std::nullopt},
      {"http://database/./quorvia.db-wal", std::nullopt},
      {"http://DataBase/quorvia.db-shm", std::nullopt},
      {"http://%64atabase/quorvia.db-journal", std::nullopt},
      {"http://%2e/database/quorvia.db", std::nullopt},
      {"http://.//database/x.png", std::nullopt},
      {"http://..", std::nullopt},
      {"ftp://h.example/a.mp3", std::nullopt},
      {"file:///etc/passwd", std::nullopt},
      {"h.example/a.mp3", std::nullopt},
      {"", std::nullopt},
  };
  for (const auto& c : cases) EXPECT_EQ(DownLoadControl::storagePath(c.url), c.path) << c.url;
  // A teacher's portrait is stored by the same rule, starting from its icon address.
  Teacher teacher;
  teacher.iconUrl = "https://h.example/t/7.png";
  EXPECT_EQ(DownLoadControl::portraitPath(teacher), "Quorvia/h.example/t/7.png");
}

TEST_F(Downloads, AddressLeavingTheStorageFolderIsNeverWritten) {
  // The server really has these files, so a request for them would succeed. The short log at the
  // end therefore shows that the addresses were turned down before any request.
  server.put("/escape-quorvia.mp3", {"escaped"});
  server.put("/files/escape-quorvia.png", {"escaped"});
  const std::string base = server.url("");
  // The same way out in several spellings: plain dots, escaped dots, escaped slashes, backslashes,
  // and an absolute path behind a missing host.
  const std::vector<std::string> urls = {
      base + "/files/../../../../escape-quorvia.mp3",
      base + "/files/%2e%2e/%2e%2e/%2e%2e/%2e%2e/escape-quorvia.mp3",
      base + "/files/..%2f..%2f..%2f..%2fescape-quorvia.mp3",
      base + "/files/..\\..\\..\\..\\escape-quorvia.mp3",
      "http:///" + documents + "/escape-quorvia.mp3"};
  auto items = signIn(
      {upcoming(1, {recording("safe", {patterned(1024)})}, {deck("mixed", {{patterned(2048)}})})});
  std::vector<std::shared_ptr<Resource>> bad;
  for (size_t i = 0; i < urls.size(); ++i) {
    // Built by hand and attached to a loaded lesson, so that each address reaches the manager
    // exactly as written above.
    auto item = std::make_shared<Resource>("audio", activity.arrangementLessons[0]);
    item->name = "safe";  // a row the state can be stored in
    item->url = urls[i];
    bad.push_back(item);
  }
  (*items["mixed"]->images).push_back(std::make_shared<Image>(items["mixed"]));
  (*items["mixed"]->images).back()->url =
      base + "/files/course/%2E%2E/%2E%2E/%2E%2E/escape-quorvia.png";
  for (const auto& item : bad) tap(item);
  tap(items["mixed"]);
  ASSERT_TRUE(pump([&] { return idle(); }));

  for (const auto& item : bad) EXPECT_EQ(item->loadState, LoadState::Stopped) << *item->url;
  EXPECT_EQ(items["mixed"]->loadState, LoadState::Stopped);
  // The first page is fetched, the added second one is refused, and that fails the deck as a
  // whole.
  EXPECT_EQ(storedState("mixed"), 3);
  // Nothing reached the folders above the storage folder; inside the documents
  // directory only the deck's safe first page was written.
  for (fs::path dir = fs::path(documents) / "Quorvia/127.0.0.1:0/files"; dir != dir.root_path();
       dir = dir.parent_path()) {
    // Climbs from the folder of the courseware up to the root and looks for both names at each
    // level. A folder that does not exist simply yields false.
    for (const char* name : {"escape-quorvia.mp3", "escape-quorvia.png"}) {
      EXPECT_FALSE(fs::exists(dir / name)) << dir / name;
    }
  }
  std::vector<std::string> written;
  for (const auto& entry : fs::recursive_directory_iterator(documents)) {
    if (entry.is_regular_file()) written.push_back(fs::relative(entry.path(), documents));
  }
  EXPECT_EQ(std::count_if(written.begin(), written.end(),
                          [](const std::string& rel) { return rel.find("escape") != rel.npos; }),
            0);
  EXPECT_TRUE(files().exists(server.storedAt("/files/course/mixed/1.png")));
  EXPECT_EQ(server.log(), (std::vector<std::string>{"/files/course/mixed/1.png"}))
      << "unsafe addresses are not even requested";
}

// Portraits are fetched by the load itself, without a tap and with auto-download off. Two lessons
// share teacher 7 and the third teacher has no address, so a single request is expected.
TEST_F(Downloads, LoaderFetchesMissingPortraitsOnce) {
  server.put("/files/teacher/7.png", {patterned(3000)});
  FeedLesson a = upcoming(1, {});
  a.teacherId = 7;
  a.teacherName = "Li Wei";
  a.iconUrl = server.url("/files/teacher/7.png");
  FeedLesson b = upcoming(2, {});
  b.teacherId = 7;
  b.teacherName = "Li Wei";
  b.iconUrl = a.iconUrl;
  FeedLesson c = upcoming(3, {});
  c.teacherId = 8;
  c.teacherName = "No Portrait";
  signIn({a, b, c});
  auto teacher = activity.arrangementLessons[0]->teacher;
  ASSERT_TRUE(pump([&] { return teacher->isLoadComplete; }));
  EXPECT_EQ(stored(DownLoadControl::portraitPath(*teacher)), patterned(3000));
  EXPECT_EQ(DownLoadControl::portraitPath(*teacher), server.storedAt("/files/teacher/7.png"));
  // The completion is stored with the teacher, which is what lets the next load skip the transfer.
  EXPECT_EQ(row("SELECT isLoadComplete FROM teacherTable WHERE teacherId = 7", {})
                .getInt("isLoadComplete"),
            1);
  EXPECT_EQ(server.requests(), 1u);

  // The next load finds it stored and fetches nothing.
  DataBaseParse(activity, downLoadControl()).parseDataBase();
  EXPECT_TRUE(activity.arrangementLessons[0]->teacher->isLoadComplete);
  // A few frames give an unwanted second request time to show up before the count is compared.
  pumpFor(std::chrono::milliseconds(30));
  EXPECT_EQ(server.requests(), 1u);
}

// The whole road of a sign-in's courseware against the reference service: its
// feed, imported and loaded with auto-download on Wi-Fi, its files, its faults.
class ServiceSync : public SyncTest {
 protected:
  void SetUp() override {
    SyncTest::SetUp();
    dataDir = rt::testing::makeTempDir("quorvia-sync-service-");
    // The page sizes are in bytes and are compared with the stored files later on, so both have to
    // be changed together.
    nlohmann::json deck101 = {{"name", "d101"}, {"pageSizes", {1500, 1500, 1000}}};
    nlohmann::json deck102 = {{"name", "d102"}, {"pageSizes", {40000, 40000}}};
    nlohmann::json deckCut = {{"name", "dcut"}, {"pageSizes", {20000, 60000}}};
    // One account with two upcoming lessons and a past one; the second teacher's portrait is set
    // to break off. In this notation a brace list made up of pairs that start with a string
    // becomes an object, and other lists become arrays, hence the extra braces around single
    // lessons and recordings.
    nlohmann::json fixture = {
        {"teachers",
         {{{"id", 1}, {"name", "Amy 老师"}, {"portrait", true}},
          {{"id", 2}, {"name", "Bob"}, {"portrait", true}, {"fault", "cut"}}}},
        {"accounts",
         {{{"name", "alice"},
           {"password", "secret1"},
           {"lessons",
            {{{"id", 101},
              {"dateDate", "2026-03-11 09:00:00"},
              {"teacher", 1},
              {"course",
               {{"id", 501}, {"classTitle", "Unit1 Lesson1 Hello"}, {"decks", {deck101, deck102}}}},
              {"recordings", {{{"name", "r101"}, {"size", 300000}}}}},
             {{"id", 102},
              {"dateDate", "2026-03-12 09:00:00"},
              {"teacher", 1},
              {"course",
               {{"id", 502}, {"classTitle", "Unit1 Lesson2 Colours"}, {"decks", {deckCut}}}},
              {"recordings", {{{"name", "rnolen"}, {"size", 200000}, {"fault", "nolength"}}}}},
             {{"id", 90},
              {"dateDate", "2026-03-01 09:00:00"},
              {"teacher", 2},
              {"recordings", {{{"name", "rpast"}, {"size", 1000}}}}}}}}}}};
    // The stream is a temporary and closes at the end of the statement, so the file is complete
    // before the service reads it.
    std::ofstream(dataDir + "/fixture.json") << fixture.dump();
    service::ServiceOptions o;
    // Port 0 lets the system choose a free port. The real one is known only after the start, so
    // the tests ask the service for it.
    o.port = 0;
    o.dataDir = dataDir + "/data";
    o.fixture = dataDir + "/fixture.json";
    o.prewarm = false;
    o.renderThreads = 2;
    // Sets the service to 10 March 2026, ten o'clock, so that its idea of upcoming and past
    // lessons agrees with the dates in the fixture. The value is turned from milliseconds into
    // seconds.
    o.now = static_cast<std::time_t>(rt::LocalDateTime{2026, 3, 10, 10}.toEpochMs() / 1000);
    service = std::make_unique<service::Service>(o);
    std::string error;
    ASSERT_TRUE(service->start(error)) << error;
  }
  void TearDown() override {
    // The app first: its client closes the kept-alive connections the service waits on.
    SyncTest::TearDown();
    // SetUp can end early on a failed assertion, in which case there may be no service to stop.
    // The folder goes last, after the service that uses it.
    if (service) service->stop();
    service.reset();
    rt::testing::removeTree(dataDir);
  }

  // The sign-in post, as the login view makes it; the answer is the feed.
  std::string signInAnswer() {
    httplib::Client client("127.0.0.1", service->port());
    nlohmann::json obj = {{"user",
                           {{"name", "alice"},
                            {"password", "secret1"},
                            {"lessonArrangementCount", 10},
                            {"lessonReviewCount", 20}}},
                          {"lessons", nlohmann::json::array()}};
    auto res = client.Post("/consul/local/login", httplib::Params{{"obj", obj.dump()}});
    EXPECT_TRUE(res);
    // A failed connection gives no response object. The check above records the failure, and the
    // test goes on with an empty body instead of reading through null.
    return res ? res->body : std::string();
  }
  // Host and port are the first folder below the storage root, so the expected path depends on the
  // port chosen for this run.
  std::string stored(const std::string& path) {
    return "Quorvia/127.0.0.1:" + std::to_string(service->port()) + path;
  }
  // Includes the past lessons, since the tests also check that their items were left alone.
  std::map<std::string, std::shared_ptr<Resource>> items() {
    std::map<std::string, std::shared_ptr<Resource>> out;
    for (auto* list : {&activity.arrangementLessons, &activity.reviewLessons}) {
      for (const auto& l : *list) {
        for (const auto& r : l->resources) out[r->name] = r;
        for (const auto& r : l->course->resources) out[r->name] = r;
      }
    }
    return out;
  }

  std::string dataDir;
  std::unique_ptr<service::Service> service;
};

// Expects what auto-download takes after a sign-in on Wi-Fi: d101, r101 and rnolen. dcut is the
// only deck of the second upcoming lesson and is still not fetched, so the limit of one deck holds
// across the lessons and not for each.
TEST_F(ServiceSync, SignInFeedIsImportedLoadedAndItsCoursewareDownloadedOnWifi) {
  std::string feed = signInAnswer();
  ASSERT_NE(feed.find("<Lessons>"), std::string::npos) << feed.substr(0, 200);
  activity.isLogined = true;
  activity.user->autoDownUnderWifi = true;
  // Creates the manager first, so that the network is already detected when the load decides what
  // to queue.
  downLoadControl();
  ASSERT_EQ(activity.networkType, NetworkTypeManager::Wifi);
  // The recording without a length comes slowly enough to be seen downloading.
  service::FaultPlan::Rule slow;
  // The rule applies to one request whose address contains this name. At 400 KB per second the
  // 200000 bytes take about half a second. It is added before the load because the load itself
  // starts the queue.
  slow.match = "rnolen";
  slow.faults.slow = true;
  slow.faults.rateKBps = 400;
  slow.remaining = 1;
  service->addFaultRule(slow);
  ASSERT_TRUE(import(feed));
  DataBaseParse(activity, downLoadControl()).parseDataBase();
  auto all = items();
  // Three decks and three recordings, with those of the past lesson counted.
  ASSERT_EQ(all.size(), 6u);
  EXPECT_EQ(activity.arrangementLessons[0]->teacher->name, "Amy 老师");

  // Every recording of the upcoming lessons and the first deck; nothing of the past lesson.
  std::set<int> nolengthProgress;
  auto rnolen = all["rnolen"];
  ASSERT_TRUE(pump([&] { return downloadsIdle(); },
                   [&] {
                     if (rnolen->loadState == LoadState::Loading)
                       nolengthProgress.insert(rnolen->progress);
                   }));
  for (const char* name : {"d101", "r101", "rnolen"}) {
    SCOPED_TRACE(name);
    EXPECT_EQ(all[name]->loadState, LoadState::Loaded);
    EXPECT_EQ(resourceRow(name).getInt("loadState"), 9);
  }
  for (const char* name : {"d102", "dcut", "rpast"})
    EXPECT_EQ(all[name]->loadState, LoadState::NotLoaded) << name;
  EXPECT_EQ(nolengthProgress, (std::set<int>{0}));
  // Each page is compared with its size in the fixture, so a short page or a mix-up with the
  // smaller last one would show.
  const std::vector<size_t> sizes = {1500, 1500, 1000};
  for (size_t i = 0; i < sizes.size(); ++i) {
    EXPECT_EQ(files().size(stored(
                  service->filePath("alice", "course/501/d101/" + std::to_string(i + 1) + ".png"))),
              sizes[i]);
  }
  EXPECT_EQ(files().size(stored(service->filePath("alice", "lesson/101/r101.mp3"))), 300000u);
  EXPECT_EQ(files().size(*DownLoadControl::storagePath(*rnolen->url)), 200000u);

  // The portraits: teacher 1 whole, teacher 2's transfer is cut and leaves nothing.
  auto amy = activity.arrangementLessons[0]->teacher;
  auto bob = activity.reviewLessons[0]->teacher;
  // Waits for the second portrait's transfer to end and not just for the first to succeed. Checked
  // earlier, the missing file could simply mean that the transfer was still running.
  ASSERT_TRUE(
      pump([&] { return amy->isLoadComplete && bob->transfer && bob->transfer->finished(); }));
  EXPECT_TRUE(files().exists(DownLoadControl::portraitPath(*amy)));
  EXPECT_FALSE(bob->isLoadComplete);
  EXPECT_FALSE(files().exists(DownLoadControl::portraitPath(*bob)));
  EXPECT_EQ(row("SELECT isLoadComplete FROM teacherTable WHERE teacherId = 2", {})
                .getInt("isLoadComplete", -1),
            0);
}

TEST_F(ServiceSync, CutDeckFailsWithoutATruncatedPageAndAStoppedDeckStartsAgain) {
  ASSERT_TRUE(import(signInAnswer()));
  activity.isLogined = true;
  activity.user->autoDownUnderWifi = false;
  DataBaseParse(activity, downLoadControl()).parseDataBase();
  auto all = items();
  auto& manager = downLoadControl();

  // The cut deck: its first page whole, its second only as a part beside
  // its name, kept to be continued.
  service::FaultPlan::Rule cut;
  // Hits the second page once. The first page comes whole, and later requests for the second are
  // no longer cut.
  cut.match = "/dcut/2.png";
  cut.faults.cut = true;
  cut.remaining = 1;
  service->addFaultRule(cut);
  manager.addResource(all["dcut"]);
  ASSERT_TRUE(pump([&] { return downloadsIdle(); }));
  EXPECT_EQ(all["dcut"]->loadState, LoadState::Stopped);
  EXPECT_EQ(resourceRow("dcut").getInt("loadState"), 3);
  const auto& pages = *all["dcut"]->images;
  EXPECT_EQ(files().size(*DownLoadControl::storagePath(pages[0]->url)), 20000u);
  EXPECT_FALSE(files().exists(*DownLoadControl::storagePath(pages[1]->url)));
  const auto secondPage = *DownLoadControl::storagePath(pages[1]->url);
  const auto partSize = files().size(secondPage + ".part");
  // Something must have been kept, but less than the whole page. The size is used again below to
  // work out where the second attempt has to begin.
  EXPECT_TRUE(partSize && *partSize > 0 && *partSize < 60000u) << partSize.value_or(0);

  // A slow second page of d102, stopped half-way; the recording after it starts at once.
  service::FaultPlan::Rule slow;
  slow.match = "/d102/2.png";
  slow.faults.slow = true;
  // At 8 KB per second the 40000 bytes take around five seconds, which leaves time to stop the
  // deck in the middle of the page.
  slow.faults.rateKBps = 8;
  slow.remaining = 1;
  service->addFaultRule(slow);
  auto d102 = all["d102"];
  manager.addResource(d102);
  manager.addResource(all["r101"]);
  // The first of two pages accounts for 50 percent, so a higher value together with page index 1
  // means that bytes of the second page have arrived.
  ASSERT_TRUE(pump([&] { return manager.nowImagePoint == 1 && d102->progress > 50; }));
  manager.deleteResource(d102);
  EXPECT_EQ(d102->loadState, LoadState::Stopped);
  EXPECT_EQ(manager.nowResource, all["r101"]);
  ASSERT_TRUE(pump([&] { return downloadsIdle(); }));
  EXPECT_EQ(all["r101"]->loadState, LoadState::Loaded);

  manager.addResource(d102);
  // Checked before any frame runs, so this is the state addResource() itself sets up: first page,
  // progress back at 0.
  EXPECT_EQ(manager.nowImage, (*d102->images)[0]) << "a stopped deck starts from its first page";
  EXPECT_EQ(d102->progress, 0);
  ASSERT_TRUE(pump([&] { return downloadsIdle(); }));
  EXPECT_EQ(d102->loadState, LoadState::Loaded);
  EXPECT_EQ(files().size(*DownLoadControl::storagePath((*d102->images)[1]->url)), 40000u);
  EXPECT_EQ(activity.localResources.front(), d102);

  // The cut deck again: its second page is continued from its part (a range
  // the service answers with 206) and ends whole.
  service::FaultPlan::Rule slowRest;
  slowRest.match = "/dcut/2.png";
  slowRest.faults.slow = true;
  // Slows down the rest of the page, so that the frames see values close to the point where it was
  // taken up again.
  slowRest.faults.rateKBps = 32;
  slowRest.remaining = 1;
  service->addFaultRule(slowRest);
  auto dcut = all["dcut"];
  manager.addResource(dcut);
  int leastOnTheSecondPage = 100;  // past the first page's 50 %
  ASSERT_TRUE(pump([&] { return downloadsIdle(); },
                   [&] {
                     // Values up to 50 belong to the first page and are left out, since they would
                     // hide where the second page began.
                     if (manager.nowResource == dcut && dcut->progress > 50)
                       leastOnTheSecondPage = std::min(leastOnTheSecondPage, dcut->progress);
                   }));
  // Each page counts for half of the deck, whatever its size. If 30000 of 60000 bytes were kept,
  // the second page adds 30000 * 50 / 60000 = 25, and no value below 75 may be seen. Starting from
  // nothing would give values just above 50.
  EXPECT_GE(leastOnTheSecondPage, 50 + static_cast<int>(*partSize * 50 / 60000))
      << "the second page went on from its part";
  EXPECT_EQ(dcut->loadState, LoadState::Loaded);
  // The finished page has its full size under its final name, and both helper files are gone, so
  // nothing is left that a later download would try to continue.
  EXPECT_EQ(files().size(secondPage), 60000u);
  EXPECT_FALSE(files().exists(secondPage + ".part"));
  EXPECT_FALSE(files().exists(secondPage + ".part.tag"));
}

}  // namespace
}  // namespace quorvia::testing
