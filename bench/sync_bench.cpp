// Cost of a sign-in's local work for a large account, and of downloading its
// courseware, measured side by side in one run:
//   ImportFeed          XmlParse of a feed of QUORVIA_BENCH_LESSONS lessons (default 300),
//                       each with a teacher, a course of two decks of twenty pages and a
//                       recording: one write per element, in one transaction;
//   SameRowsOneTransaction  the same rows written by the same executor, inserts only,
//                       inside one BEGIN ... COMMIT;
//   LoadAccount         DataBaseParse of that account (every list rebuilt);
//   LoadScaling         DataBaseParse of accounts of 10,000 and 100,000 lessons (each with a
//                       teacher of twenty, a course of one deck of two pages and a recording),
//                       each alone in its database, loaded in turns, to show how the load
//                       grows with the account (bench/load_instructions.sh counts the
//                       instructions of the same loads under callgrind, which do not vary
//                       with the machine's other work);
//   DownLoadControl     QUORVIA_BENCH_MB megabytes (default 50) of recordings and deck
//                       pages from the reference service through the download manager,
//                       one file after another, with frames at the app's rate (24 a
//                       second) and, to show the manager's own cost, as fast as possible;
//   Curl                the same files from the same service by the curl program, one
//                       process, one file after another, written to disk as well;
//   ...NoSync           the download manager again with the files' fsyncs switched off,
//                       to show what the syncs cost;
//   LargeRecording      one recording of QUORVIA_BENCH_LARGE_MB megabytes (default 200),
//                       streamed from disk by a local server, through the download manager
//                       at 24 frames a second and by curl, with the peak memory above idle.
// Peak memory is the process's high-water mark (reset before each run) above its
// resident size at the start of the run.
// The summary lines give the statements per second and the ratios; the import
// and load figures are the thread's CPU time (the best of the runs).
#include <benchmark/benchmark.h>
#include <malloc.h>
#include <spawn.h>
#include <sys/wait.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "object/Activity.h"
#include "runtime/io/AtomicFile.h"
#include "runtime/testing/Harness.h"
#include "util/DataBaseControl.h"
#include "util/DataBaseParse.h"
#include "util/DownLoadControl.h"
#include "util/XmlParse.h"

#if QUORVIA_BENCH_SERVICE
#include <httplib.h>

#include <nlohmann/json.hpp>
#include <thread>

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
  double peakMB = -1;  // memory above idle during the run; -1: not measured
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

// A fresh application on a temporary documents folder (or on `documents`,
// kept), signed in as "bench".
struct App {
  explicit App(const std::string& documents = {}) {
    DataBaseControl::resetInstance();
    rt::testing::HarnessOptions options;
    options.networkType = "none";
    options.documentsDirectory = documents;
    harness = std::make_unique<rt::testing::Harness>(options);
    rt::LocalDateTime now;
    now.year = 2026;
    now.month = 3;
    now.day = 10;
    now.hour = 10;
    harness->clock().setLocalTime(now);
    activity.user->name = "bench";
    activity.user->autoDownUnderWifi = false;
    activity.user->lessonArrangementCount = lessonCount();
    activity.user->lessonReviewCount = lessonCount();
    activity.isLogined = true;
    DataBaseControl::getInstance();
  }
  ~App() {
    downloads.reset();
    DataBaseControl::resetInstance();
    harness.reset();
  }
  // The download manager, made at the first use (it detects the network then).
  DownLoadControl& downLoadControl() {
    if (!downloads) downloads = std::make_unique<DownLoadControl>(activity);
    return *downloads;
  }
  quorvia::Activity activity;
  std::unique_ptr<rt::testing::Harness> harness;
  std::unique_ptr<DownLoadControl> downloads;
};

// The local database work runs on this thread alone: its CPU time (system time
// included) is what it costs, and stays readable on a machine busy with other
// work, where the wall-clock time also counts the waits for a core.
struct CpuClock {
  double at = now();
  static double now() {
    timespec t{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
    return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_nsec) * 1e-9;
  }
  double seconds() const { return now() - at; }
};

