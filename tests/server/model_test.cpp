// The service's data: date texts, the fixture format, the demo data, and the generated
// files (exact sizes, valid pictures and sound).
#include <gtest/gtest.h>

#include <chrono>
#include <set>

#include "ServiceHarness.h"
#include "runtime/app/LocalDateTime.h"
#include "service/ContentStore.h"
#include "service/DateText.h"
#include "service/DemoData.h"
#include "service/SlideArt.h"
#include "service/SoundArt.h"

namespace quorvia::service::testing {
namespace {

using nlohmann::json;

// Turns wall-clock fields into the seconds used by LocalTime: toEpochMs counts milliseconds, hence
// the division by 1000. The tests below can therefore add plain seconds, such as 90 * 60 for an
// hour and a half.
LocalTime at(int y, int mo, int d, int h, int mi, int s) {
  return static_cast<LocalTime>(rt::LocalDateTime{y, mo, d, h, mi, s}.toEpochMs() / 1000);
}

TEST(DateText, WritesAndReadsTheFeedAndTheAppForms) {
  // Month, day, hour, minute and second are all below ten, so that padding shows: the feed form
  // pads each of them to two digits, while the app's form pads minutes and seconds but leaves the
  // day and the hour bare.
  const LocalTime morning = at(2013, 3, 5, 7, 4, 9);
  EXPECT_EQ(formatDateText(morning), "2013-03-05 07:04:09");
  EXPECT_EQ(formatLocaleText(morning), "Tue Mar 5 2013 7:04:09 AM");
  // The twelve-hour clock has no hour 0: half past midnight must come out as 12:30 AM, and five
  // past noon as 12:05 PM.
  EXPECT_EQ(formatLocaleText(at(2025, 12, 23, 0, 30, 0)), "Tue Dec 23 2025 12:30:00 AM");
  EXPECT_EQ(formatLocaleText(at(2025, 12, 23, 12, 5, 0)), "Tue Dec 23 2025 12:05:00 PM");

  // Reading is more lenient than writing: spaces around the text, a T between date and time, and
  // padded numbers in the app's form are accepted. Missing seconds count as zero, so 07:04 is nine
  // seconds before the 07:04:09 of morning.
  const std::vector<std::pair<std::string, LocalTime>> readable = {
      {"2013-03-05 07:04:09", morning},
      {"  2013-03-05T07:04:09 ", morning},
      {"2013-03-05 07:04", morning - 9},
      {"Tue Mar 5 2013 7:04:09 AM", morning},
      {"Tue Mar 05 2013 07:04:09 AM", morning},
      {"Sun Mar 5 2013 7:04:09 AM", morning},  // the weekday is not checked
      {"Tue Dec 23 2025 12:30:00 AM", at(2025, 12, 23, 0, 30, 0)},
      {"Tue Dec 23 2025 12:05:00 PM", at(2025, 12, 23, 12, 5, 0)},
      {"Tue Dec 23 2025 11:59:59 PM", at(2025, 12, 23, 23, 59, 59)},
  };
  for (const auto& [text, expected] : readable) {
    SCOPED_TRACE(text);
    auto t = parseDateText(text);
    // The result is dereferenced on the next line, so an unreadable text has to end the test here.
    ASSERT_TRUE(t);
    EXPECT_EQ(*t, expected);
  }
  // Out-of-range fields must be refused, not carried over: a parser that normalised 30 February
  // would return a day in March. Also refused are 13 with PM, the app's form without AM or PM, and
  // the feed form without its zero padding.
  for (const char* bad :
       {"", "yesterday", "2013-02-30 10:00:00", "2013-13-01 10:00:00", "2013-03-05 24:00:00",
        "Tue Mar 5 2013 13:04:09 PM", "Tue Foo 5 2013 7:04:09 AM", "Tue Mar 5 2013 7:04:09",
        "2013-3-5 7:04:09"}) {
    EXPECT_FALSE(parseDateText(bad)) << bad;
  }
}

TEST(Fixture, MalformedFixturesAreRefusedWithTheirPlace) {
  // Each fixture is paired with a fragment that its error must contain, either the place, such as
  // accounts[0].lessons[0], or the reason. The rest of the message may be reworded without
  // breaking the test. The 1e300 case matters because converting a double that does not fit into
  // an integer is undefined in C++, so the range has to be checked first.
  const std::vector<std::pair<std::string, std::string>> cases = {
      {"[]", "fixture"},
      {"{}", "accounts"},
      {R"({"accounts": [{"name": "a"}]})", "accounts[0]"},
      {R"({"accounts": [{"name": "a", "password": "p"}, {"name": "a", "password": "q"}]})",
       "used twice"},
      {R"({"accounts": [{"name": "a", "password": "p", "lessons": [{"startsIn": 5}]}]})",
       "accounts[0].lessons[0]: a lesson needs an id"},
      {R"({"accounts": [{"name": "a", "password": "p", "lessons": [{"id": 1}]}]})",
       "dateDate or startsIn"},
      {R"({"accounts": [{"name": "a", "password": "p", "lessons": [{"id": 1, "dateDate": "soon"}]}]})",
       "not a date-time"},
      {R"({"accounts": [{"name": "a", "password": "p", "lessons": [{"id": 1, "startsIn": 5, "teacher": 4}]}]})",
       "teacher 4 is not listed"},
      {R"({"accounts": [{"name": "a", "password": "p", "lessons": [{"id": 1, "startsIn": 5,
          "recordings": [{"name": "r", "size": -3}]}]}]})",
       "recordings[0]"},
      {R"({"accounts": [{"name": "a", "password": "p", "lessons": [{"id": 1, "startsIn": 5,
          "course": {"decks": [{"pages": 2}]}}]}]})",
       "course.decks[0]: a deck needs a name"},
      {R"({"accounts": [{"guest": true}, {"guest": true}]})", "only one guest"},
      {R"({"accounts": [{"guest": true, "lessons": [{"id": 1, "startsIn": 1e300}]}]})",
       "startsIn is out of range"},
  };
  for (const auto& [text, where] : cases) {
    SCOPED_TRACE(text);
    // A new model for each case, so that whatever a refused fixture left behind cannot affect the
    // next one.
    ServiceModel m;
    std::string error;
    EXPECT_FALSE(m.fromJson(text, 0, error));
    EXPECT_NE(error.find(where), std::string::npos) << error;
  }
}

