/*
 * Downloads teacher portraits from a real HTTP server on the local machine and checks the stored
 * file, the database mark and the loaded signal. PortraitServer answers one good and one missing
 * address and counts requests, which shows when a fetch was skipped. The fixture inserts a
 * teacher, hands it to DownLoadControl and then runs frames until the transfer has ended. Server
 * and test run in different threads, so waiting is bounded by real time, not by a number of
 * frames.
 */
#include <gtest/gtest.h>
#include <httplib.h>

#include "support/ServerThread.h"

#include <atomic>
#include <chrono>
#include <functional>
#include <thread>

#include "object/Activity.h"
#include "runtime/io/Files.h"
#include "runtime/net/HttpClient.h"
#include "runtime/testing/Harness.h"
#include "util/DataBaseControl.h"
#include "util/DownLoadControl.h"

namespace quorvia {
namespace {

// A portrait server on 127.0.0.1, on a free port, in a thread of the test.
class PortraitServer {
 public:
  PortraitServer() {
    http.Get("/t/face.png", [this](const httplib::Request&, httplib::Response& res) {
      ++requests;
      res.set_content("portrait-bytes", "image/png");
    });
    http.Get("/t/missing.png", [this](const httplib::Request&, httplib::Response& res) {
      ++requests;
      res.status = 404;
    });
    // Both routes are registered before the thread starts serving; the port is known only from
    // here on, so url() needs a finished constructor.
    port = thread.start(http);
  }
  // Stopping here, before members are destroyed, keeps handlers from running on a counter or
  // server that is already gone.
  ~PortraitServer() { thread.stop(); }
  std::string url(const std::string& path) const {
    return "http://127.0.0.1:" + std::to_string(port) + path;
  }

  httplib::Server http;
  // Atomic because handlers increment it on the server's side while the test reads it.
  std::atomic<int> requests{0};
  int port = 0;
  quorvia::testsupport::ServerThread thread;
};

class TeacherPortrait : public ::testing::Test {
 protected:
  // GoogleTest calls this after the fixture's members are built, so downloads already exists when
  // the database instance is reset.
  void SetUp() override { DataBaseControl::resetInstance(); }
  void TearDown() override { DataBaseControl::resetInstance(); }

  // Runs frames until the condition holds or real time runs out (the server is real).
  bool runUntil(const std::function<bool()>& done) {
    auto until = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    while (!done() && std::chrono::steady_clock::now() < until) {
      harness.step();
      std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    // Asked once more, so a condition met by the last frame counts even if the time ran out. The
    // condition may run many times and should only read state.
    return done();
  }
  // Gives false for a missing row too. The flag is read right after the call, so this relies on
  // selectTeacher running its callback before it returns.
  bool storedComplete(int id) {
    bool complete = false;
    DataBaseControl::getInstance().selectTeacher(id, [&](const SqlResult& r) {
      complete = !r.data.empty() && r.data[0].getBool("isLoadComplete");
    });
    return complete;
  }
  std::shared_ptr<Teacher> teacher(int id, const std::string& url) {
    auto t = std::make_shared<Teacher>();
    t->id = id;
    t->iconUrl = url;
    // The row has to exist before loading, so that there is something to mark as complete.
    DataBaseControl::getInstance().insertTeacher(*t);
    return t;
  }

  // The server outlives the harness, whose client holds its connections open.
  PortraitServer server;
  rt::testing::Harness harness;
  Activity activity;
  DownLoadControl downloads{activity};
};

TEST_F(TeacherPortrait, StoresThePortraitBelowTheStorageFolderAndMarksIt) {
  auto t = teacher(31, server.url("/t/face.png"));
  // Addresses are kept so that the comparison proves the signal passes the same Teacher object,
  // not an equal copy.
  std::vector<const Teacher*> told;
  auto watch = downloads.portraitLoaded.connect([&](const Teacher& r) { told.push_back(&r); });
  downloads.loadPortrait(t);
  downloads.loadPortrait(t);  // one fetch per teacher at a time
  ASSERT_TRUE(runUntil([&] { return t->isLoadComplete; }));
  // The stored path is the address without its scheme, port included, below the Quorvia folder.
  const std::string path = "Quorvia/127.0.0.1:" + std::to_string(server.port) + "/t/face.png";
  EXPECT_EQ(DownLoadControl::portraitPath(*t), path);
  EXPECT_EQ(harness.app().files().readText(path), "portrait-bytes");
  EXPECT_TRUE(storedComplete(31));
  EXPECT_EQ(server.requests, 1);
  EXPECT_EQ(told, std::vector<const Teacher*>{t.get()}) << "whoever shows it hears of it once";

  downloads.loadPortrait(t);  // stored already: nothing is fetched
  harness.step(3);
  EXPECT_EQ(server.requests, 1);
  EXPECT_EQ(told.size(), 1u);
}

TEST_F(TeacherPortrait, FailedOrMissingAddressLeavesTheFlagClear) {
  auto failing = teacher(32, server.url("/t/missing.png"));
  auto none = teacher(33, "");
  downloads.loadPortrait(failing);
  downloads.loadPortrait(none);
  // The request count is tested first, so the transfer is dereferenced only once the server has
  // been asked. The frames that follow leave time for a late, wrong completion mark to show.
  ASSERT_TRUE(runUntil([&] { return server.requests == 1 && failing->transfer->finished(); }));
  harness.step(3);
  EXPECT_FALSE(failing->isLoadComplete);
  EXPECT_FALSE(storedComplete(32));
  EXPECT_FALSE(none->isLoadComplete);
  // An empty address does not even create a transfer, while the 404 leaves a finished one behind.
  EXPECT_FALSE(none->transfer);
}

}  // namespace
}  // namespace quorvia
