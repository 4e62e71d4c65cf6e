// File transfers and the switches that make them misbehave: no length, cut off, slow,
// refused; from the address, the query, the fixture and the control endpoint.
#include <gtest/gtest.h>

#include <atomic>
#include <thread>

#include "ServiceHarness.h"
#include "service/FileAddress.h"
#include "service/FileTokens.h"

namespace quorvia::service::testing {
namespace {

using nlohmann::json;

// The sizes here are the source of the byte counts expected below. Deck "plain" has pages of 20000
// and 8000 bytes, "broken" one page of 12000 that is cut, and the recording has 30000. A cut or
// stall without a position of its own comes at half the file, hence 10000, 6000 and 15000 in the
// tests.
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

// Keeps what was seen along the way apart from the final verdict, so a test can look at the
// status, headers and bytes of a transfer that then broke off.
struct Transfer {
  bool completed = false;  // the client read a whole, well-framed answer
  int status = 0;
  bool hasLength = false;
  bool chunked = false;
  std::string body;  // what arrived, also from a transfer that broke off
  int pieces = 0;    // how many times bytes arrived
  std::string contentRange, etag, lastModified;
};

// Gets path through httplib's streaming callbacks: the first runs once when the headers are in,
// the second for each piece of the body. Both write into t directly, because a broken transfer
// gives an empty result from which nothing could be read afterwards.
Transfer fetch(const ServiceHarness& h, const std::string& path,
               const httplib::Headers& headers = {}) {
  Transfer t;
  auto client = h.client();
  auto res = client->Get(
      path.c_str(), headers,
      [&](const httplib::Response& r) {
        t.status = r.status;
        t.hasLength = r.has_header("Content-Length");
        t.chunked = r.get_header_value("Transfer-Encoding") == "chunked";
        t.contentRange = r.get_header_value("Content-Range");
        t.etag = r.get_header_value("ETag");
        t.lastModified = r.get_header_value("Last-Modified");
        // Returning true lets the transfer go on; false would make the client cancel it, which
        // would look like a cut by the service.
        return true;
      },
      [&](const char* data, size_t n) {
        t.body.append(data, n);
        ++t.pieces;
        return true;
      });
  t.completed = static_cast<bool>(res);
  // After a broken transfer the status stays as the header callback stored it, or 0 if no headers
  // came.
  if (res) t.status = res->status;
  return t;
}

class FilesTest : public ::testing::Test {
 protected:
  // Fetches page 1 undisturbed as the reference that the tests compare against. The checks are
  // fatal, since gtest then skips the test body instead of running it with a useless reference.
  void SetUp() override {
    kPage = harness.filePath("bob", "course/9/plain/1.png");
    whole = fetch(harness, kPage);
    ASSERT_TRUE(whole.completed);
    ASSERT_EQ(whole.body.size(), 20000u);
  }
  // Bob's courseware under his token.
  std::string bobs(const std::string& path) const { return harness.filePath("bob", path); }

