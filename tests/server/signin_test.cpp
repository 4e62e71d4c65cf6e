// Sign-in against the running service: refusals, the lesson feed and its files, the
// exchange of known lessons and the list counts.
#include <gtest/gtest.h>
#include <mpg123.h>

#include <map>
#include <regex>

#include "ServiceHarness.h"
#include "service/DateText.h"

namespace quorvia::service::testing {
namespace {

using nlohmann::json;

// Times are minutes from now: 1440 is a day, -10080 a week ago. Alice has two upcoming and three
// past lessons, with a teacher without portrait, lessons without teacher or course, and a remark
// full of characters that XML must escape. Deck d101 states a number of pages, d101b the exact
// size of each one.
json signInFixture() {
  return json::parse(R"({
    "teachers": [{"id": 7, "name": "Lily 老师"}, {"id": 8, "name": "Max 老师", "portrait": false}],
    "accounts": [
      {"name": "alice", "password": "pw-alice", "lessons": [
        {"id": 101, "startsIn": 1440, "duration": 60, "state": 1, "teacher": 7,
         "course": {"id": 501, "courseTitle": "少儿英语 Level 1",
                    "classTitle": "Unit1 Lesson1 Hello World",
                    "decks": [{"name": "d101", "title": "Hello 你好", "theme": "family", "pages": 3},
                              {"name": "d101b", "pageSizes": [1500, 1500, 1000]}]}},
        {"id": 102, "startsIn": 4320, "teacher": 7},
        {"id": 103, "startsIn": -1440, "state": 3, "teacher": 8,
         "remark": "很好 \"quoted\" <b> & co",
         "recordings": [{"name": "r103", "size": 40000}]},
        {"id": 104, "startsIn": -10080, "state": 4},
        {"id": 105, "startsIn": -20160, "state": 1}
      ]},
      {"guest": true, "lessons": [
        {"id": 201, "startsIn": 120, "teacher": 7,
         "course": {"id": 601, "courseTitle": "体验课", "classTitle": "Unit0 Trial First Steps",
                    "decks": [{"name": "g201", "title": "Trial 体验", "pages": 2}]}},
        {"id": 202, "startsIn": -2880, "state": 3, "teacher": 7,
         "course": {"id": 602, "courseTitle": "体验课", "classTitle": "Unit0 Trial Review",
                    "decks": [{"name": "g202", "pageSizes": [2000]}]},
         "recordings": [{"name": "g202-rec", "size": 30000, "kind": "music"},
                        {"name": "g202-rec2", "size": 52000, "kind": "speech"}]}
      ]}
    ]})");
}

// Samples decoded from an MP3 file held in memory.
long decodedSamples(const std::string& mp3) {
  // Decodes the whole text with mpg123 and counts the samples, as a proof that the file holds
  // playable sound and not just a plausible header. Returns -1 if no decoder could be made, which
  // fails the caller's lower limit.
  mpg123_init();
  int err = 0;
  mpg123_handle* h = mpg123_new(nullptr, &err);
  if (!h) return -1;
  mpg123_param(h, MPG123_ADD_FLAGS, MPG123_QUIET, 0);
  // In feed mode the decoder takes its input from the decode calls instead of opening a file.
  mpg123_open_feed(h);
  std::vector<unsigned char> out(1 << 16);
  size_t done = 0;
  long total = 0;
  // The first call hands over the whole file. It usually stops with MPG123_NEW_FORMAT before any
  // sound is written; the calls in the loop pass no input and fetch the decoded sound piece by
  // piece.
  int r = mpg123_decode(h, reinterpret_cast<const unsigned char*>(mp3.data()), mp3.size(),
                        out.data(), out.size(), &done);
  for (;;) {
    // Counted before the result is checked, because the call that ends the loop may still have
    // delivered bytes.
    total += static_cast<long>(done);
    // Any other result ends the loop: the decoder wants more input than there is, has finished, or
    // has failed.
    if (r != MPG123_OK && r != MPG123_NEW_FORMAT) break;
    r = mpg123_decode(h, nullptr, 0, out.data(), out.size(), &done);
  }
  mpg123_delete(h);
  // The total is in bytes and a 16-bit sample takes two, so 44100 bytes are 22050 samples.
  return total / 2;
}

// Maps each lesson id to its type in the feed. In the tests below 1 is a lesson new to the app, 2
// a changed one and 3 a removed one. A map ignores the order of the feed, and a repeated id would
// keep its last type.
std::map<int, int> typesOf(const pugi::xml_document& doc) {
  std::map<int, int> out;
  for (const auto& l : feedLessons(doc)) out[l.id] = l.type;
  return out;
}

// Unlike typesOf, this keeps the order of the feed and any repeated id, for the tests in which the
// order counts.
std::vector<int> idsOf(const pugi::xml_document& doc) {
  std::vector<int> out;
  for (const auto& l : feedLessons(doc)) out.push_back(l.id);
  return out;
}

class SignInTest : public ::testing::Test {
 protected:
  ServiceHarness harness{signInFixture()};
};

TEST_F(SignInTest, GuestFeedNamesFilesThatAreAllServedWithTheirLength) {
  auto doc = harness.signIn(ServiceHarness::signInObject("guest", "guest2026"));
  // The app named no known lessons, so both are reported as new.
  EXPECT_EQ(typesOf(*doc), (std::map<int, int>{{201, 1}, {202, 1}}));

  auto files = feedFiles(*doc);
  // Both lessons have teacher 7, and the portrait is counted once for each lesson. Then come the
  // two pages of g201, the one page of g202 and its two recordings, seven files in total.
  ASSERT_EQ(files.size(), 2u + 2 + 1 + 2);  // portraits, pages, recordings
  auto client = harness.client();
  for (const auto& [url, size] : files) {
    SCOPED_TRACE(url);
    EXPECT_EQ(url.rfind("http://127.0.0.1:" + std::to_string(harness.port()) + "/", 0), 0u);
    auto res = client->Get(pathOf(url).c_str());
    ASSERT_TRUE(res);
    EXPECT_EQ(res->status, 200);
    ASSERT_TRUE(res->has_header("Content-Length"));
    // The stated length is compared with the bytes received, and further down those bytes with the
    // size in the feed, so all three must agree.
    EXPECT_EQ(std::stoll(res->get_header_value("Content-Length")),
              static_cast<long long>(res->body.size()));
    // The feed gives no size for a portrait; such an entry has a negative size here.
    if (size >= 0) {
      EXPECT_EQ(static_cast<long long>(res->body.size()), size);
    }
    // The length is tested first because size() is unsigned: for a shorter address the subtraction
    // would wrap around to a huge position and substr would throw.
    if (url.size() > 4 && url.substr(url.size() - 4) == ".png") {
      EXPECT_EQ(res->body.substr(1, 3), "PNG");
      EXPECT_EQ(res->get_header_value("Content-Type"), "image/png");
    } else {
      // Whatever does not end in .png is taken to be a recording, and must start with an ID3 tag.
      EXPECT_EQ(res->body.substr(0, 3), "ID3");
      EXPECT_EQ(res->get_header_value("Content-Type"), "audio/mpeg");
      EXPECT_GT(decodedSamples(res->body), 22050);  // more than a second of sound
    }
  }
}

TEST_F(SignInTest, RefusedSignInsAnswerMinusOne) {
  // Besides wrong names and passwords, the list has a password with a trailing space, which must
  // not be trimmed, a user without a password, an object without a user, and a JSON value that is
  // no object at all.
  const std::vector<json> refused = {
      ServiceHarness::signInObject("alice", "wrong"),
      ServiceHarness::signInObject("alice", "pw-alice "),
      ServiceHarness::signInObject("nobody", "pw-alice"),
      ServiceHarness::signInObject("guest", "guest2025"),
      ServiceHarness::signInObject("", ""),
      json{{"user", {{"name", "alice"}}}},
      json{{"lessons", json::array()}},
      json("not an object"),
  };
  for (const auto& obj : refused) {
    SCOPED_TRACE(obj.dump());
    EXPECT_EQ(harness.signInRaw(obj), "-1");
  }
  // Broken JSON and a missing obj field must give the same -1 as a wrong password, so the app has
  // a single refusal to handle.
  auto res = harness.client()->Post("/consul/local/login", httplib::Params{{"obj", "{broken"}});
  ASSERT_TRUE(res);
  EXPECT_EQ(res->body, "-1");
  res = harness.client()->Post("/consul/local/login", httplib::Params{});
  ASSERT_TRUE(res);
  EXPECT_EQ(res->body, "-1");
}

TEST_F(SignInTest, FeedCarriesEveryElementOfALesson) {
  auto doc = harness.signIn(ServiceHarness::signInObject("alice", "pw-alice"));
  const std::regex dateForm(R"(\d{4}-\d{2}-\d{2} \d{2}:\d{2}:\d{2})");
  // A copy of the service's data, held in a local variable because the pointer taken on the next
  // line points into it.
  ServiceModel model = harness.service().model();
  const AccountInfo* alice = model.account("alice");
  ASSERT_NE(alice, nullptr);

  // The nodes are light handles into the document, so they can be used only while doc is alive.
  std::map<int, pugi::xml_node> byId;
  for (const auto& l : feedLessons(*doc)) byId[l.id] = l.node;
  ASSERT_EQ(byId.size(), 5u);
  for (const auto& expected : alice->lessons) {
    SCOPED_TRACE(expected.id);
    // An id missing from the feed gives an empty node here, which the next line reports.
    pugi::xml_node n = byId[expected.id];
    ASSERT_TRUE(n);
    const std::string date = n.child("DateDate").text().get();
    EXPECT_TRUE(std::regex_match(date, dateForm)) << date;
    EXPECT_EQ(date, formatDateText(expected.start));
    EXPECT_EQ(n.child("LastUpdateTime").text().get(), formatDateText(expected.lastUpdate));
    EXPECT_EQ(n.child("Duration").text().as_int(), expected.duration);
    EXPECT_EQ(n.child("State").text().as_int(), expected.state);
    // For lesson 103 this compares quotes, angle brackets and an ampersand after parsing, so they
    // must have been escaped exactly once in the feed.
    EXPECT_EQ(n.child("Remark").text().get(), expected.remark);
  }

  pugi::xml_node l101 = byId[101];
  EXPECT_EQ(std::string(l101.child("Teacher").child("Name").text().get()), "Lily 老师");
  EXPECT_EQ(l101.child("Teacher").child("Id").text().as_int(), 7);
  EXPECT_NE(
      std::string(l101.child("Teacher").child("IconUrl").text().get()).find("/files/teacher/7.png"),
      std::string::npos);
  pugi::xml_node course = l101.child("Course");
  EXPECT_EQ(course.child("Id").text().as_int(), 501);
  EXPECT_EQ(std::string(course.child("CourseTitle").text().get()), "少儿英语 Level 1");
  EXPECT_EQ(std::string(course.child("ClassTitle").text().get()), "Unit1 Lesson1 Hello World");
  std::vector<std::string> decks;
  for (auto pdf : course.child("Resources").children("Pdf")) {
    decks.push_back(pdf.child("Name").text().get());
  }
  EXPECT_EQ(decks, (std::vector<std::string>{"d101", "d101b"}));
  std::vector<long long> plainSizes;
  std::vector<std::string> pageNames;
  // The second deck, d101b, is the one whose page sizes the fixture spells out.
  pugi::xml_node plain = course.child("Resources").child("Pdf").next_sibling("Pdf");
  for (auto img : plain.child("Images").children("Image")) {
    plainSizes.push_back(img.child("Size").text().as_llong());
    pageNames.push_back(img.child("Name").text().get());
  }
  EXPECT_EQ(plainSizes, (std::vector<long long>{1500, 1500, 1000}));
  // Page names count from 1, although the content store counts its pages from 0.
  EXPECT_EQ(pageNames, (std::vector<std::string>{"1.png", "2.png", "3.png"}));

  // A teacher without portrait has an empty address; a lesson without course has none.
  EXPECT_TRUE(byId[103].child("Teacher").child("IconUrl"));
  // pugixml returns an empty text for a missing element as well, so the check above for the
  // element itself is what tells the two apart.
  EXPECT_STREQ(byId[103].child("Teacher").child("IconUrl").text().get(), "");
  EXPECT_FALSE(byId[104].child("Teacher"));
  EXPECT_FALSE(byId[104].child("Course"));
  EXPECT_STREQ(byId[103].child("Remark").text().get(), "很好 \"quoted\" <b> & co");
  pugi::xml_node sound = byId[103].child("Resources").child("Sound");
  EXPECT_STREQ(sound.child("Name").text().get(), "r103");
  EXPECT_EQ(sound.child("Size").text().as_llong(), 40000);
  // The address consists of the base address and the path that the service gives out for this
  // account, so a change to either must show up in the feed too.
  EXPECT_EQ(
      std::string(sound.child("Url").text().get()),
      harness.service().baseUrl() + harness.service().filePath("alice", "lesson/103/r103.mp3"));
}

TEST_F(SignInTest, KnownLessonsComeBackOnlyWhenNewChangedOrRemoved) {
  auto first = harness.signIn(ServiceHarness::signInObject("alice", "pw-alice"));
  EXPECT_EQ(typesOf(*first),
            (std::map<int, int>{{101, 1}, {102, 1}, {103, 1}, {104, 1}, {105, 1}}));

  // What the app sends back: each lesson with its last-update time in its locale form.
  std::map<int, LocalTime> updated;
  for (const auto& l : feedLessons(*first)) {
    // The feed's own text is parsed back to a time, so that the helper below can write it in the
    // other form, as the app does.
    updated[l.id] = *parseDateText(l.node.child("LastUpdateTime").text().get());
  }
  // Builds the list of known lessons as the app would send it: every lesson of the first feed with
  // its own time, unless an override replaces the text. With no overrides it describes an app that
  // is fully up to date.
  auto known = [&](const std::map<int, std::string>& overrides) {
    json list = json::array();
    for (const auto& [id, t] : updated) {
      auto it = overrides.find(id);
      list.push_back(
          {{"id", id},
           {"lastUpdateTime", it != overrides.end() ? it->second : formatLocaleText(t)}});
    }
    for (const auto& [id, text] : overrides) {
      // An override whose id was not in the first feed is added as a lesson of its own; this is
      // how 999 gets into the list.
      if (!updated.count(id)) list.push_back({{"id", id}, {"lastUpdateTime", text}});
    }
    return list;
  };

  auto unchanged =
      harness.signIn(ServiceHarness::signInObject("alice", "pw-alice", 10, 20, known({})));
  // The answer must still have the Lessons element, which is checked next, so that nothing new can
  // be told from a refusal.
  EXPECT_TRUE(feedLessons(*unchanged).empty());
  EXPECT_TRUE(unchanged->document_element().child("Lessons"));

  // Both changes come after the first feed, so the times that the app sends for 103 and 104 date
  // from before them.
  ASSERT_TRUE(harness.service().touchLesson("alice", 103, std::string("新的评语")));
  ASSERT_TRUE(harness.service().removeLesson("alice", 104));
  auto next = harness.signIn(ServiceHarness::signInObject(
      "alice", "pw-alice", 10, 20,
      known({{101, formatLocaleText(updated[101] - 3600)},  // the app holds an older state
             {102, "not a time"},                           // unreadable: sent again
             {105, formatDateText(updated[105] + 1)},       // a second off: the same
             {999, formatLocaleText(updated[101])}})));     // never on the service
  // Lesson 105 is absent because one second of difference counts as unchanged. 104 and 999 are
  // both reported with type 3: the app has to drop a lesson the service does not have, whether it
  // was removed or never existed.
  EXPECT_EQ(typesOf(*next), (std::map<int, int>{{101, 2}, {102, 2}, {103, 2}, {104, 3}, {999, 3}}));
  for (const auto& l : feedLessons(*next)) {
    if (l.id == 103) {
      EXPECT_STREQ(l.node.child("Remark").text().get(), "新的评语");
    }
    if (l.type == 3) {
      EXPECT_FALSE(l.node.child("DateDate")) << "a removal names the id only";
    }
  }
}

TEST_F(SignInTest, LessonsChangedThroughTheControlEndpointAreReported) {
  auto first = harness.signIn(ServiceHarness::signInObject("guest", "guest2026"));
  // Here the times go back in the feed's own form, not in the app's; the service has to read both.
  json known = json::array();
  for (const auto& l : feedLessons(*first)) {
    known.push_back(
        {{"id", l.id}, {"lastUpdateTime", l.node.child("LastUpdateTime").text().get()}});
  }
  auto client = harness.client();
  // Returns the HTTP status, or 0 if no answer came, which equals none of the expected values.
  auto control = [&](const httplib::Params& p) {
    auto res = client->Post("/control/lesson", p);
    return res ? res->status : 0;
  };
  EXPECT_EQ(control({{"action", "add"},
                     {"user", "guest"},
                     {"lesson", R"({"id": 203, "startsIn": 600, "teacher": 7})"}}),
            200);
  EXPECT_EQ(control({{"action", "touch"}, {"user", "guest"}, {"id", "201"}, {"state", "2"}}), 200);
  EXPECT_EQ(control({{"action", "remove"}, {"user", "guest"}, {"id", "202"}}), 200);
  // An unknown user and an unknown lesson both give 404, while a lesson with neither a date nor
  // startsIn gives 400.
  EXPECT_EQ(control({{"action", "remove"}, {"user", "nobody"}, {"id", "202"}}), 404);
  EXPECT_EQ(control({{"action", "touch"}, {"user", "guest"}, {"id", "999"}}), 404);
  EXPECT_EQ(control({{"action", "add"}, {"user", "guest"}, {"lesson", R"({"id": 204})"}}), 400);

  auto next = harness.signIn(ServiceHarness::signInObject("guest", "guest2026", 10, 20, known));
  // Lesson 203 has type 1 because the app did not name it, whereas 201 and 202 were known and are
  // reported as changed and removed. 204 is missing, so the refused call added nothing.
  EXPECT_EQ(typesOf(*next), (std::map<int, int>{{201, 2}, {202, 3}, {203, 1}}));
}

TEST_F(SignInTest, FeedAddressesNeverFollowTheHostHeader) {
  auto client = harness.client();
  const std::string obj = ServiceHarness::signInObject("guest", "guest2026").dump();
  const std::string prefix = "http://127.0.0.1:" + std::to_string(harness.port()) + "/";
  // Another port, another name and a text that is no valid host: none of them may appear in the
  // feed, because the app later fetches its files from the addresses given there.
  for (const std::string host : {"localhost:1", "evil.example", "bad host/../x"}) {
    SCOPED_TRACE(host);
    auto res = client->Post("/consul/local/login", httplib::Headers{{"Host", host}},
                            httplib::Params{{"obj", obj}});
    ASSERT_TRUE(res);
    pugi::xml_document doc;
    ASSERT_TRUE(doc.load_string(res->body.c_str()));
    // Without this check an empty feed would pass, since the loop below would have nothing to
    // compare.
    ASSERT_FALSE(feedFiles(doc).empty());
    for (const auto& [url, size] : feedFiles(doc)) EXPECT_EQ(url.rfind(prefix, 0), 0u) << url;
  }
}

TEST(SignInPublicUrl, AddressesStartWithThePublicUrl) {
  ServiceHarness harness(signInFixture(), [](ServiceOptions& o) {
    o.host = "127.0.0.1";
    o.publicUrl = "https://lessons.example.org/quorvia/";
  });
  // The configured address ends in a slash and the base address does not, so that appending a path
  // that starts with one gives no double slash.
  EXPECT_EQ(harness.service().baseUrl(), "https://lessons.example.org/quorvia");
  auto doc = harness.signIn(ServiceHarness::signInObject("guest", "guest2026"));
  ASSERT_FALSE(feedFiles(*doc).empty());
  for (const auto& [url, size] : feedFiles(*doc))
    EXPECT_EQ(url.rfind("https://lessons.example.org/quorvia/files/", 0), 0u) << url;
  // The update document has to use the same base address as the lesson feed.
  auto update = harness.client()->Post("/consul/local/updatexml", "", "text/plain");
  ASSERT_TRUE(update);
  EXPECT_NE(update->body.find("<url>https://lessons.example.org/quorvia/download/"),
            std::string::npos)
      << update->body;
}

TEST(SignInPublicUrl, AHostOffTheLoopbackNeedsIt) {
  TempDir dir;
  ServiceOptions o;
  o.host = "0.0.0.0";
  o.port = 0;
  o.dataDir = dir.path() / "data";
  o.prewarm = false;
  Service service(o);
  std::string error;
  EXPECT_FALSE(service.start(error));
  EXPECT_NE(error.find("--public-url"), std::string::npos) << error;
}

// Ids 11 to 15 start one to five days from now, ids 21 to 25 one to five days ago, so the last
// digit is the distance in days. The two kinds alternate in the list, so a feed that merely kept
// the order of the fixture would not match the expected ids.
json countsFixture() {
  json lessons = json::array();
  for (int d = 1; d <= 5; ++d) {
    lessons.push_back({{"id", 10 + d}, {"startsIn", d * 1440}});
    lessons.push_back({{"id", 20 + d}, {"startsIn", -d * 1440}});
  }
  // In nlohmann::json a braced list of pairs that start with a text becomes an object; the
  // additional braces around the account make it an array of one.
  return {{"accounts", {{{"name", "counter"}, {"password", "pw"}, {"lessons", lessons}}}}};
}

TEST(SignInCounts, ListCountsBoundTheUpcomingAndPastLessons) {
  ServiceHarness harness(countsFixture());
  struct Case {
    json user;
    json known;
    std::vector<int> ids;
  };
  // Each count takes the lessons nearest to now: 2 upcoming and 3 past give 11, 12 and then 21,
  // 22, 23. A count of 0 gives none, a negative one acts like 0, and without counts all ten
  // lessons are sent.
  const std::vector<Case> cases = {
      {{{"lessonArrangementCount", 2}, {"lessonReviewCount", 3}},
       json::array(),
       {11, 12, 21, 22, 23}},
      {{{"lessonArrangementCount", 0}, {"lessonReviewCount", 0}}, json::array(), {}},
      {{{"lessonArrangementCount", 10}, {"lessonReviewCount", 20}},
       json::array(),
       {11, 12, 13, 14, 15, 21, 22, 23, 24, 25}},
      {json::object(), json::array(), {11, 12, 13, 14, 15, 21, 22, 23, 24, 25}},
      {{{"lessonArrangementCount", -4}, {"lessonReviewCount", 1}}, json::array(), {21}},
      // A known lesson outside the lists still exists: it is not reported as removed.
      {{{"lessonArrangementCount", 0}, {"lessonReviewCount", 1}},
       json::array({{{"id", 25}, {"lastUpdateTime", "Mon Jan 5 2015 1:00:00 PM"}}}),
       {21}},
      // Ids no lesson can have are passed over.
      {{{"lessonArrangementCount", 0}, {"lessonReviewCount", 1}},
       json::array({{{"id", 1e300}}, {{"id", "25"}}, {{"id", -1e12}}}),
       {21}},
  };
  for (const auto& c : cases) {
    json obj = ServiceHarness::signInObject("counter", "pw", 0, 0, c.known);
    // signInObject has already filled in both counts. They are taken out first, so that the case
    // without counts really sends none; update then adds those of the case.
    obj["user"].erase("lessonArrangementCount");
    obj["user"].erase("lessonReviewCount");
    obj["user"].update(c.user);
    SCOPED_TRACE(obj.dump());
    auto doc = harness.signIn(obj);
    EXPECT_EQ(idsOf(*doc), c.ids);
  }
}

}  // namespace
}  // namespace quorvia::service::testing