TEST(Fixture, RelativeTimesCountFromNowAndTheModelRoundTrips) {
  // startsIn and updatedAgo count minutes from this moment: 90 puts the first lesson at 10:30, and
  // 60 puts its last update at 08:00. The second lesson has absolute dates, which must not move
  // with it.
  const LocalTime now = at(2026, 1, 10, 9, 0, 0);
  ServiceModel m;
  std::string error;
  ASSERT_TRUE(m.fromJson(R"({"accounts": [{"name": "a", "password": "p", "lessons": [
      {"id": 1, "startsIn": 90, "updatedAgo": 60, "teacher": {"id": 5, "name": "Zed"},
       "course": {"id": 2, "decks": [{"name": "d", "pages": 4}]},
       "recordings": [{"name": "r", "size": 1000, "kind": "music"}]},
      {"id": 2, "dateDate": "2026-01-01 18:30:00", "lastUpdateTime": "2026-01-02 08:00:00"}]}]})",
                         now, error))
      << error;
  const AccountInfo* a = m.account("a");
  ASSERT_NE(a, nullptr);
  ASSERT_EQ(a->lessons.size(), 2u);
  EXPECT_EQ(a->lessons[0].start, now + 90 * 60);
  EXPECT_EQ(a->lessons[0].lastUpdate, now - 60 * 60);
  EXPECT_EQ(formatDateText(a->lessons[1].start), "2026-01-01 18:30:00");
  // The teacher was written inside the lesson, not in a separate list, and must still be found by
  // id through the model.
  ASSERT_NE(m.teacher(5), nullptr);
  EXPECT_EQ(m.teacher(5)->name, "Zed");
  ASSERT_NE(m.guestAccount(), nullptr) << "every model has the guest account";
  // A deck is looked up by course id and deck name, a recording by lesson id and recording name;
  // hence 2 here and 1 on the next line.
  EXPECT_NE(m.deck(2, "d"), nullptr);
  EXPECT_NE(m.recording(1, "r"), nullptr);

  ServiceModel back;
  // Read back with a clock 99999 seconds later, almost 28 hours. Times written out relative to now
  // would shift by that much and make the two texts differ, so toJson has to write absolute times.
  ASSERT_TRUE(back.fromJson(m.toJson(), now + 99999, error)) << error;
  EXPECT_EQ(back.toJson(), m.toJson());
}