  // gtest builds a new fixture object for each test, so each one has its own service, and a rule
  // set through the control endpoint cannot leak into the next test.
  ServiceHarness harness{filesFixture()};
  std::string kPage;
  Transfer whole;
};

TEST_F(FilesTest, PlainTransfersCarryTheirLength) {
  EXPECT_EQ(whole.status, 200);
  EXPECT_TRUE(whole.hasLength);
  EXPECT_FALSE(whole.chunked);
  // A PNG file starts with the byte 0x89 followed by the letters PNG, hence the offset of 1.
  EXPECT_EQ(whole.body.substr(1, 3), "PNG");
}

TEST_F(FilesTest, FaultSwitchesInTheAddressOrQuery) {
  struct Case {
    std::string path;
    bool completed;
    bool hasLength;
    size_t bytes;
  };
  // A fault may come as a path prefix or in the query, and prefixes can be stacked. A plain cut
  // still announces the full length, so the client sees 10000 of 20000 bytes and reports failure;
  // with nolength in front there is no length to compare, yet the client must still notice the
  // missing end.
  const std::vector<Case> cases = {
      {"/fault/nolength" + kPage, true, false, 20000},
      {kPage + "?fault=nolength", true, false, 20000},
      {"/fault/cut" + kPage, false, true, 10000},
      {kPage + "?fault=cut&cutAt=1234", false, true, 1234},
      {"/fault/nolength/fault/cut" + kPage, false, false, 10000},
      {"/fault/slow" + bobs("course/9/plain/2.png") + "?rate=400", true, true, 8000},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.path);
    Transfer t = fetch(harness, c.path);
    EXPECT_EQ(t.completed, c.completed);
    EXPECT_EQ(t.hasLength, c.hasLength);
    EXPECT_EQ(t.body.size(), c.bytes);
    // Only the slow case expects 8000 bytes, so that count picks page 2 as the reference; the
    // others are compared with the start of page 1.
    const std::string reference =
        c.bytes == 8000 ? fetch(harness, bobs("course/9/plain/2.png")).body : whole.body;
    EXPECT_EQ(t.body, reference.substr(0, c.bytes)) << "the bytes that arrive are the file's";
  }
}

TEST_F(FilesTest, RefusalsAndUnknownAddresses) {
  // An unknown fault name is a bad request in the query but just an unknown address in the path.
  // The addresses under bobs() are made by the service's own filePath, so they test the missing
  // page, deck or recording and not a missing token. Deck "plain" has two pages, so 3.png does not
  // exist.
  const std::vector<std::pair<std::string, int>> cases = {
      {"/fault/error" + kPage, 500},
      {"/fault/notfound" + kPage, 404},
      {kPage + "?fault=sideways", 400},
      {"/fault/sideways" + kPage, 404},
      {bobs("course/9/plain/3.png"), 404},
      {bobs("course/9/nosuchdeck/1.png"), 404},
      {bobs("course/9/../../../etc/passwd"), 404},
      {bobs("lesson/1/nosuch.mp3"), 404},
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
  // The comparison also fixes the order: portrait, deck pages, then recordings. The indexes used
  // below rely on it, 0 for the portrait and 3 for the page of the broken deck. A fault from the
  // fixture shows up as a prefix in front of the normal address.
  EXPECT_EQ(paths, (std::vector<std::string>{
                       "/fault/nolength/files/teacher/3.png", kPage, bobs("course/9/plain/2.png"),
                       "/fault/cut" + bobs("course/9/broken/1.png"), bobs("lesson/1/rec.mp3")}));
  Transfer portrait = fetch(harness, paths[0]);
  EXPECT_TRUE(portrait.completed);
  EXPECT_FALSE(portrait.hasLength);
  EXPECT_EQ(portrait.body.substr(1, 3), "PNG");
  Transfer broken = fetch(harness, paths[3]);
  EXPECT_FALSE(broken.completed);
  EXPECT_EQ(broken.body.size(), 6000u);
}

TEST_F(FilesTest, RangesAnswerWithTheirPartUnlessIfRangeNamesAnotherVersion) {
  // The If-Range cases below use these two values, and an empty one would send no If-Range header
  // at all, so those cases would pass without testing anything.
  ASSERT_FALSE(whole.etag.empty());
  ASSERT_FALSE(whole.lastModified.empty());
  struct Case {
    std::string range;
    std::string ifRange;
    int status;
    size_t from;  // of the file, for 200 and 206
    size_t bytes;
    std::string contentRange;
  };
  // Both ends of a range are inclusive, so 100-199 is 100 bytes. An end past the file is clamped
  // to 19999, and "-5" means the last five bytes, from 20000 - 5 = 19995. If-Range needs a strong
  // match, so the right tag with W/ in front counts as another version.
  const std::vector<Case> cases = {
      {"bytes=100-199", "", 206, 100, 100, "bytes 100-199/20000"},
      {"bytes=19990-", "", 206, 19990, 10, "bytes 19990-19999/20000"},
      {"bytes=19990-30000", "", 206, 19990, 10, "bytes 19990-19999/20000"},
      {"bytes=-5", "", 206, 19995, 5, "bytes 19995-19999/20000"},
      {"bytes=0-", whole.etag, 206, 0, 20000, "bytes 0-19999/20000"},
      {"bytes=10000-", whole.lastModified, 206, 10000, 10000, "bytes 10000-19999/20000"},
      // Another version: the whole file.
      {"bytes=10000-", "\"0123\"", 200, 0, 20000, ""},
      {"bytes=10000-", "W/" + whole.etag, 200, 0, 20000, ""},
      {"bytes=10000-", "Mon, 01 Jan 2024 00:00:00 GMT", 200, 0, 20000, ""},
      // Past the end.
      {"bytes=20000-", "", 416, 0, 0, "bytes */20000"},
      {"bytes=-0", "", 416, 0, 0, "bytes */20000"},
      // What the service does not serve as a part gets the whole file.
      {"bytes=5-1", "", 200, 0, 20000, ""},
      {"bytes=0-1,5-6", "", 200, 0, 20000, ""},
      {"lines=1-2", "", 200, 0, 20000, ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.range + " / " + c.ifRange);
    httplib::Headers headers{{"Range", c.range}};
    if (!c.ifRange.empty()) headers.emplace("If-Range", c.ifRange);
    Transfer t = fetch(harness, kPage, headers);
    EXPECT_TRUE(t.completed);
    EXPECT_EQ(t.status, c.status);
    EXPECT_EQ(t.contentRange, c.contentRange);
    // The body of a 416 is not a piece of the file, so there is nothing to compare it with.
    if (c.status != 416) {
      EXPECT_EQ(t.body, whole.body.substr(c.from, c.bytes));
    }
  }
  // A part asked for first (the file is made for it) and then again: the same bytes.
  Transfer first = fetch(harness, bobs("course/9/plain/2.png"), {{"Range", "bytes=10-19"}});
  Transfer again = fetch(harness, bobs("course/9/plain/2.png"), {{"Range", "bytes=10-19"}});
  Transfer page2 = fetch(harness, bobs("course/9/plain/2.png"));
  EXPECT_EQ(first.status, 206);
  EXPECT_EQ(first.contentRange, "bytes 10-19/8000");
  EXPECT_EQ(first.body, page2.body.substr(10, 10));
  EXPECT_EQ(again.body, first.body);
  EXPECT_EQ(again.etag, first.etag);
  // The validators stay with the file; another file has another ETag.
  EXPECT_EQ(fetch(harness, kPage).etag, whole.etag);
  EXPECT_NE(fetch(harness, bobs("course/9/plain/2.png")).etag, whole.etag);

  // A recording, and a cut that stays at its place in the file.
  Transfer rec = fetch(harness, bobs("lesson/1/rec.mp3"));
  Transfer tail = fetch(harness, bobs("lesson/1/rec.mp3"), {{"Range", "bytes=29000-"}});
  EXPECT_EQ(tail.status, 206);
  EXPECT_EQ(tail.body, rec.body.substr(29000));
  // The cut counts from the start of the file, not of the part: half of 20000 is 10000, so a part
  // from 4000 delivers 6000 bytes, not half of its 16000.
  Transfer cut = fetch(harness, "/fault/cut" + kPage, {{"Range", "bytes=4000-"}});
  EXPECT_FALSE(cut.completed);
  EXPECT_EQ(cut.body, whole.body.substr(4000, 6000));
}

TEST_F(FilesTest, CoursewareAnswersOnlyUnderItsAccountsToken) {
  std::string tampered = kPage;
  const size_t at = std::string("/files/").size();
  // The token's first character follows "/files/". Turning '0' into '1' and anything else into '0'
  // is sure to change it, whatever the token is.
  tampered[at] = tampered[at] == '0' ? '1' : '0';
  const std::string token = kPage.substr(at, FileAddress::kTokenLength);
  // A token is bound to both account and path: it fails when moved to another page or to a
  // portrait, and one made for eve does not open bob's page.
  const std::vector<std::pair<std::string, int>> cases = {
      {kPage, 200},
      {tampered, 404},
      {"/files/course/9/plain/1.png", 404},  // no token
      {harness.filePath("eve", "course/9/plain/1.png"), 404},
      {"/files/" + token + "/course/9/plain/2.png", 404},  // the token of another page
      {"/files/" + token + "/teacher/3.png", 404},
      {"/files/teacher/3.png", 200},  // portraits are public
  };
  for (const auto& [path, status] : cases) {
    SCOPED_TRACE(path);
    EXPECT_EQ(fetch(harness, path).status, status);
  }
}

TEST(FileTokensTest, TheSecretIsKeptPrivateAndTokensOutliveARestart) {
  TempDir dir;
  const auto file = dir.path() / "file-token.key";
  // first creates the secret, again opens the same file as a restarted service would, and other
  // has a key file of its own.
  FileTokens first, again, other;
  std::string error;
  ASSERT_TRUE(first.open(file, error)) << error;
  EXPECT_EQ(std::filesystem::file_size(file), FileTokens::kSecretBytes);
  EXPECT_EQ(std::filesystem::status(file).permissions(),
            std::filesystem::perms::owner_read | std::filesystem::perms::owner_write);
  ASSERT_TRUE(again.open(file, error)) << error;
  ASSERT_TRUE(other.open(dir.path() / "other.key", error)) << error;
  const std::string t = first.token("bob", "lesson/1/rec.mp3");
  EXPECT_EQ(t.size(), FileAddress::kTokenLength);
  EXPECT_EQ(again.token("bob", "lesson/1/rec.mp3"), t);
  EXPECT_TRUE(again.matches(t, "bob", "lesson/1/rec.mp3"));
  EXPECT_NE(other.token("bob", "lesson/1/rec.mp3"), t);
  // Joined together, "bo" + "blesson/1/rec.mp3" and "bob" + "lesson/1/rec.mp3" are the same
  // characters, so the token must also depend on where the account ends.
  EXPECT_NE(first.token("bo", "blesson/1/rec.mp3"), t);
  EXPECT_FALSE(first.matches(t, "bob", "lesson/1/rec2.mp3"));

  // A key file that exists with the wrong length must make open fail, with the file named in the
  // error.
  writeFile(dir.path() / "short.key", "too short");
  FileTokens broken;
  EXPECT_FALSE(broken.open(dir.path() / "short.key", error));
  EXPECT_NE(error.find("short.key"), std::string::npos);
}

TEST_F(FilesTest, ControlRulesApplyToMatchingTransfersForTheirCount) {
  auto client = harness.client();
  // The rule takes hold of addresses containing /lesson/ and is used up by one such transfer. The
  // page fetched first does not match, so it neither suffers the cut nor spends the count.
  auto set = client->Post("/control/fault",
                          httplib::Params{{"mode", "cut"}, {"match", "/lesson/"}, {"count", "1"}});
  ASSERT_TRUE(set);
  EXPECT_EQ(set->body, "0");
  EXPECT_TRUE(fetch(harness, kPage).completed) << "the rule names recordings only";
  Transfer cut = fetch(harness, bobs("lesson/1/rec.mp3"));
  EXPECT_FALSE(cut.completed);
  EXPECT_EQ(cut.body.size(), 15000u);
  Transfer after = fetch(harness, bobs("lesson/1/rec.mp3"));
  EXPECT_TRUE(after.completed);
  EXPECT_EQ(after.body.size(), 30000u);

  // Without a match the rule reaches the page too, until mode none clears it.
  ASSERT_TRUE(client->Post("/control/fault", httplib::Params{{"mode", "nolength"}}));
  EXPECT_FALSE(fetch(harness, kPage).hasLength);
  ASSERT_TRUE(client->Post("/control/fault", httplib::Params{{"mode", "none"}}));
  EXPECT_TRUE(fetch(harness, kPage).hasLength);
  auto bad = client->Post("/control/fault", httplib::Params{{"mode", "sideways"}});
  // Only checks that an answer came: httplib treats a 400 as a completed exchange, so the refusal
  // has to be read from the status.
  ASSERT_TRUE(bad);
  EXPECT_EQ(bad->status, 400);
}

// A stalled transfer: the headers and the bytes before the stall point arrive, then nothing
// for the stall's seconds, then the rest (or, with cut, the end of the connection).
TEST_F(FilesTest, AStallHoldsTheTransferSilentPartWayThenGoesOn) {
  using Clock = std::chrono::steady_clock;
  struct Timed {
    Transfer t;
    double headersAt = -1;  // seconds from the request
    size_t beforeGap = 0;   // bytes that had arrived when the longest silence began
    double gap = 0;         // the longest silence between two arrivals, in seconds
  };
  // Like fetch, but with a clock: it finds the longest silence between two arrivals and how many
  // bytes had come before it.
  auto timedFetch = [&](const std::string& path, const httplib::Headers& headers = {}) {
    Timed r;
    auto client = harness.client();
    // Must stay well above the stall of one second, or the client would give up during the silence
    // and report a broken transfer.
    client->set_read_timeout(10, 0);
    const auto start = Clock::now();
    auto last = start;
    auto seconds = [](Clock::duration d) { return std::chrono::duration<double>(d).count(); };
    auto res = client->Get(
        path.c_str(), headers,
        [&](const httplib::Response& res) {
          r.headersAt = seconds(Clock::now() - start);
          r.t.hasLength = res.has_header("Content-Length");
          // Restarts the count at the headers, so the wait for them is not taken for a stall,
          // while a silence before the first body byte still counts.
          last = Clock::now();
          return true;
        },
        [&](const char* data, size_t n) {
          const auto now = Clock::now();
          if (seconds(now - last) > r.gap) {
            r.gap = seconds(now - last);
            // Taken before the new piece is appended, so it is the position of the stall: 5000 for
            // stallAt=5000.
            r.beforeGap = r.t.body.size();
          }
          last = now;
          r.t.body.append(data, n);
          return true;
        });
    r.t.completed = static_cast<bool>(res);
    return r;
  };
  struct Case {
    std::string path;
    bool completed;
    size_t bytes;
    size_t beforeGap;
  };
  // The second case gives no stallAt, so the stall comes at half, 10000 bytes; after it 5000 more
  // arrive before the cut at 15000.
  const std::vector<Case> cases = {
      {"/fault/stall" + kPage + "?stallFor=1&stallAt=5000", true, 20000, 5000},
      {kPage + "?fault=stall,cut&stallFor=1&cutAt=15000", false, 15000, 10000},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.path);
    Timed r = timedFetch(c.path);
    EXPECT_EQ(r.t.completed, c.completed);
    EXPECT_TRUE(r.t.hasLength);
    EXPECT_EQ(r.t.body, whole.body.substr(0, c.bytes));
    EXPECT_GE(r.headersAt, 0.0);
    EXPECT_LT(r.headersAt, 0.9) << "the headers come before the silence";
    // A little under the second asked for, to leave room for timing noise; the header limit above
    // uses the same 0.9, so headers held back for the whole stall would fail.
    EXPECT_GE(r.gap, 0.9);
    EXPECT_EQ(r.beforeGap, c.beforeGap);
  }
  // A part that starts beyond the stall point has no silence.
  Timed part =
      timedFetch(kPage + "?fault=stall&stallFor=1&stallAt=100", {{"Range", "bytes=4000-"}});
  EXPECT_TRUE(part.t.completed);
  EXPECT_EQ(part.t.body, whole.body.substr(4000));
  EXPECT_LT(part.gap, 0.9);

  // Through the control endpoint: the next recording is silent for a second, then whole.
  auto client = harness.client();
  ASSERT_TRUE(client->Post("/control/fault", httplib::Params{{"mode", "stall"},
                                                             {"match", "/lesson/"},
                                                             {"stallFor", "1"},
                                                             {"stallAt", "2000"},
                                                             {"count", "1"}}));
  Timed rec = timedFetch(bobs("lesson/1/rec.mp3"));
  EXPECT_TRUE(rec.t.completed);
  EXPECT_EQ(rec.t.body.size(), 30000u);
  EXPECT_GE(rec.gap, 0.9);
  EXPECT_EQ(rec.beforeGap, 2000u);
  EXPECT_LT(timedFetch(bobs("lesson/1/rec.mp3")).gap, 0.9) << "the rule was for one transfer";
}

TEST(Throttle, ThrottledFilesArriveWholeInManySmallPieces) {
  ServiceHarness plain(filesFixture());
  ServiceHarness throttled(filesFixture(), [](ServiceOptions& o) { o.throttleKBps = 32; });
  Transfer fast = fetch(plain, plain.filePath("bob", "course/9/plain/2.png"));
  // Each address comes from the harness that serves it, because tokens made with another key
  // differ. Equal bodies then also show that both services build the same file from the same
  // fixture.
  Transfer slow = fetch(throttled, throttled.filePath("bob", "course/9/plain/2.png"));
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
  // The reader thread writes these while the main thread polls, so they are atomic. completed is
  // plain because it is read only after join, and it starts as true so that the expected false
  // must come from the reader.
  std::atomic<size_t> received{0};
  std::atomic<bool> finished{false};
  bool completed = true;
  const std::string path =
      "/fault/slow" + harness->filePath("bob", "course/9/plain/1.png") + "?rate=1";
  std::thread reader([&] {
    auto client = harness->client();
    auto res = client->Get(path.c_str(), [&](const char*, size_t n) {
      received += n;
      return true;
    });
    completed = static_cast<bool>(res);
    finished = true;
  });
  // 20000 bytes at 1 KB/s would take 20 s; wait for the first piece, then stop.
  for (int i = 0; i < 500 && received == 0; ++i) {
    // At most 500 waits of 10 ms, so a transfer that never starts fails the check below after
    // about 5 s instead of hanging.
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  EXPECT_GT(received.load(), 0u);
  // Stops the service in mid-transfer. The harness destructor calls stop again later, so stop has
  // to bear a second call.
  harness->service().stop();
  // Must come before completed is read and before the harness goes, as the reader still uses both;
  // it also hangs here if stop leaves the transfer running to its end.
  reader.join();
  EXPECT_TRUE(finished);
  EXPECT_FALSE(completed);
  EXPECT_LT(received.load(), 20000u);
}

}  // namespace
}  // namespace quorvia::service::testing