namespace quorvia::service::testing {
namespace {

// The same data served with and without the kept pieces and answers, to compare answers.
class FeedCacheTest : public ::testing::Test {
 protected:
  // Six upcoming lessons, 11 to 16, from 4 to 9 March, and six past ones, 21 to 26, from 11 to 16
  // February, seen from the fixed clock of 1 March. Absolute dates keep the data the same for both
  // services, whenever each of them starts.
  static json fixture() {
    json lessons = json::array();
    for (int d = 1; d <= 6; ++d) {
      // The day needs a leading zero below ten to be readable: d = 1 gives 2026-03-04. The past
      // days below start at 11 and need none.
      const std::string day =
          "2026-03-" + std::string(d + 3 < 10 ? "0" : "") + std::to_string(d + 3) + " 10:00:00";
      const std::string past = "2026-02-" + std::to_string(10 + d) + " 10:00:00";
      lessons.push_back(
          {{"id", 10 + d},
           {"dateDate", day},
           // Later than the clock, so that a touch gives the same time in both.
           {"lastUpdateTime", "2026-03-09 10:00:00"},
           {"teacher", 1},
           {"course",
            {{"id", 500 + d},
             {"classTitle", "Unit" + std::to_string(d)},
             {"decks", {{{"name", "d" + std::to_string(d)}, {"pageSizes", {900}}}}}}}});
      lessons.push_back({{"id", 20 + d},
                         {"dateDate", past},
                         {"lastUpdateTime", "2026-02-20 10:00:00"},
                         {"recordings", {{{"name", "r" + std::to_string(d)}, {"size", 5000}}}}});
    }
    return {{"teachers", {{{"id", 1}, {"name", "Amy 老师"}}}},
            {"accounts", {{{"name", "carol"}, {"password", "pw"}, {"lessons", lessons}}}}};
  }
  // Settings that both services must share for their answers to be equal to the byte: the same
  // clock, and one public address, since each service listens on a port of its own and the file
  // addresses would otherwise differ.
  static void common(ServiceOptions& o) {
    o.now = *parseDateText("2026-03-01 12:00:00");
    o.publicUrl = "http://quorvia.test";
  }