double secondsSince(std::chrono::steady_clock::time_point start) {
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

void record(const std::string& name, double seconds, double statements, double bytes = 0,
            double peakMB = -1) {
  auto& m = measures()[name];
  if (m.seconds == 0 || seconds < m.seconds) m = {seconds, statements, bytes, peakMB};
}

// A field of /proc/self/status in kB (VmRSS, VmHWM).
double statusKb(const std::string& field) {
  std::ifstream in("/proc/self/status");
  std::string line;
  while (std::getline(in, line)) {
    if (line.rfind(field + ":", 0) == 0) return std::atof(line.c_str() + field.size() + 1);
  }
  return 0;
}

// Starts a memory measurement: the high-water mark is reset to the resident
// size, which is returned (MB).
double startMemory() {
  std::ofstream("/proc/self/clear_refs") << "5";
  return statusKb("VmRSS") / 1024;
}
double peakMemory() { return statusKb("VmHWM") / 1024; }
// The bytes the allocator has handed out and not taken back (MB).
double heapInUseMB() {
  const auto info = mallinfo2();
  return static_cast<double>(info.uordblks + info.hblkhd) / (1024 * 1024);
}

void BM_ImportFeed(benchmark::State& state) {
  const Feed& feed = largeFeed();
  for (auto _ : state) {
    state.PauseTiming();
    auto app = std::make_unique<App>();
    state.ResumeTiming();
    CpuClock cpu;
    XmlParse("bench").parseActivityXml(feed.xml);
    record("ImportFeed", cpu.seconds(), feed.elements);
    state.PauseTiming();
    app.reset();
    state.ResumeTiming();
  }
  state.counters["statements_per_s"] = benchmark::Counter(
      feed.elements * static_cast<double>(state.iterations()), benchmark::Counter::kIsRate);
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
    CpuClock cpu;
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
    record("SameRowsOneTransaction", cpu.seconds(), rows);
    state.PauseTiming();
    app.reset();
    state.ResumeTiming();
  }
  state.counters["rows"] = rows;
}

void BM_LoadAccount(benchmark::State& state) {
  const Feed& feed = largeFeed();
  auto app = std::make_unique<App>();
  XmlParse("bench").parseActivityXml(feed.xml);
  for (auto _ : state) {
    CpuClock cpu;
    DataBaseParse(app->activity, app->downLoadControl()).parseDataBase();
    // Two lesson reads (with their teachers), the count of the courses and the
    // highest item row, then the courses, the items and the pages of all of them.
    record("LoadAccount", cpu.seconds(), 7);
  }
  state.counters["lessons"] = static_cast<double>(app->activity.arrangementLessons.size() +
                                                  app->activity.reviewLessons.size());
  state.counters["pages"] = [&] {
    double n = 0;
    for (const auto& c : app->activity.courses) {
      for (const auto& d : c->resources) n += static_cast<double>(d->images->size());
    }
    return n;
  }();
  app.reset();
}

