// File transfers and the switches that make them misbehave: no length, cut off, slow,
// refused; from the address, the query, the fixture and the control endpoint.
#include <gtest/gtest.h>

#include <atomic>
#include <thread>

#include "ServiceHarness.h"

namespace quorvia::service::testing {
namespace {

using nlohmann::json;

json filesFixture() {
  return json::parse(R"({
    "teachers": [{"id": 3, "name": "Amy 老师", "fault": "nolength"}],
    "accounts": [{"name": "bob", "password": "pw", "lessons": [
      {"id": 1, "startsIn": -60, "teacher": 3,
       "course": {"id": 9, "classTitle": "Unit1 Lesson1 Files",
                  "decks": [{"name": "plain", "pageSizes": [20000, 8000]},
                            {"name": "broken", "pageSizes": [12000], "fault": "cut"}]},
       "recordings": [{"name": "rec", "size": 30000}]}]}]})");
}

struct Transfer {
  bool completed = false;  // the client read a whole, well-framed answer
  int status = 0;
  bool hasLength = false;
  bool chunked = false;
  std::string body;  // what arrived, also from a transfer that broke off
  int pieces = 0;    // how many times bytes arrived
};

Transfer fetch(const ServiceHarness& h, const std::string& path) {
  Transfer t;
  auto client = h.client();
  auto res = client->Get(
      path.c_str(),
      [&](const httplib::Response& r) {
        t.status = r.status;
        t.hasLength = r.has_header("Content-Length");
        t.chunked = r.get_header_value("Transfer-Encoding") == "chunked";
        return true;
      },
      [&](const char* data, size_t n) {
        t.body.append(data, n);
        ++t.pieces;
        return true;
      });
  t.completed = static_cast<bool>(res);
  if (res) t.status = res->status;
  return t;
}

constexpr const char* kPage = "/files/course/9/plain/1.png";

class FilesTest : public ::testing::Test {
 protected:
  void SetUp() override {
    whole = fetch(harness, kPage);
    ASSERT_TRUE(whole.completed);
    ASSERT_EQ(whole.body.size(), 20000u);
  }
  ServiceHarness harness{filesFixture()};
  Transfer whole;
};

TEST_F(FilesTest, PlainTransfersCarryTheirLength) {
  EXPECT_EQ(whole.status, 200);
  EXPECT_TRUE(whole.hasLength);
  EXPECT_FALSE(whole.chunked);
  EXPECT_EQ(whole.body.substr(1, 3), "PNG");
}

TEST_F(FilesTest, FaultSwitchesInTheAddressOrQuery) {
  struct Case {
    std::string path;
    bool completed;
    bool hasLength;
    size_t bytes;
  };
  const std::vector<Case> cases = {
      {"/fault/nolength/files/course/9/plain/1.png", true, false, 20000},
      {std::string(kPage) + "?fault=nolength", true, false, 20000},
      {"/fault/cut/files/course/9/plain/1.png", false, true, 10000},
      {std::string(kPage) + "?fault=cut&cutAt=1234", false, true, 1234},
      {"/fault/nolength/fault/cut/files/course/9/plain/1.png", false, false, 10000},
      {"/fault/slow/files/course/9/plain/2.png?rate=400", true, true, 8000},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.path);
    Transfer t = fetch(harness, c.path);
    EXPECT_EQ(t.completed, c.completed);
    EXPECT_EQ(t.hasLength, c.hasLength);
    EXPECT_EQ(t.body.size(), c.bytes);
    const std::string reference =
        c.bytes == 8000 ? fetch(harness, "/files/course/9/plain/2.png").body : whole.body;
    EXPECT_EQ(t.body, reference.substr(0, c.bytes)) << "the bytes that arrive are the file's";
  }
}

TEST_F(FilesTest, RefusalsAndUnknownAddresses) {
  const std::vector<std::pair<std::string, int>> cases = {
      {"/fault/error/files/course/9/plain/1.png", 500},
      {"/fault/notfound/files/course/9/plain/1.png", 404},
      {std::string(kPage) + "?fault=sideways", 400},
      {"/fault/sideways/files/course/9/plain/1.png", 404},
      {"/files/course/9/plain/3.png", 404},
      {"/files/course/9/nosuchdeck/1.png", 404},
      {"/files/course/9/../../../etc/passwd", 404},
      {"/files/lesson/1/nosuch.mp3", 404},
      {"/files/teacher/99.png", 404},
  };
  for (const auto& [path, status] : cases) {
    SCOPED_TRACE(path);
    EXPECT_EQ(fetch(harness, path).status, status);
  }
}

