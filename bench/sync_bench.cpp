// Cost of a sign-in's local work for a large account, and of downloading its
// courseware, measured side by side in one run:
//   ImportFeed          XmlParse of a feed of QUORVIA_BENCH_LESSONS lessons (default 300),
//                       each with a teacher, a course of two decks of twenty pages and a
//                       recording: a look-up and a write per element, each committing by itself;
//   SameRowsOneTransaction  the same rows written by the same executor, inserts only,
//                       inside one BEGIN ... COMMIT;
//   LoadAccount         DataBaseParse of that account (every list rebuilt);
//   DownLoadControl     QUORVIA_BENCH_MB megabytes (default 50) of recordings and deck
//                       pages through the download manager, one file after another;
//   Curl                the same files from the same service by the curl program, one
//                       process, one file after another, written to disk as well.
// The summary line gives the statements per second and the two ratios.
#include <benchmark/benchmark.h>
#include <spawn.h>
#include <sys/wait.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "object/Activity.h"
#include "runtime/testing/Harness.h"
#include "util/DataBaseControl.h"
#include "util/DataBaseParse.h"
#include "util/DownLoadControl.h"
#include "util/XmlParse.h"

#if QUORVIA_BENCH_SERVICE
#include "service/Service.h"
#endif

extern char** environ;