// An account of `lessons` lessons written straight into the database in one
// transaction (half of them upcoming), for the load alone.
void writeScalingAccount(int lessons) {
  auto& db = DataBaseControl::getInstance();
  db.beginTransaction();
  auto teacherWrite = db.prepareUpsertTeacher();
  auto courseWrite = db.prepareUpsertCourse();
  auto deckWrite = db.prepareUpsertDeck();
  auto imageWrite = db.prepareUpsertImage();
  auto recordingWrite = db.prepareUpsertRecording();
  auto lessonWrite = db.prepareUpsertLesson();
  for (int t = 1; t <= kTeachers; ++t) {
    quorvia::Teacher teacher;
    teacher.id = t;
    teacher.name = "Teacher " + std::to_string(t);
    teacher.iconUrl = "http://127.0.0.1:9/files/teacher/" + std::to_string(t) + ".png";
    quorvia::TeacherTable::upsertTeacher(teacherWrite, teacher);
  }
  for (int i = 0; i < lessons; ++i) {
    auto lesson = quorvia::Lesson::create();
    lesson->id = 1 + i;
    lesson->duration = 45;
    lesson->state = 1 + i % 4;
    // One lesson an hour, half of them before the bench's 2026-03-10 10:00 and
    // half after, in the order a school schedules them (ids follow the time).
    const int hoursFromNow = i - lessons / 2;
    const int64_t minutes = int64_t{hoursFromNow} * 60;
    // 2461109.5: 2026-03-10 00:00 as a Julian day number.
    lesson->dateDate = rt::LocalDateTime::fromJulianDay(
        2461109.5 + 10.0 / 24 + static_cast<double>(minutes) / (24 * 60) + 0.5 / 86400);
    lesson->lastUpdateTime = XmlParse::parseDate("2026-03-01 08:00:00");
    lesson->teacher->id = 1 + i % kTeachers;
    lesson->course->id = 1 + i;
    lesson->course->courseTitle = "English";
    lesson->course->classTitle = "Unit " + std::to_string(i) + " Reading";
    quorvia::CourseTable::upsertCourse(courseWrite, *lesson->course);
    quorvia::Resource deck("pdf", nullptr, lesson->course);
    deck.name = "deck-" + std::to_string(i);
    for (int p = 0; p < 2; ++p) {
      quorvia::Image image;
      image.name = deck.name + "-o-" + std::to_string(p + 1);
      image.page = p;
      image.size = 146;
      image.url = "http://127.0.0.1:9/files/course/" + deck.name + "/" + std::to_string(p + 1);
      deck.size += image.size;
      quorvia::ImageTable::upsertImage(imageWrite, image, deck.name);
    }
    quorvia::ResourceTable::upsertResource(deckWrite, deck, lesson->course->id);
    quorvia::Resource recording("audio", lesson);
    recording.name = "rec-" + std::to_string(i);
    recording.size = 5120;
    recording.url = "http://127.0.0.1:9/files/lesson/" + std::to_string(lesson->id) + ".mp3";
    quorvia::ResourceTable::upsertResource(recordingWrite, recording, lesson->id);
    quorvia::LessonTable::upsertLesson(lessonWrite, *lesson, "bench");
  }
  db.endTransaction();
}

// The two accounts of LoadScaling, each alone in a database of its own,
// written once and removed at the end of the run.
struct ScalingAccount {
  explicit ScalingAccount(int lessons) : lessons(lessons) {
    documents = rt::testing::makeTempDir("quorvia-bench-load-");
    App app(documents);
    writeScalingAccount(lessons);
  }
  ~ScalingAccount() { rt::testing::removeTree(documents); }
  int lessons;
  std::string documents;
};
ScalingAccount& scalingAccount(int lessons) {
  static std::map<int, std::unique_ptr<ScalingAccount>> accounts;
  auto& account = accounts[lessons];
  if (!account) account = std::make_unique<ScalingAccount>(lessons);
  return *account;
}

// The timed loads, each a function of its own so that callgrind can count it
// alone (bench/load_instructions.sh counts firstLoad).
[[gnu::noinline]] void firstLoad(App& app, int lessons) {
  const double before = heapInUseMB();
  CpuClock cpu;
  DataBaseParse(app.activity, app.downLoadControl()).parseDataBase();
  const double seconds = cpu.seconds();
  record("LoadScaling/" + std::to_string(lessons), seconds, lessons, 0, heapInUseMB() - before);
}
[[gnu::noinline]] void reload(App& app, int lessons) {
  CpuClock cpu;
  DataBaseParse(app.activity, app.downLoadControl()).parseDataBase();
  record("ReLoadScaling/" + std::to_string(lessons), cpu.seconds(), lessons);
}

// A start of the application on the account's database and its load, as at a
// sign-in (the lists empty before it), then a second load in the same run,
// which first releases the records of the first.
void loadScalingAccount(int lessons) {
  App app(scalingAccount(lessons).documents);
  app.activity.user->lessonArrangementCount = lessons;
  app.activity.user->lessonReviewCount = lessons;
  firstLoad(app, lessons);
  reload(app, lessons);
}