TEST_F(FilesTest, FixtureFaultsShowInTheFeedAddresses) {
  auto doc = harness.signIn(ServiceHarness::signInObject("bob", "pw"));
  std::vector<std::string> paths;
  for (const auto& [url, size] : feedFiles(*doc)) paths.push_back(pathOf(url));
  EXPECT_EQ(paths, (std::vector<std::string>{
                       "/fault/nolength/files/teacher/3.png", "/files/course/9/plain/1.png",
                       "/files/course/9/plain/2.png", "/fault/cut/files/course/9/broken/1.png",
                       "/files/lesson/1/rec.mp3"}));
  Transfer portrait = fetch(harness, paths[0]);
  EXPECT_TRUE(portrait.completed);
  EXPECT_FALSE(portrait.hasLength);
  EXPECT_EQ(portrait.body.substr(1, 3), "PNG");
  Transfer broken = fetch(harness, paths[3]);
  EXPECT_FALSE(broken.completed);
  EXPECT_EQ(broken.body.size(), 6000u);
}

TEST_F(FilesTest, ControlRulesApplyToMatchingTransfersForTheirCount) {
  auto client = harness.client();
  auto set = client->Post("/control/fault",
                          httplib::Params{{"mode", "cut"}, {"match", "/lesson/"}, {"count", "1"}});
  ASSERT_TRUE(set);
  EXPECT_EQ(set->body, "0");
  EXPECT_TRUE(fetch(harness, kPage).completed) << "the rule names recordings only";
  Transfer cut = fetch(harness, "/files/lesson/1/rec.mp3");
  EXPECT_FALSE(cut.completed);
  EXPECT_EQ(cut.body.size(), 15000u);
  Transfer after = fetch(harness, "/files/lesson/1/rec.mp3");
  EXPECT_TRUE(after.completed);
  EXPECT_EQ(after.body.size(), 30000u);

  ASSERT_TRUE(client->Post("/control/fault", httplib::Params{{"mode", "nolength"}}));
  EXPECT_FALSE(fetch(harness, kPage).hasLength);
  ASSERT_TRUE(client->Post("/control/fault", httplib::Params{{"mode", "none"}}));
  EXPECT_TRUE(fetch(harness, kPage).hasLength);
  auto bad = client->Post("/control/fault", httplib::Params{{"mode", "sideways"}});
  ASSERT_TRUE(bad);
  EXPECT_EQ(bad->status, 400);
}

TEST(Throttle, ThrottledFilesArriveWholeInManySmallPieces) {
  ServiceHarness plain(filesFixture());
  ServiceHarness throttled(filesFixture(), [](ServiceOptions& o) { o.throttleKBps = 32; });
  Transfer fast = fetch(plain, "/files/course/9/plain/2.png");
  Transfer slow = fetch(throttled, "/files/course/9/plain/2.png");
  EXPECT_TRUE(slow.completed);
  EXPECT_TRUE(slow.hasLength);
  EXPECT_EQ(slow.body, fast.body);
  // 32 KB/s goes out in pieces of 1.6 KB twenty times a second, so 8000 bytes come in at
  // least five reads; at full speed the client reads them in one or two.
  EXPECT_GE(slow.pieces, 5);
  EXPECT_LE(fast.pieces, 2);
}

TEST(Throttle, StoppingTheServiceEndsASlowTransfer) {
  auto harness = std::make_unique<ServiceHarness>(filesFixture());
  std::atomic<size_t> received{0};
  std::atomic<bool> finished{false};
  bool completed = true;
  std::thread reader([&] {
    auto client = harness->client();
    auto res =
        client->Get("/fault/slow/files/course/9/plain/1.png?rate=1", [&](const char*, size_t n) {
          received += n;
          return true;
        });
    completed = static_cast<bool>(res);
    finished = true;
  });
  // 20000 bytes at 1 KB/s would take 20 s; wait for the first piece, then stop.
  for (int i = 0; i < 500 && received == 0; ++i) {
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  EXPECT_GT(received.load(), 0u);
  harness->service().stop();
  reader.join();
  EXPECT_TRUE(finished);
  EXPECT_FALSE(completed);
  EXPECT_LT(received.load(), 20000u);
}

}  // namespace
}  // namespace quorvia::service::testing
