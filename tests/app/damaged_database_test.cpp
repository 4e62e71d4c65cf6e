// A database file that is damaged at start is kept aside and a new one made;
// the courseware already in storage is found again without a transfer.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <nlohmann/json.hpp>
#include <random>
#include <string>

#include "fixture_service.h"
#include "service/Service.h"
#include "signin_fixture.h"

namespace quorvia::testing {
namespace {

namespace fs = std::filesystem;

class DamagedDataBase : public SignInApp {
 protected:
  void SetUp() override {
    dataDir = rt::testing::makeTempDir("quorvia-damaged-db-");
    nlohmann::json fixture = {
        {"accounts",
         {{{"name", "alice"},
           {"password", "secret1"},
           {"lessons",
            {{{"id", 101},
              {"dateDate", "2026-03-11 09:00:00"},
              {"course",
               {{"id", 501},
                {"classTitle", "Unit1 Lesson1 Hello"},
                {"decks", {{{"name", "d101"}, {"pageSizes", {1500, 1200}}}}}}},
              {"recordings", {{{"name", "r101"}, {"size", 30000}}}}}}}}}}};
    std::ofstream(dataDir + "/fixture.json") << fixture.dump();
    auto o = fixtureServiceOptions(dataDir, now);
    startFixtureService(service, o);
  }
  void TearDown() override {
    stop();
    if (service) service->stop();
    rt::testing::removeTree(dataDir);
  }
  std::map<std::string, std::shared_ptr<Resource>> items() {
    std::map<std::string, std::shared_ptr<Resource>> out;
    for (auto* list : {&activity().arrangementLessons, &activity().reviewLessons}) {
      for (const auto& l : *list) {
        for (const auto& r : l->resources) out[r->name] = r;
        for (const auto& r : l->course->resources) out[r->name] = r;
      }
    }
    return out;
  }
  std::string databaseFolder() { return documents + "/Quorvia/database"; }
  std::vector<std::string> keptAside() {
    std::vector<std::string> out;
    for (const auto& e : fs::directory_iterator(databaseFolder())) {
      auto name = e.path().filename().string();
      if (name.rfind("quorvia.db.corrupt-", 0) == 0) out.push_back(name);
    }
    return out;
  }

  int64_t now = rt::LocalDateTime{2026, 3, 10, 10}.toEpochMs();
  std::string dataDir;
  std::unique_ptr<service::Service> service;
};

TEST_F(DamagedDataBase, RandomBytesOverTheFileAreKeptAsideAndTheCoursewareIsFoundAgain) {
  start(service->baseUrl(), now);
  signIn("alice", "secret1");
  ASSERT_TRUE(activity().isLogined);
  auto all = items();
  ASSERT_EQ(all.size(), 2u);
  for (const char* name : {"d101", "r101"}) root->downLoadControl()->addResource(all[name]);
  ASSERT_TRUE(pump([&] {
    return all["d101"]->loadState == LoadState::Loaded &&
           all["r101"]->loadState == LoadState::Loaded;
  }));
  std::vector<std::string> paths = {*DownLoadControl::storagePath(*all["r101"]->url)};
  for (const auto& page : *all["d101"]->images) {
    paths.push_back(*DownLoadControl::storagePath(page->url));
  }
  std::vector<fs::file_time_type> written;
  for (const auto& p : paths) written.push_back(fs::last_write_time(documents + "/" + p));
  stop();

  // Random bytes over the database and its log, as a broken card would leave them.
  std::string db = databaseFolder() + "/quorvia.db";
  std::mt19937 random(20);
  std::string noise(64 * 1024, '\0');
  for (auto& c : noise) c = static_cast<char>(random());
  std::ofstream(db, std::ios::binary | std::ios::trunc) << noise;
  fs::remove(db + "-wal");
  fs::remove(db + "-shm");

  ::testing::internal::CaptureStderr();
  start(service->baseUrl(), now + 60000);
  std::string traces = ::testing::internal::GetCapturedStderr();
  EXPECT_NE(traces.find("DataBaseControl: open " + db + ": "), std::string::npos) << traces;
  EXPECT_NE(traces.find("kept aside as " + db + ".corrupt-"), std::string::npos) << traces;
  auto aside = keptAside();
  ASSERT_EQ(aside.size(), 1u);
  std::ifstream keptFile(databaseFolder() + "/" + aside[0], std::ios::binary);
  EXPECT_EQ(std::string(std::istreambuf_iterator<char>(keptFile), {}), noise);

  // The sign-in works on the new database, and the courseware shows as
  // downloaded without a transfer (the device is on mobile data: nothing
  // would start by itself, and nothing is queued).
  signIn("alice", "secret1");
  ASSERT_TRUE(activity().isLogined);
  EXPECT_FALSE(errorShown()) << error();
  all = items();
  ASSERT_EQ(all.size(), 2u);
  for (const char* name : {"d101", "r101"}) {
    EXPECT_EQ(all[name]->loadState, LoadState::Loaded) << name;
    EXPECT_EQ(rows("SELECT 1 FROM resourceTable WHERE resourceName = ? AND loadState = ?",
                   {std::string(name), static_cast<int64_t>(storedLoadState(LoadState::Loaded))}),
              1)
        << name;
  }
  EXPECT_TRUE(root->downLoadControl()->proLoads.empty());
  EXPECT_EQ(root->downLoadControl()->nowResource, nullptr);
  for (size_t i = 0; i < paths.size(); ++i) {
    EXPECT_EQ(fs::last_write_time(documents + "/" + paths[i]), written[i]) << paths[i];
  }
  EXPECT_EQ(activity().localResources.size(), 2u);

  // A deck with a page missing is not taken as downloaded.
  stop();
  fs::remove(documents + "/" + paths[1]);
  std::ofstream(db, std::ios::binary | std::ios::trunc) << noise;
  start(service->baseUrl(), now + 120000);
  signIn("alice", "secret1");
  all = items();
  EXPECT_EQ(all["d101"]->loadState, LoadState::NotLoaded);
  EXPECT_EQ(all["r101"]->loadState, LoadState::Loaded);
}

TEST_F(DamagedDataBase, AFileThatFailsTheQuickCheckIsKeptAsideAHealthyOneStays) {
  start(service->baseUrl(), now);
  signIn("alice", "secret1");
  stop();
  std::string db = databaseFolder() + "/quorvia.db";
  // A healthy database is opened as it is.
  start(service->baseUrl(), now + 60000);
  EXPECT_TRUE(keptAside().empty());
  EXPECT_EQ(rows("SELECT 1 FROM userTable WHERE userName = 'alice'"), 1);
  stop();

  // The first page (header and schema) stays, the pages of the tables are
  // overwritten: SQLite opens the file, the check finds it broken.
  ASSERT_FALSE(fs::exists(db + "-wal") && fs::file_size(db + "-wal") > 0);
  auto size = fs::file_size(db);
  ASSERT_GT(size, 4096u);
  {
    std::fstream f(db, std::ios::binary | std::ios::in | std::ios::out);
    f.seekp(4096);
    std::string junk(size - 4096, '\x5a');
    f.write(junk.data(), static_cast<std::streamsize>(junk.size()));
  }
  start(service->baseUrl(), now + 120000);
  EXPECT_EQ(keptAside().size(), 1u);
  EXPECT_EQ(rows("SELECT 1 FROM userTable WHERE userName = 'alice'"), 0);
  signIn("alice", "secret1");
  EXPECT_TRUE(activity().isLogined);
  EXPECT_EQ(rows("SELECT 1 FROM userTable WHERE userName = 'alice'"), 1);
}

}  // namespace
}  // namespace quorvia::testing