// The sizes LoadScaling loads; QUORVIA_BENCH_LOAD_ONLY=N loads only N (for
// the instruction counts, one size per process).
std::vector<int> scalingSizes() {
  const int only = envInt("QUORVIA_BENCH_LOAD_ONLY", 0);
  if (only > 0) return {only};
  return {10000, 100000};
}

// Rounds (QUORVIA_BENCH_ROUNDS, default 5) of one load of 10,000 lessons and
// one of 100,000 in turn, so that both sizes meet the same moments of a
// machine shared with other work (whose caches and cores make a lone run's
// CPU time vary by a third); the summary takes the best of each size.
void BM_LoadScaling(benchmark::State& state) {
  for (int lessons : scalingSizes()) scalingAccount(lessons);
  for (auto _ : state) {
    for (int lessons : scalingSizes()) loadScalingAccount(lessons);
  }
}

BENCHMARK(BM_ImportFeed)->Unit(benchmark::kMillisecond)->Iterations(5)->UseRealTime();
BENCHMARK(BM_SameRowsOneTransaction)->Unit(benchmark::kMillisecond)->Iterations(5)->UseRealTime();
BENCHMARK(BM_LoadAccount)->Unit(benchmark::kMillisecond)->Iterations(5)->UseRealTime();
BENCHMARK(BM_LoadScaling)
    ->Unit(benchmark::kMillisecond)
    ->Iterations(envInt("QUORVIA_BENCH_ROUNDS", 5))
    ->UseRealTime();

#if QUORVIA_BENCH_SERVICE

int megabytes() { return envInt("QUORVIA_BENCH_MB", 50); }

// The reference service with one account whose one lesson holds the courseware:
// three fifths recordings of 1.5 MB, two fifths deck pages of 500 KB.
struct BenchService {
  explicit BenchService(int throttleKBps = 0) {
    dir = rt::testing::makeTempDir("quorvia-bench-service-");
    const int64_t total = int64_t{megabytes()} * 1000 * 1000;
    nlohmann::json recordings = nlohmann::json::array();
    for (int64_t n = 0, bytes = 0; bytes < total * 3 / 5; ++n, bytes += 1500000) {
      recordings.push_back({{"name", "rec-" + std::to_string(n)}, {"size", 1500000}});
    }
    nlohmann::json decks = nlohmann::json::array();
    int64_t pageBytes = 0;
    for (int d = 0; pageBytes < total * 2 / 5; ++d) {
      nlohmann::json sizes = nlohmann::json::array();
      for (int p = 0; p < 10 && pageBytes < total * 2 / 5; ++p, pageBytes += 500000) {
        sizes.push_back(500000);
      }
      decks.push_back({{"name", "deck-" + std::to_string(d)}, {"pageSizes", sizes}});
    }
    nlohmann::json fixture = {
        {"accounts",
         {{{"name", "bench"},
           {"password", "bench-pw"},
           {"lessons",
            {{{"id", 1},
              {"startsIn", 1440},
              {"course", {{"id", 1}, {"classTitle", "Unit1 Lesson1 Bench"}, {"decks", decks}}},
              {"recordings", recordings}}}}}}}};
    std::ofstream(dir + "/fixture.json") << fixture.dump();
    quorvia::service::ServiceOptions o;
    o.port = 0;
    o.dataDir = dir + "/data";
    o.fixture = dir + "/fixture.json";
    o.prewarm = false;
    o.throttleKBps = throttleKBps;
    service = std::make_unique<quorvia::service::Service>(o);
    std::string error;
    if (!service->start(error)) std::fprintf(stderr, "service: %s\n", error.c_str());
    // The feed once: the file addresses for curl, and the answer the app imports.
    httplib::Client client("127.0.0.1", service->port());
    nlohmann::json obj = {{"user",
                           {{"name", "bench"},
                            {"password", "bench-pw"},
                            {"lessonArrangementCount", 10},
                            {"lessonReviewCount", 20}}},
                          {"lessons", nlohmann::json::array()}};
    if (auto res = client.Post("/consul/local/login", httplib::Params{{"obj", obj.dump()}})) {
      feed = res->body;
    }
    for (size_t at = feed.find("<Url>"); at != std::string::npos; at = feed.find("<Url>", at)) {
      at += 5;
      urls.push_back(feed.substr(at, feed.find("</Url>", at) - at));
    }
  }
  ~BenchService() {
    service->stop();
    rt::testing::removeTree(dir);
  }
  std::string dir;
  std::unique_ptr<quorvia::service::Service> service;
  std::string feed;
  std::vector<std::string> urls;
};