  // Declared before uncached, whose options read this service's data folder; members are
  // initialised in the order of their declaration.
  ServiceHarness cached{fixture(), [](ServiceOptions& o) { common(o); }};
  // The same data folder, so that both hand out the same tokens.
  ServiceHarness uncached{fixture(), [this](ServiceOptions& o) {
                            common(o);
                            o.dataDir = cached.dataDir();
                            o.feedCache = false;
                          }};
};

TEST_F(FeedCacheTest, KeptPiecesAndAnswersGiveWhatAFreshFeedGives) {
  // One lesson with an outdated time in the feed's form, one in the app's form, and an id that
  // does not exist, so that the answers contain changes and a removal.
  const json known = json::array({{{"id", 11}, {"lastUpdateTime", "2026-02-01 10:00:00"}},
                                  {{"id", 21}, {"lastUpdateTime", "Mon Jan 5 2015 1:00:00 PM"}},
                                  {{"id", 99}, {"lastUpdateTime", "2026-02-01 10:00:00"}}});
  // The third request is repeated at once and the first one again at the end, so that an answer
  // kept from an earlier request gets compared as well. The others vary the counts and the known
  // lessons, which must not be mixed up.
  const std::vector<json> requests = {
      ServiceHarness::signInObject("carol", "pw"),
      ServiceHarness::signInObject("carol", "pw", 2, 3),
      ServiceHarness::signInObject("carol", "pw", 10, 20, known),
      ServiceHarness::signInObject("carol", "pw", 10, 20, known),
      ServiceHarness::signInObject("carol", "pw", 3, 1, known),
      ServiceHarness::signInObject("carol", "pw"),
  };
  auto compare = [&](const char* when) {
    SCOPED_TRACE(when);
    for (const auto& obj : requests) {
      SCOPED_TRACE(obj.dump());
      const std::string fresh = uncached.signInRaw(obj);
      // Two refusals would also be equal, so the answer must first be shown to be a real feed.
      EXPECT_NE(fresh.find("<Lessons>"), std::string::npos);
      EXPECT_EQ(cached.signInRaw(obj), fresh);
    }
  };
  compare("at first");
  // Changes reach the kept answers: a touched, an added and a removed lesson.
  for (Service* s : {&cached.service(), &uncached.service()}) {
    ASSERT_TRUE(s->touchLesson("carol", 12, std::string("新的评语")));
    LessonInfo added;
    added.id = 40;
    // On 2 March this becomes the nearest upcoming lesson, so it also changes the request for two
    // upcoming lessons: 40 and 11 now take the place of 11 and 12.
    added.start = *parseDateText("2026-03-02 09:00:00");
    added.lastUpdate = *parseDateText("2026-02-28 09:00:00");
    ASSERT_TRUE(s->addLesson("carol", added));
    // Lesson 21 is among the known lessons of some requests, which must now report it as removed.
    ASSERT_TRUE(s->removeLesson("carol", 21));
  }
  compare("after changes");
  // Equal answers could both be out of date, so the new remark is looked for in the answer itself.
  EXPECT_NE(cached.signInRaw(requests[0]).find("新的评语"), std::string::npos);
  // Answers for this account have been kept by now, and a wrong password must still not obtain
  // one.
  EXPECT_EQ(cached.signInRaw(ServiceHarness::signInObject("carol", "wrong")), "-1");
}

}  // namespace
}  // namespace quorvia::service::testing
