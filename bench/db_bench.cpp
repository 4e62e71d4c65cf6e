// Cost of the database work of a sign-in: an import-shaped run of a look-up and
// an insert per row, each statement committing by itself, three ways side by
// side in one run:
//   Executor       DataBaseControl: WAL, synchronous=NORMAL, cached statements;
//   RollbackJournal SQLite's defaults (rollback journal, synchronous=FULL), each
//                   statement prepared, run and finalized on its own;
//   OneTransaction  the executor with every row inside one BEGIN ... COMMIT.
// Rows: QUORVIA_BENCH_ROWS (default 20000).
#include <benchmark/benchmark.h>
#include <sqlite3.h>

#include <cstdio>
#include <cstdlib>
#include <map>
#include <memory>
#include <string>

#include "object/Activity.h"
#include "runtime/testing/Harness.h"
#include "util/DataBaseControl.h"
#include "util/database/DataBaseSchema.h"

namespace {

using quorvia::DataBaseControl;
using quorvia::Lesson;
using quorvia::SqlResult;

// Unset, zero, negative and non-numeric values all give 20000, since atoi yields 0 for text that
// does not start with a number. The reporter reads it again for its rates, so the variable must
// not change during a run.
int rowCount() {
  const char* env = std::getenv("QUORVIA_BENCH_ROWS");
  int n = env ? std::atoi(env) : 0;
  return n > 0 ? n : 20000;
}

// Everything follows from i, so the three ways import the same rows. Ids are unique from 1 up, so
// in a new table the look-ups miss and each row is inserted. The remainders keep the date valid: i
// = 59 gives month 12, day 4, 19:59, and no day passes 28.
std::shared_ptr<Lesson> lessonOf(int i) {
  auto lesson = Lesson::create();
  lesson->id = i + 1;
  lesson->duration = 45;
  lesson->state = 1;
  lesson->remark = "remark of lesson " + std::to_string(i);
  lesson->dateDate = rt::LocalDateTime{2026, 1 + i % 12, 1 + i % 28, 8 + i % 12, i % 60, 0};
  lesson->lastUpdateTime = lesson->dateDate;
  lesson->course->id = i % 50;
  lesson->teacher->id = i % 20;
  return lesson;
}

// rows per second of each way, for the ratios
std::map<std::string, double>& rates() {
  static std::map<std::string, double> r;
  return r;
}

void importWithExecutor(DataBaseControl& db, int rows) {
  for (int i = 0; i < rows; ++i) {
    auto lesson = lessonOf(i);
    // Starts true, so a row is inserted only after the callback has seen an empty result. The
    // callback writes to this local, so it has to run before selectLessonId returns.
    bool found = true;
    db.selectLessonId(lesson->id, [&](const SqlResult& r) { found = !r.data.empty(); });
    if (!found) db.insertLesson(*lesson, "bench");
  }
}

void runExecutor(benchmark::State& state, bool oneTransaction) {
  const int rows = rowCount();
  for (auto _ : state) {
    // Set-up stays out of the timing. The harness is built after the reset and before getInstance,
    // so each iteration fetches the control with a new harness in place.
    state.PauseTiming();
    DataBaseControl::resetInstance();
    auto harness = std::make_unique<rt::testing::Harness>();
    auto& db = DataBaseControl::getInstance();
    state.ResumeTiming();
    if (oneTransaction) db.addSql("BEGIN");
    importWithExecutor(db, rows);
    // Still timed, so the cost of the one commit counts in this way's rate.
    if (oneTransaction) db.addSql("COMMIT");
    state.PauseTiming();
    // The reset comes while the harness still exists, and db is not used after it.
    DataBaseControl::resetInstance();
    harness.reset();
    // The library stops the timer itself when the loop ends, so it must be running again here.
    state.ResumeTiming();
  }
  state.counters["rows_per_s"] =
      benchmark::Counter(static_cast<double>(rows) * static_cast<double>(state.iterations()),
                         benchmark::Counter::kIsRate);
}

// Positions count from 1 and must follow the placeholders of insertLessonSql. SQLITE_TRANSIENT
// makes SQLite copy the text, as the caller's date may be a temporary that is gone before the
// step; the literal outlives the statement, so SQLITE_STATIC is enough.
void bindLesson(sqlite3_stmt* st, const Lesson& l, const std::string& date) {
  sqlite3_bind_int(st, 1, l.id);
  sqlite3_bind_int(st, 2, l.duration);
  sqlite3_bind_text(st, 3, date.c_str(), -1, SQLITE_TRANSIENT);
  sqlite3_bind_int(st, 4, l.state);
  sqlite3_bind_text(st, 5, l.remark.c_str(), -1, SQLITE_TRANSIENT);
  sqlite3_bind_text(st, 6, "bench", -1, SQLITE_STATIC);
  sqlite3_bind_int(st, 7, 0);
  sqlite3_bind_int(st, 8, 0);
  sqlite3_bind_int(st, 9, l.course->id);
  sqlite3_bind_int(st, 10, l.teacher->id);
  sqlite3_bind_text(st, 11, date.c_str(), -1, SQLITE_TRANSIENT);
}

void BM_RollbackJournal(benchmark::State& state) {
  const int rows = rowCount();
  for (auto _ : state) {
    state.PauseTiming();
    const std::string dir = rt::testing::makeTempDir("quorvia-bench-");
    sqlite3* db = nullptr;
    sqlite3_open((dir + "/quorvia.db").c_str(), &db);
    sqlite3_exec(db, quorvia::DataBaseSchema::lessonTable, nullptr, nullptr, nullptr);
    state.ResumeTiming();
    for (int i = 0; i < rows; ++i) {
      auto lesson = lessonOf(i);
      sqlite3_stmt* st = nullptr;
      sqlite3_prepare_v2(db, quorvia::LessonTable::selectLessonIdSql, -1, &st, nullptr);
      sqlite3_bind_int(st, 1, lesson->id);
      bool found = sqlite3_step(st) == SQLITE_ROW;
      // Must come before st is reused below: a statement left open would make sqlite3_close refuse
      // with SQLITE_BUSY.
      sqlite3_finalize(st);
      if (found) continue;
      sqlite3_prepare_v2(db, quorvia::LessonTable::insertLessonSql, -1, &st, nullptr);
      bindLesson(st, *lesson, *quorvia::sqlDateText(lesson->dateDate));
      if (sqlite3_step(st) != SQLITE_DONE) state.SkipWithError(sqlite3_errmsg(db));
      sqlite3_finalize(st);
    }
    state.PauseTiming();
    sqlite3_close(db);
    rt::testing::removeTree(dir);
    state.ResumeTiming();
  }
  state.counters["rows_per_s"] =
      benchmark::Counter(static_cast<double>(rows) * static_cast<double>(state.iterations()),
                         benchmark::Counter::kIsRate);
}

void BM_Executor(benchmark::State& state) { runExecutor(state, false); }
void BM_OneTransaction(benchmark::State& state) { runExecutor(state, true); }

// The order of registration matters: the reporter can only compare a way with one already
// measured. Wall-clock time is used because CPU time would miss the waits for the disk.
BENCHMARK(BM_RollbackJournal)->Unit(benchmark::kMillisecond)->Iterations(1)->UseRealTime();
BENCHMARK(BM_Executor)->Unit(benchmark::kMillisecond)->Iterations(3)->UseRealTime();
BENCHMARK(BM_OneTransaction)->Unit(benchmark::kMillisecond)->Iterations(3)->UseRealTime();

// Adds the two ratios to the report, measured side by side in this run:
// the executor against the default journal, and against one transaction.
class RatioReporter : public benchmark::ConsoleReporter {
 public:
  void ReportRuns(const std::vector<Run>& runs) override {
    std::vector<Run> out = runs;
    for (auto& r : out) {
      const std::string name = r.benchmark_name();
      auto it = r.counters.find("rows_per_s");
      if (it == r.counters.end()) continue;
      // The accumulated time is in seconds over all iterations: 3 iterations of 20000 rows in 1.5
      // s give 40000 rows/s.
      const double rate = static_cast<double>(r.iterations) * rowCount() / r.real_accumulated_time;
      for (const char* way : {"RollbackJournal", "Executor", "OneTransaction"}) {
        if (name.find(way) != std::string::npos) rates()[way] = rate;
      }
      auto& seen = rates();
      // Left out when a filter skipped the other way. With 1000 rows/s for the journal and 40000
      // here, the counter shows 40.
      if (name.find("BM_Executor") != std::string::npos && seen.count("RollbackJournal")) {
        r.counters["vs_rollback"] = rate / seen["RollbackJournal"];
      }
      if (name.find("OneTransaction") != std::string::npos && seen.count("Executor")) {
        // The part of the single-transaction speed that is kept while committing per statement:
        // 40000 against 50000 gives 0.8.
        r.counters["executor_share"] = seen["Executor"] / rate;
      }
    }
    ConsoleReporter::ReportRuns(out);
  }
  void Finalize() override {
    ConsoleReporter::Finalize();
    auto& r = rates();
    // Checked first because operator[] would add a missing way with rate 0 and the ratios would
    // divide by it.
    if (r.count("RollbackJournal") && r.count("Executor") && r.count("OneTransaction")) {
      std::printf(
          "db import, %d rows: executor %.0f rows/s, default rollback journal %.0f rows/s, "
          "one transaction %.0f rows/s; executor/rollback %.1fx, executor/one-transaction %.2f\n",
          rowCount(), r["Executor"], r["RollbackJournal"], r["OneTransaction"],
          r["Executor"] / r["RollbackJournal"], r["Executor"] / r["OneTransaction"]);
    }
  }
};

}  // namespace

int main(int argc, char** argv) {
  // Takes the library's own flags out of argv, so it has to run before the benchmarks do.
  benchmark::Initialize(&argc, argv);
  RatioReporter reporter;
  benchmark::RunSpecifiedBenchmarks(&reporter);
  benchmark::Shutdown();
  return 0;
}