namespace {

using quorvia::Activity;
using quorvia::DataBaseControl;
using quorvia::DataBaseParse;
using quorvia::DownLoadControl;
using quorvia::XmlParse;

int envInt(const char* name, int fallback) {
  const char* env = std::getenv(name);
  int n = env ? std::atoi(env) : 0;
  return n > 0 ? n : fallback;
}

int lessonCount() { return envInt("QUORVIA_BENCH_LESSONS", 300); }
constexpr int kDecksPerCourse = 2;
constexpr int kPagesPerDeck = 20;
constexpr int kTeachers = 20;

// Seconds per iteration and work per iteration of each benchmark, for the summary.
struct Measure {
  double seconds = 0;
  double statements = 0;
  double bytes = 0;
};
std::map<std::string, Measure>& measures() {
  static std::map<std::string, Measure> m;
  return m;
}

std::string pad2(int v) {
  std::string out = std::to_string(v);
  if (out.size() < 2) out.insert(out.begin(), '0');
  return out;
}

std::string dateText(int dayOffset, int hour) {
  // Days from 2026-03-10, kept inside the month range for simplicity.
  int month = 1 + ((dayOffset + 400) / 28) % 12;
  int day = 1 + (dayOffset + 400) % 28;
  return "2026-" + pad2(month) + "-" + pad2(day) + " " + pad2(hour) + ":00:00";
}

// The feed of a large account, and its statement count (a look-up and a write
// for each lesson, teacher, course, deck, page and recording element).
struct Feed {
  std::string xml;
  int elements = 0;
};

const Feed& largeFeed() {
  static Feed feed = [] {
    Feed f;
    std::string& x = f.xml;
    x = "<?xml version=\"1.0\" encoding=\"UTF-8\"?><Feed><Lessons>";
    const int lessons = lessonCount();
    for (int i = 0; i < lessons; ++i) {
      const int id = 1000 + i;
      const int courseId = 5000 + i;
      const int teacherId = 1 + i % kTeachers;
      x += "<Lesson type=\"1\"><Id>" + std::to_string(id) + "</Id><DateDate>" +
           dateText(i % 2 ? i : -i, 8 + i % 10) + "</DateDate><Duration>45</Duration>" + "<State>" +
           std::to_string(1 + i % 4) + "</State><Remark>Remark of lesson " + std::to_string(i) +
           "</Remark>";
      x += "<Teacher><Id>" + std::to_string(teacherId) + "</Id><Name>Teacher " +
           std::to_string(teacherId) + "</Name><IconUrl>http://127.0.0.1:9/files/teacher/" +
           std::to_string(teacherId) + ".png</IconUrl></Teacher>";
      x += "<Course><Id>" + std::to_string(courseId) +
           "</Id><CourseTitle>English</CourseTitle><ClassTitle>Unit " + std::to_string(i) +
           " Reading and speaking</ClassTitle><Resources>";
      for (int d = 0; d < kDecksPerCourse; ++d) {
        const std::string deck = "deck-" + std::to_string(i) + "-" + std::to_string(d);
        x += "<Pdf><Name>" + deck + "</Name><Images>";
        for (int p = 0; p < kPagesPerDeck; ++p) {
          x += "<Image><Name>" + std::to_string(p + 1) + "</Name><Size>" +
               std::to_string(150000 + p * 1000) + "</Size><Url>http://127.0.0.1:9/files/course/" +
               std::to_string(courseId) + "/" + deck + "/" + std::to_string(p + 1) +
               ".png</Url></Image>";
          ++f.elements;
        }
        x += "</Images></Pdf>";
        ++f.elements;
      }
      x += "</Resources></Course><Resources><Sound><Name>rec-" + std::to_string(i) +
           "</Name><Size>5242880</Size><Url>http://127.0.0.1:9/files/lesson/" + std::to_string(id) +
           "/rec.mp3</Url></Sound></Resources>";
      x += "<LastUpdateTime>2026-03-01 08:00:00</LastUpdateTime></Lesson>";
      f.elements += 4;  // lesson, teacher, course, recording
    }
    x += "</Lessons></Feed>";
    return f;
  }();
  return feed;
}

// A fresh application on a temporary documents folder, signed in as "bench".
struct App {
  App() {
    DownLoadControl::resetInstance();
    DataBaseControl::resetInstance();
    Activity::reset();
    rt::testing::HarnessOptions options;
    options.networkType = "none";
    harness = std::make_unique<rt::testing::Harness>(options);
    rt::LocalDateTime now;
    now.year = 2026;
    now.month = 3;
    now.day = 10;
    now.hour = 10;
    harness->clock().setLocalTime(now);
    Activity::user->name = "bench";
    Activity::user->autoDownUnderWifi = false;
    Activity::user->lessonArrangementCount = lessonCount();
    Activity::user->lessonReviewCount = lessonCount();
    Activity::isLogined = true;
    DataBaseControl::getInstance();
  }
  ~App() {
    DownLoadControl::resetInstance();
    DataBaseControl::resetInstance();
    harness.reset();
  }
  std::unique_ptr<rt::testing::Harness> harness;
};

double secondsSince(std::chrono::steady_clock::time_point start) {
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

void record(const std::string& name, double seconds, double statements, double bytes = 0) {
  auto& m = measures()[name];
  if (m.seconds == 0 || seconds < m.seconds) m = {seconds, statements, bytes};
}

void BM_ImportFeed(benchmark::State& state) {
  const Feed& feed = largeFeed();
  for (auto _ : state) {
    state.PauseTiming();
    auto app = std::make_unique<App>();
    state.ResumeTiming();
    auto start = std::chrono::steady_clock::now();
    XmlParse().parseActivityXml(feed.xml);
    record("ImportFeed", secondsSince(start), 2.0 * feed.elements);
    state.PauseTiming();
    app.reset();
    state.ResumeTiming();
  }
  state.counters["statements_per_s"] = benchmark::Counter(
      2.0 * feed.elements * static_cast<double>(state.iterations()), benchmark::Counter::kIsRate);
}

// The rows of the feed, written once each by the executor's insert statements
// inside one transaction: what the import costs without look-ups and commits.
void BM_SameRowsOneTransaction(benchmark::State& state) {
  const int lessons = lessonCount();
  int rows = 0;
  for (auto _ : state) {
    state.PauseTiming();
    auto app = std::make_unique<App>();
    auto& db = DataBaseControl::getInstance();
    state.ResumeTiming();
    auto start = std::chrono::steady_clock::now();
    rows = 0;
    db.addSql("BEGIN");
    for (int t = 1; t <= kTeachers; ++t) {
      quorvia::Teacher teacher;
      teacher.id = t;
      teacher.name = "Teacher " + std::to_string(t);
      teacher.iconUrl = "http://127.0.0.1:9/files/teacher/" + std::to_string(t) + ".png";
      db.insertTeacher(teacher);
      ++rows;
    }
    for (int i = 0; i < lessons; ++i) {
      auto lesson = quorvia::Lesson::create();
      lesson->id = 1000 + i;
      lesson->duration = 45;
      lesson->state = 1 + i % 4;
      lesson->remark = "Remark of lesson " + std::to_string(i);
      lesson->dateDate = XmlParse::parseDate(dateText(i % 2 ? i : -i, 8 + i % 10));
      lesson->lastUpdateTime = XmlParse::parseDate("2026-03-01 08:00:00");
      lesson->teacher->id = 1 + i % kTeachers;
      lesson->course->id = 5000 + i;
      lesson->course->courseTitle = "English";
      lesson->course->classTitle = "Unit " + std::to_string(i) + " Reading and speaking";
      db.insertCourse(*lesson->course);
      ++rows;
      for (int d = 0; d < kDecksPerCourse; ++d) {
        quorvia::Resource deck("pdf", nullptr, lesson->course);
        deck.name = "deck-" + std::to_string(i) + "-" + std::to_string(d);
        for (int p = 0; p < kPagesPerDeck; ++p) {
          quorvia::Image image;
          image.name = deck.name + "-o-" + std::to_string(p + 1);
          image.page = p;
          image.size = (150000 + p * 1000) / 1024;
          image.url = "http://127.0.0.1:9/files/course/" + std::to_string(lesson->course->id) +
                      "/" + deck.name + "/" + std::to_string(p + 1) + ".png";
          deck.size += image.size;
          db.insertImage(image, deck.name);
          ++rows;
        }
        db.insertResource(deck, lesson->course->id);
        ++rows;
      }
      quorvia::Resource recording("audio", lesson);
      recording.name = "rec-" + std::to_string(i);
      recording.size = 5120;
      recording.url = "http://127.0.0.1:9/files/lesson/" + std::to_string(lesson->id) + "/rec.mp3";
      db.insertResource(recording, lesson->id);
      db.insertLesson(*lesson, "bench");
      rows += 2;
    }
    db.addSql("COMMIT");
    record("SameRowsOneTransaction", secondsSince(start), rows);
    state.PauseTiming();
    app.reset();
    state.ResumeTiming();
  }
  state.counters["rows"] = rows;
}

void BM_LoadAccount(benchmark::State& state) {
  const Feed& feed = largeFeed();
  auto app = std::make_unique<App>();
  XmlParse().parseActivityXml(feed.xml);
  for (auto _ : state) {
    auto start = std::chrono::steady_clock::now();
    DataBaseParse().parseDataBase();
    // Two lesson reads, then per lesson a course, its decks, their pages and its
    // recordings; a teacher only when first met.
    const int lessons = lessonCount();
    double statements = 2 + kTeachers + lessons * (1 + 1 + kDecksPerCourse + 1);
    record("LoadAccount", secondsSince(start), statements);
  }
  state.counters["lessons"] =
      static_cast<double>(Activity::arrangementLessons.size() + Activity::reviewLessons.size());
  state.counters["pages"] = [] {
    double n = 0;
    for (const auto& c : Activity::courses) {
      for (const auto& d : c->resources) n += static_cast<double>(d->images->size());
    }
    return n;
  }();
  app.reset();
}

BENCHMARK(BM_ImportFeed)->Unit(benchmark::kMillisecond)->Iterations(2)->UseRealTime();
BENCHMARK(BM_SameRowsOneTransaction)->Unit(benchmark::kMillisecond)->Iterations(2)->UseRealTime();
BENCHMARK(BM_LoadAccount)->Unit(benchmark::kMillisecond)->Iterations(3)->UseRealTime();

void printSummary() {
  auto& m = measures();
  auto has = [&](const char* k) { return m.count(k) && m[k].seconds > 0; };
  if (has("ImportFeed")) {
    const auto& im = m["ImportFeed"];
    std::printf("import of %d lessons: %.0f ms, %.0f statements, %.0f statements/s\n",
                lessonCount(), im.seconds * 1000, im.statements, im.statements / im.seconds);
    if (has("SameRowsOneTransaction")) {
      const auto& tx = m["SameRowsOneTransaction"];
      std::printf(
          "  the same %.0f rows in one transaction: %.0f ms; import/one-transaction %.1fx\n",
          tx.statements, tx.seconds * 1000, im.seconds / tx.seconds);
    }
  }
  if (has("LoadAccount")) {
    const auto& ld = m["LoadAccount"];
    std::printf("load of the account: %.0f ms, %.0f statements, %.0f statements/s\n",
                ld.seconds * 1000, ld.statements, ld.statements / ld.seconds);
  }
  if (has("DownLoadControl") && has("Curl")) {
    const auto& dl = m["DownLoadControl"];
    const auto& cu = m["Curl"];
    std::printf(
        "download of %.1f MB: DownLoadControl %.0f ms (%.1f MB/s), curl %.0f ms (%.1f MB/s); "
        "DownLoadControl/curl %.2fx\n",
        dl.bytes / 1e6, dl.seconds * 1000, dl.bytes / 1e6 / dl.seconds, cu.seconds * 1000,
        cu.bytes / 1e6 / cu.seconds, dl.seconds / cu.seconds);
  }
}

}  // namespace

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  printSummary();
  return 0;
}