// What the demo data made at `now` holds for every account.
void checkDemoData(LocalTime now) {
  ServiceModel m = DemoData::make(now);
  int students = 0;
  for (const auto& a : m.accounts) {
    // The guest is left out of the count and the password rule; its presence is checked separately
    // after the loop.
    if (a.guest) continue;
    ++students;
    EXPECT_FALSE(a.name.empty());
    EXPECT_GE(a.password.size(), 8u);
  }
  EXPECT_EQ(students, 3);
  ASSERT_NE(m.guestAccount(), nullptr);

  // Declared outside the account loop, so a lesson id may not repeat in another account either.
  std::set<int> ids;
  for (const auto& a : m.accounts) {
    SCOPED_TRACE(a.guest ? "guest" : a.name);
    bool withinHour = false, laterToday = false, tomorrow = false, chineseRemark = false;
    std::set<int> states;
    // Both ends start at now and can only move outwards, so the checks after the loop measure how
    // far the lessons reach into the past and the future.
    LocalTime first = now, last = now;
    for (const auto& l : a.lessons) {
      EXPECT_TRUE(ids.insert(l.id).second) << "lesson ids are unique";
      first = std::min(first, l.start);
      last = std::max(last, l.start);
      states.insert(l.state);
      EXPECT_LE(l.lastUpdate, now);
      // The three spans do not overlap: up to and including one hour from now, then up to the next
      // midnight, then the whole of the following day. laterToday needs more than an hour left in
      // the day, so a time passed to this function must not fall in the last hour before midnight.
      withinHour = withinHour || (l.start > now && l.start <= now + 3600);
      laterToday = laterToday || (l.start > now + 3600 && l.start < localDayAt(now, 1, 0, 0));
      tomorrow =
          tomorrow || (l.start >= localDayAt(now, 1, 0, 0) && l.start < localDayAt(now, 2, 0, 0));
      chineseRemark = chineseRemark || l.remark.find("课") != std::string::npos;
      ASSERT_TRUE(l.course);
      EXPECT_GE(l.course->decks.size(), 1u);
      EXPECT_LE(l.course->decks.size(), 3u);
      for (const auto& d : l.course->decks) {
        EXPECT_GE(d.pages(), 5);
        EXPECT_LE(d.pages(), 40);
      }
      for (const auto& r : l.recordings) {
        EXPECT_LT(l.start, now) << "recordings only of lessons held";
        // The limits are 512000 and 5242880 bytes.
        EXPECT_GE(r.size, 500 * 1024);
        EXPECT_LE(r.size, 5 * 1024 * 1024);
      }
      // Zero means that the lesson has no teacher, so there is nothing to look up.
      if (l.teacherId) {
        EXPECT_NE(m.teacher(l.teacherId), nullptr);
      }
    }
    EXPECT_TRUE(withinHour);
    EXPECT_TRUE(laterToday);
    EXPECT_TRUE(tomorrow);
    EXPECT_TRUE(chineseRemark);
    // Comparing whole sets demands that each of the four states occurs and that no other one does.
    EXPECT_EQ(states, (std::set<int>{1, 2, 3, 4}));
    // The history must reach back at least 175 days, and the last lesson must lie between 55 and
    // 62 days ahead.
    EXPECT_LE(first, localDayAt(now, -175, 0, 0));
    EXPECT_GE(last, localDayAt(now, 55, 0, 0));
    EXPECT_LE(last, localDayAt(now, 62, 0, 0));
  }
}

