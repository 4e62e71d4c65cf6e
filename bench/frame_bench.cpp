// Cost of one headless frame at 640 x 1136: a tree of 2000 pictures and 200
// text fields against a frame with nothing to draw.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <memory>

#include "runtime/display/Bitmap.h"
#include "runtime/display/BitmapData.h"
#include "runtime/display/TextField.h"
#include "runtime/testing/Harness.h"

namespace {

void buildTree(rt::Stage& stage) {
  auto pic = std::make_shared<rt::BitmapData>(48, 48, 0xFF3A7BD5);
  for (int i = 0; i < 2000; ++i) {
    auto b = rt::make<rt::Bitmap>(pic, i % 2 == 0);
    b->x = (i * 37) % 600;
    b->y = (i * 53) % 1100;
    stage.addChild(b);
  }
  for (int i = 0; i < 200; ++i) {
    auto t = rt::make<rt::TextField>();
    t->format.size = 24;
    t->text = "课程安排 Lesson " + std::to_string(i);
    t->autoSize = rt::AutoSize::Left;
    t->x = (i * 71) % 400;
    t->y = (i * 29) % 1100;
    stage.addChild(t);
  }
}

void BM_FrameFullTree(benchmark::State& state) {
  rt::testing::Harness h({.drawEveryFrame = true});
  buildTree(h.stage());
  h.step();
  for (auto _ : state) h.step();
}

void BM_FrameEmpty(benchmark::State& state) {
  rt::testing::Harness h({.drawEveryFrame = true});
  h.step();
  for (auto _ : state) h.step();
}

BENCHMARK(BM_FrameFullTree)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_FrameEmpty)->Unit(benchmark::kMillisecond);

// Prints the two costs and their ratio, measured side by side in this run.
class RatioReporter : public benchmark::ConsoleReporter {
 public:
  void ReportRuns(const std::vector<Run>& runs) override {
    for (const auto& r : runs) {
      double ms = r.GetAdjustedRealTime();
      if (r.benchmark_name().find("Full") != std::string::npos) full_ = ms;
      if (r.benchmark_name().find("Empty") != std::string::npos) empty_ = ms;
    }
    ConsoleReporter::ReportRuns(runs);
  }
  void Finalize() override {
    ConsoleReporter::Finalize();
    if (full_ > 0 && empty_ > 0)
      std::printf("frame: full tree %.2f ms, empty %.2f ms, ratio full/empty %.1f\n", full_, empty_,
                  full_ / empty_);
  }

 private:
  double full_ = 0, empty_ = 0;
};

}  // namespace

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  RatioReporter reporter;
  benchmark::RunSpecifiedBenchmarks(&reporter);
  benchmark::Shutdown();
  return 0;
}