BenchService& benchService() {
  static BenchService s;
  return s;
}

// The same courseware from a service that sends each file at 20 MB/s, as a fast network
// would: the pace of the network, not of the loopback, decides both times.
constexpr int kNetworkKBps = 20 * 1024;
BenchService& networkPacedService() {
  static BenchService s(kNetworkKBps);
  return s;
}

uint64_t treeBytes(const std::string& dir) {
  uint64_t n = 0;
  std::error_code ec;
  for (const auto& e : std::filesystem::recursive_directory_iterator(dir, ec)) {
    if (e.is_regular_file(ec) && e.path().filename() != "quorvia.db" &&
        e.path().string().find("/database/") == std::string::npos) {
      n += e.file_size(ec);
    }
  }
  return n;
}

std::string runName(bool paced, bool durable) {
  return std::string(paced ? "DownLoadControl" : "DownLoadControlUnpaced") +
         (durable ? "" : "NoSync");
}

void runDownLoadControl(benchmark::State& state, bool paced, bool durable,
                        BenchService& service = benchService(), const char* name = nullptr) {
  if (service.urls.empty()) {
    state.SkipWithError("the service gave no feed");
    return;
  }
  const auto frame = std::chrono::microseconds(1000000 / 24);
  rt::AtomicFile::setDurable(durable);
  for (auto _ : state) {
    state.PauseTiming();
    auto app = std::make_unique<App>();
    XmlParse("bench").parseActivityXml(service.feed);
    DataBaseParse(app->activity, app->downLoadControl()).parseDataBase();
    std::vector<std::shared_ptr<quorvia::Resource>> items;
    for (auto* list : {&app->activity.arrangementLessons, &app->activity.reviewLessons}) {
      for (const auto& l : *list) {
        for (const auto& r : l->resources) items.push_back(r);
        for (const auto& r : l->course->resources) items.push_back(r);
      }
    }
    auto& manager = app->downLoadControl();
    const double idle = startMemory();
    state.ResumeTiming();
    auto start = std::chrono::steady_clock::now();
    auto next = start;
    for (const auto& item : items) manager.addResource(item);
    int64_t frames = 0;
    while (manager.isLoading || !manager.proLoads.empty()) {
      if (paced) {
        next += frame;
        std::this_thread::sleep_until(next);
      }
      app->harness->step();
      ++frames;
    }
    double seconds = secondsSince(start);
    state.PauseTiming();
    const double peak = peakMemory() - idle;
    int failed = 0;
    for (const auto& item : items) failed += item->loadState != quorvia::LoadState::Loaded;
    if (failed) state.SkipWithError("some items were not downloaded");
    double bytes = static_cast<double>(treeBytes(app->harness->documents() + "/Quorvia"));
    record(name ? name : runName(paced, durable), seconds, 0, bytes, peak);
    state.counters["MB"] = bytes / 1e6;
    state.counters["files"] = static_cast<double>(service.urls.size());
    state.counters["frames"] = static_cast<double>(frames);
    state.counters["peak_MB_above_idle"] = peak;
    app.reset();
    state.ResumeTiming();
  }
  rt::AtomicFile::setDurable(true);
}

void BM_DownLoadControl(benchmark::State& state) { runDownLoadControl(state, true, true); }
void BM_DownLoadControlUnpaced(benchmark::State& state) { runDownLoadControl(state, false, true); }
void BM_DownLoadControlNoSync(benchmark::State& state) { runDownLoadControl(state, true, false); }
void BM_DownLoadControlUnpacedNoSync(benchmark::State& state) {
  runDownLoadControl(state, false, false);
}