// Made at a few times of the year (the turn of a year among them, and one at which an
// account's lessons would by chance have no absence), every account has its lessons of
// each kind; the same time gives the same lessons.
TEST(DemoData, AccountsAndLessonsAroundNow) {
  // On 31 December the lessons of tomorrow fall in the next year, and on 1 January those of
  // yesterday fall in the previous one.
  for (const LocalTime now : {at(2026, 3, 18, 14, 7, 0), at(2026, 12, 31, 9, 15, 0),
                              at(2027, 1, 1, 8, 0, 0), at(2026, 7, 4, 10, 7, 0)}) {
    SCOPED_TRACE(formatDateText(now));
    checkDemoData(now);
    ServiceModel a = DemoData::make(now), b = DemoData::make(now);
    for (auto* m : {&a, &b}) {
      // Passwords are left out of the comparison; everything else that toJson writes must be the
      // same in both models.
      for (auto& account : m->accounts) account.password.clear();
    }
    EXPECT_EQ(a.toJson(), b.toJson());
  }
}

TEST(DemoData, EveryDemoAccountSignsInOnAFreshDataFolder) {
  // With null in place of a fixture the service has to supply its own accounts: the three students
  // and the guest, four in total.
  ServiceHarness harness(nullptr);
  auto accounts = harness.service().accounts();
  ASSERT_EQ(accounts.size(), 4u);
  for (const auto& [name, password] : accounts) {
    SCOPED_TRACE(name);
    // Both list counts are 0, so a successful sign-in returns a Lessons element with nothing in
    // it. That is still distinct from the bare -1 of a refusal.
    auto doc = harness.signIn(ServiceHarness::signInObject(name, password, 0, 0));
    EXPECT_TRUE(doc->document_element().child("Lessons"));
    EXPECT_TRUE(feedLessons(*doc).empty());
    EXPECT_EQ(harness.signInRaw(ServiceHarness::signInObject(name, password + "x", 0, 0)), "-1");
  }
  EXPECT_TRUE(std::filesystem::exists(harness.dataDir() / "model.json"));
}

TEST(GeneratedFiles, PlainPagesAndRecordingsHaveExactlyTheirSize) {
  // Sizes below 100 are checked for their length alone; from 100 bytes on the result must also
  // start like a PNG, whose signature has the letters PNG after its first byte.
  for (int64_t size : {0, 10, 60, 100, 3000, 20000, 123457}) {
    SCOPED_TRACE(size);
    std::string page = SlideArt::plainPage(size, 3);
    EXPECT_EQ(static_cast<int64_t>(page.size()), size);
    if (size >= 100) {
      EXPECT_EQ(page.substr(1, 3), "PNG");
    }
  }
  const std::string loop = SoundArt::encodeLoop("speech");
  ASSERT_FALSE(loop.empty());
  // Each frame is a pair of offset and length. If the last offset plus its length equals the size
  // of the loop, no stray bytes follow the last frame.
  const auto frames = SoundArt::frames(loop);
  // 16000 ms divided by 26 ms gives about 615 frames, so 500 leaves some margin.
  ASSERT_GT(frames.size(), 500u);  // 16 s of 26 ms frames
  EXPECT_EQ(frames.back().first + frames.back().second, loop.size());
  for (int64_t size : {5, 40, 1000, 50000, 600000}) {
    SCOPED_TRACE(size);
    std::string file = SoundArt::assemble(loop, size, "lesson");
    EXPECT_EQ(static_cast<int64_t>(file.size()), size);
    if (size >= 1000) {
      EXPECT_EQ(file.substr(0, 3), "ID3");
      // Past the tag, whole frames to the end of the file.
      const auto& b = reinterpret_cast<const unsigned char(&)[10]>(*file.data());
      // An ID3v2 tag stores its size in four bytes of seven bits each, without counting its own
      // ten-byte header. Bytes 0, 0, 2, 1 would give 2 * 128 + 1 = 257, and so a tag of 267 bytes.
      const size_t tag = 10 + ((b[6] << 21) | (b[7] << 14) | (b[8] << 7) | b[9]);
      auto fs = SoundArt::frames(file.substr(tag));
      ASSERT_FALSE(fs.empty());
      // The frame offsets count from the end of the tag, because frames was given the text after
      // it; adding tag turns them back into file offsets.
      EXPECT_EQ(tag + fs.back().first + fs.back().second, file.size());
    }
  }
}