// Runs the curl program on a config file of url/output pairs; its exit status.
int runCurl(const std::string& configPath) {
  std::string path = configPath;
  std::vector<char*> argv = {const_cast<char*>("curl"),
                             const_cast<char*>("--silent"),
                             const_cast<char*>("--show-error"),
                             const_cast<char*>("--fail"),
                             const_cast<char*>("--config"),
                             path.data(),
                             nullptr};
  pid_t pid = 0;
  int status = -1;
  if (posix_spawnp(&pid, "curl", nullptr, nullptr, argv.data(), environ) == 0) {
    waitpid(pid, &status, 0);
  }
  return status;
}

// One large recording on disk, served in pieces read from the file, so that
// neither side needs to hold it.
struct LargeRecording {
  LargeRecording() {
    dir = rt::testing::makeTempDir("quorvia-bench-large-");
    path = dir + "/big.mp3";
    size = uint64_t(envInt("QUORVIA_BENCH_LARGE_MB", 200)) * 1000 * 1000;
    {
      std::ofstream out(path, std::ios::binary);
      std::string block(1 << 20, '\0');
      uint32_t x = 7;
      for (uint64_t written = 0; written < size;) {
        for (auto& c : block) {
          x = x * 1103515245u + 12345u;
          c = static_cast<char>(x >> 16);
        }
        size_t n = static_cast<size_t>(std::min<uint64_t>(block.size(), size - written));
        out.write(block.data(), static_cast<std::streamsize>(n));
        written += n;
      }
    }
    http.Get("/files/lesson/1/big.mp3", [this](const httplib::Request&, httplib::Response& res) {
      auto file = std::make_shared<std::ifstream>(path, std::ios::binary);
      res.set_content_provider(
          size, "audio/mpeg", [file](size_t offset, size_t length, httplib::DataSink& sink) {
            std::string piece(std::min<size_t>(length, 256 * 1024), '\0');
            file->seekg(static_cast<std::streamoff>(offset));
            file->read(piece.data(), static_cast<std::streamsize>(piece.size()));
            return sink.write(piece.data(), static_cast<size_t>(file->gcount()));
          });
    });
    port = http.bind_to_any_port("127.0.0.1");
    thread = std::thread([this] { http.listen_after_bind(); });
    for (int i = 0; i < 5000 && !http.is_running(); ++i)
      std::this_thread::sleep_for(std::chrono::milliseconds(1));
    url = "http://127.0.0.1:" + std::to_string(port) + "/files/lesson/1/big.mp3";
  }
  ~LargeRecording() {
    http.stop();
    if (thread.joinable()) thread.join();
    rt::testing::removeTree(dir);
  }
  std::string dir, path, url;
  uint64_t size = 0;
  int port = 0;
  httplib::Server http;
  std::thread thread;
};

LargeRecording& largeRecording() {
  static LargeRecording r;
  return r;
}

void BM_LargeRecording(benchmark::State& state) {
  auto& large = largeRecording();
  const auto frame = std::chrono::microseconds(1000000 / 24);
  for (auto _ : state) {
    state.PauseTiming();
    auto app = std::make_unique<App>();
    auto lesson = quorvia::Lesson::create();
    auto item = std::make_shared<quorvia::Resource>("audio", lesson);
    item->name = "big";
    item->url = large.url;
    app->activity.prepareResources.push_back(item);
    auto& manager = app->downLoadControl();
    const double idle = startMemory();
    state.ResumeTiming();
    auto start = std::chrono::steady_clock::now();
    auto next = start;
    manager.addResource(item);
    while (manager.isLoading || !manager.proLoads.empty()) {
      next += frame;
      std::this_thread::sleep_until(next);
      app->harness->step();
    }
    double seconds = secondsSince(start);
    state.PauseTiming();
    const double peak = peakMemory() - idle;
    if (item->loadState != quorvia::LoadState::Loaded) state.SkipWithError("not downloaded");
    double bytes = static_cast<double>(treeBytes(app->harness->documents() + "/Quorvia"));
    record("LargeRecording", seconds, 0, bytes, peak);
    state.counters["MB"] = bytes / 1e6;
    state.counters["peak_MB_above_idle"] = peak;
    app.reset();
    state.ResumeTiming();
  }
}

void BM_LargeRecordingCurl(benchmark::State& state) {
  auto& large = largeRecording();
  for (auto _ : state) {
    state.PauseTiming();
    const std::string dir = rt::testing::makeTempDir("quorvia-bench-curl-");
    std::ofstream(dir + "/urls.conf")
        << "url = \"" << large.url << "\"\noutput = \"" << dir << "/big.mp3\"\n";
    state.ResumeTiming();
    auto start = std::chrono::steady_clock::now();
    int status = runCurl(dir + "/urls.conf");
    double seconds = secondsSince(start);
    state.PauseTiming();
    if (status != 0) state.SkipWithError("curl failed (is it installed?)");
    std::error_code ec;
    record("LargeRecordingCurl", seconds, 0,
           static_cast<double>(std::filesystem::file_size(dir + "/big.mp3", ec)));
    rt::testing::removeTree(dir);
    state.ResumeTiming();
  }
}

// The curl program fetching the same addresses one after another into files.
void runCurlBench(benchmark::State& state, BenchService& service, const char* name) {
  if (service.urls.empty()) {
    state.SkipWithError("the service gave no feed");
    return;
  }
  for (auto _ : state) {
    state.PauseTiming();
    const std::string dir = rt::testing::makeTempDir("quorvia-bench-curl-");
    {
      std::ofstream config(dir + "/urls.conf");
      for (size_t i = 0; i < service.urls.size(); ++i) {
        config << "url = \"" << service.urls[i] << "\"\noutput = \"" << dir << "/files/" << i
               << "\"\n";
      }
    }
    std::filesystem::create_directories(dir + "/files");
    state.ResumeTiming();
    auto start = std::chrono::steady_clock::now();
    int status = runCurl(dir + "/urls.conf");
    double seconds = secondsSince(start);
    state.PauseTiming();
    if (status != 0) state.SkipWithError("curl failed (is it installed?)");
    double bytes = static_cast<double>(treeBytes(dir + "/files"));
    record(name, seconds, 0, bytes);
    state.counters["MB"] = bytes / 1e6;
    rt::testing::removeTree(dir);
    state.ResumeTiming();
  }
}

void BM_Curl(benchmark::State& state) { runCurlBench(state, benchService(), "Curl"); }
void BM_CurlNetworkPace(benchmark::State& state) {
  runCurlBench(state, networkPacedService(), "CurlNetworkPace");
}
void BM_DownLoadControlNetworkPace(benchmark::State& state) {
  runDownLoadControl(state, true, true, networkPacedService(), "DownLoadControlNetworkPace");
}

BENCHMARK(BM_Curl)->Unit(benchmark::kMillisecond)->Iterations(2)->UseRealTime();
BENCHMARK(BM_DownLoadControlUnpaced)->Unit(benchmark::kMillisecond)->Iterations(2)->UseRealTime();
BENCHMARK(BM_DownLoadControl)->Unit(benchmark::kMillisecond)->Iterations(1)->UseRealTime();
BENCHMARK(BM_DownLoadControlUnpacedNoSync)
    ->Unit(benchmark::kMillisecond)
    ->Iterations(2)
    ->UseRealTime();
BENCHMARK(BM_DownLoadControlNoSync)->Unit(benchmark::kMillisecond)->Iterations(1)->UseRealTime();
BENCHMARK(BM_CurlNetworkPace)->Unit(benchmark::kMillisecond)->Iterations(1)->UseRealTime();
BENCHMARK(BM_DownLoadControlNetworkPace)
    ->Unit(benchmark::kMillisecond)
    ->Iterations(1)
    ->UseRealTime();
BENCHMARK(BM_LargeRecordingCurl)->Unit(benchmark::kMillisecond)->Iterations(1)->UseRealTime();
BENCHMARK(BM_LargeRecording)->Unit(benchmark::kMillisecond)->Iterations(1)->UseRealTime();