TEST(GeneratedFiles, DrawnPagesAreSharedBetweenEqualDecksAndCachedOnDisk) {
  TempDir dir;
  // Decks a and b differ in their name alone, so they can share their drawn pages; c has another
  // title and no theme.
  DeckInfo a{"a", "Family 家庭", "family", 2, {}, ""};
  DeckInfo b{"b", "Family 家庭", "family", 2, {}, ""};
  DeckInfo c{"c", "Other", "", 2, {}, ""};
  {
    ContentStore store(dir.path() / "cache");
    store.prepare({a, b, c}, 2);
    auto pa = store.page(a, 1);
    auto pb = store.page(b, 1);
    ASSERT_TRUE(pa && pb);
    EXPECT_EQ(*pa, *pb);
    EXPECT_NE(*pa, *store.page(c, 1));
    EXPECT_EQ(store.pageSize(a, 1), static_cast<int64_t>(pa->size()));
    // A 1024 x 768 PNG.
    EXPECT_EQ(pa->substr(12, 4), "IHDR");
    // A PNG has 8 signature bytes, then the length and the type of its first chunk, so the width
    // is at offsets 16 to 19 and the height at 20 to 23, high byte first. The two low bytes are
    // enough here: 4 * 256 + 0 = 1024 and 3 * 256 + 0 = 768.
    EXPECT_EQ(static_cast<unsigned char>((*pa)[18]) * 256 + static_cast<unsigned char>((*pa)[19]),
              SlideArt::kWidth);
    EXPECT_EQ(static_cast<unsigned char>((*pa)[22]) * 256 + static_cast<unsigned char>((*pa)[23]),
              SlideArt::kHeight);
  }
  size_t cached = 0;
  for (const auto& e : std::filesystem::directory_iterator(dir.path() / "cache")) {
    cached += e.path().extension() == ".png";
  }
  // Three decks of two pages would make six files; a and b share theirs, which leaves four.
  EXPECT_EQ(cached, 4u);
  // A second store on the same folder, without a call to prepare, must be able to tell the size of
  // a page.
  ContentStore again(dir.path() / "cache");
  EXPECT_GT(again.pageSize(a, 0), 1000);
}

TEST(LargeAccount, ThreeHundredLessonsOfTwelveThousandPagesSignInAtOnce) {
  // 300 lessons with 2 decks of 20 pages make 600 decks and 12000 pages, with one recording for
  // each lesson.
  const json fixture = json::parse(R"({"accounts": [{"name": "big", "password": "pw",
      "generate": {"lessons": 300, "decksPerLesson": 2, "pagesPerDeck": 20, "pageSize": 30000,
                   "recordingsPerLesson": 1, "recordingSize": 700000}}]})");
  ServiceHarness harness(fixture);
  // Both list counts equal the total, so no lesson is cut off however they are divided between
  // past and upcoming.
  auto doc = harness.signIn(ServiceHarness::signInObject("big", "pw", 300, 300));
  auto lessons = feedLessons(*doc);
  EXPECT_EQ(lessons.size(), 300u);
  size_t decks = 0, pages = 0, sounds = 0;
  for (const auto& l : lessons) {
    for (auto pdf : l.node.child("Course").child("Resources").children("Pdf")) {
      ++decks;
      for (auto img : pdf.child("Images").children("Image")) {
        ++pages;
        EXPECT_EQ(img.child("Size").text().as_llong(), 30000);
      }
    }
    for (auto s : l.node.child("Resources").children("Sound")) sounds += !s.empty();
  }
  EXPECT_EQ(decks, 600u);
  EXPECT_EQ(pages, 12000u);
  EXPECT_EQ(sounds, 300u);
  std::vector<std::pair<std::string, long long>> files;
  for (const auto& f : feedFiles(*doc)) {
    // A negative size marks a file whose length the feed does not state, which leaves nothing to
    // compare the body with.
    if (f.second >= 0) files.push_back(f);  // pages and recordings
  }
  auto client = harness.client();
  // The first, a middle and the last file stand for the rest; fetching thousands of files would
  // make the test slow.
  for (size_t i : {size_t{0}, files.size() / 2, files.size() - 1}) {
    auto res = client->Get(pathOf(files[i].first).c_str());
    ASSERT_TRUE(res);
    EXPECT_EQ(static_cast<long long>(res->body.size()), files[i].second) << files[i].first;
  }
}

}  // namespace
}  // namespace quorvia::service::testing