#endif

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
    if (has("ImportFeed") && has("SameRowsOneTransaction")) {
      const double both = m["ImportFeed"].seconds + ld.seconds;
      std::printf("import + load %.0f ms against the same rows in one transaction %.0f ms: %.2fx\n",
                  both * 1000, m["SameRowsOneTransaction"].seconds * 1000,
                  both / m["SameRowsOneTransaction"].seconds);
    }
  }
  for (const char* load : {"", "Re"}) {
    const std::string small = std::string(load) + "LoadScaling/10000";
    const std::string large = std::string(load) + "LoadScaling/100000";
    if (!has(small.c_str()) || !has(large.c_str())) continue;
    std::printf(
        "%s of 100000 lessons %.0f ms against 10000 lessons %.0f ms: %.2fx (for 10x the "
        "lessons)\n",
        *load ? "  reload (releasing the first load's records)" : "load", m[large].seconds * 1000,
        m[small].seconds * 1000, m[large].seconds / m[small].seconds);
    if (m[large].peakMB >= 0) {
      std::printf("  records of the first load: %.0f MB against %.0f MB in use\n", m[large].peakMB,
                  m[small].peakMB);
    }
  }
  if (has("Curl")) {
    const auto& cu = m["Curl"];
    std::printf("download of %.1f MB: curl %.0f ms (%.1f MB/s)\n", cu.bytes / 1e6,
                cu.seconds * 1000, cu.bytes / 1e6 / cu.seconds);
    const std::pair<const char*, const char*> ways[] = {
        {"DownLoadControl", "DownLoadControl at 24 frames/s"},
        {"DownLoadControlUnpaced", "DownLoadControl, frames unpaced"},
        {"DownLoadControlNoSync", "DownLoadControl at 24 frames/s, no fsync"},
        {"DownLoadControlUnpacedNoSync", "DownLoadControl, frames unpaced, no fsync"}};
    for (const auto& [way, label] : ways) {
      if (!has(way)) continue;
      const auto& dl = m[way];
      std::printf(
          "  %s, %.1f MB: %.0f ms (%.1f MB/s); throughput against curl %.2fx; peak memory "
          "%.1f MB above idle\n",
          label, dl.bytes / 1e6, dl.seconds * 1000, dl.bytes / 1e6 / dl.seconds,
          cu.seconds / dl.seconds, dl.peakMB);
    }
    for (auto [synced, unsynced] :
         {std::pair{"DownLoadControl", "DownLoadControlNoSync"},
          std::pair{"DownLoadControlUnpaced", "DownLoadControlUnpacedNoSync"}}) {
      if (!has(synced) || !has(unsynced)) continue;
      std::printf("  cost of fsync (%s): %.0f ms against %.0f ms without, %.2fx\n", synced,
                  m[synced].seconds * 1000, m[unsynced].seconds * 1000,
                  m[synced].seconds / m[unsynced].seconds);
    }
  }
  if (has("CurlNetworkPace") && has("DownLoadControlNetworkPace")) {
    const auto& cu = m["CurlNetworkPace"];
    const auto& dl = m["DownLoadControlNetworkPace"];
    std::printf(
        "at the network's pace (%d KB/s a file), %.1f MB: curl %.0f ms, DownLoadControl at 24 "
        "frames/s %.0f ms; throughput against curl %.2fx; peak memory %.1f MB above idle\n",
        kNetworkKBps, dl.bytes / 1e6, cu.seconds * 1000, dl.seconds * 1000, cu.seconds / dl.seconds,
        dl.peakMB);
  }
  if (has("LargeRecording")) {
    const auto& lr = m["LargeRecording"];
    std::printf(
        "one recording of %.0f MB at 24 frames/s: %.0f ms (%.1f MB/s), peak memory %.1f MB "
        "above idle",
        lr.bytes / 1e6, lr.seconds * 1000, lr.bytes / 1e6 / lr.seconds, lr.peakMB);
    if (has("LargeRecordingCurl")) {
      const auto& cu = m["LargeRecordingCurl"];
      std::printf("; curl %.0f ms, throughput against curl %.2fx", cu.seconds * 1000,
                  cu.seconds / lr.seconds);
    }
    std::printf("\n");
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
