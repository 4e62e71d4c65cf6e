// Frame cost, side by side in one run:
// - busy, at 640 x 1136 and at 1080 x 2400: a tree of 2000 pictures and 200
//   text fields in which one picture moves and one text changes every frame,
//   so every frame is drawn; composed from layers (new) against every frame
//   rasterised whole (old), and the floor: one copy of a whole frame;
// - idle tree: the same tree with nothing changing (nothing is drawn);
// - empty: a stage with nothing on it;
// - idle app: the app itself after the login view has settled, 240 frames.
// Each reports p50 / p99 of the frame cost and the frames drawn.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "AppMain.h"
#include "object/Activity.h"
#include "runtime/display/Bitmap.h"
#include "runtime/display/BitmapData.h"
#include "runtime/display/Compositor.h"
#include "runtime/display/TextField.h"
#include "runtime/testing/Harness.h"
#include "util/DataBaseControl.h"

namespace {

struct Tree {
  std::shared_ptr<rt::Bitmap> moving;
  std::shared_ptr<rt::TextField> changing;
};

Tree buildTree(rt::Stage& stage) {
  Tree t;
  auto pic = std::make_shared<rt::BitmapData>(48, 48, 0xFF3A7BD5);
  for (int i = 0; i < 2000; ++i) {
    auto b = rt::make<rt::Bitmap>(pic, i % 2 == 0);
    b->x = (i * 37) % 600;
    b->y = (i * 53) % 1100;
    stage.addChild(b);
    if (i == 1000) t.moving = b;
  }
  for (int i = 0; i < 200; ++i) {
    auto f = rt::make<rt::TextField>();
    f->format.size = 24;
    f->text = "课程安排 Lesson " + std::to_string(i);
    f->autoSize = rt::AutoSize::Left;
    f->x = (i * 71) % 400;
    f->y = (i * 29) % 1100;
    stage.addChild(f);
    if (i == 100) t.changing = f;
  }
  return t;
}

double percentile(std::vector<double> v, double p) {
  if (v.empty()) return 0;
  std::sort(v.begin(), v.end());
  size_t i = static_cast<size_t>(p / 100.0 * static_cast<double>(v.size()));
  return v[std::min(i, v.size() - 1)];
}

struct Figures {
  double p50 = 0, p99 = 0;
  double drawn = 0, frames = 0;
};
std::map<std::string, Figures> g_figures;

// Steps frames, timing each; `change` runs before each frame.
template <class F>
void timeFrames(benchmark::State& state, rt::testing::Harness& h, const std::string& name,
                F change) {
  std::vector<double> ms;
  int64_t drawnBefore = h.app().frameStats().drawn;
  for (auto _ : state) {
    change();
    auto t0 = std::chrono::steady_clock::now();
    h.step();
    ms.push_back(
        std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - t0).count());
  }
  Figures f{percentile(ms, 50), percentile(ms, 99),
            static_cast<double>(h.app().frameStats().drawn - drawnBefore),
            static_cast<double>(ms.size())};
  g_figures[name] = f;
  state.counters["p50_ms"] = f.p50;
  state.counters["p99_ms"] = f.p99;
  state.counters["drawn"] = f.drawn;
}

struct Size {
  int width, height;
};
constexpr Size kSizes[] = {{640, 1136}, {1080, 2400}};

std::string sizeName(const Size& s) {
  return std::to_string(s.width) + "x" + std::to_string(s.height);
}

// Args: the size (an index of kSizes), layers composed (1) or every frame
// rasterised whole (0).
void BM_FrameBusy(benchmark::State& state) {
  const Size size = kSizes[state.range(0)];
  const bool layers = state.range(1) != 0;
  rt::testing::Harness h({.width = size.width, .height = size.height, .drawEveryFrame = true});
  h.app().composeLayers = layers;
  Tree t = buildTree(h.stage());
  h.step();
  int n = 0;
  timeFrames(state, h, std::string("busy ") + (layers ? "new " : "old ") + sizeName(size), [&] {
    ++n;
    t.moving->x = n % 600;
    t.changing->text = "课程安排 Lesson " + std::to_string(n);
  });
}

// One copy of a whole frame: what presenting a frame costs at the least.
std::map<std::string, double> g_floor;
void BM_FrameCopy(benchmark::State& state) {
  const Size size = kSizes[state.range(0)];
  rt::BitmapData from(size.width, size.height, 0xFF3A7BD5), to(size.width, size.height);
  std::vector<double> ms;
  for (auto _ : state) {
    auto t0 = std::chrono::steady_clock::now();
    std::memcpy(to.pixels(), from.pixels(), static_cast<size_t>(from.stride()) * from.height());
    benchmark::DoNotOptimize(to.pixels());
    ms.push_back(
        std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - t0).count());
  }
  g_floor[sizeName(size)] = percentile(ms, 50);
}

void BM_FrameIdleTree(benchmark::State& state) {
  rt::testing::Harness h({.drawEveryFrame = true});
  buildTree(h.stage());
  h.step();
  timeFrames(state, h, "idle tree", [] {});
}

void BM_FrameEmpty(benchmark::State& state) {
  rt::testing::Harness h({.drawEveryFrame = true});
  h.step();
  timeFrames(state, h, "empty", [] {});
}

// The app after its start-up and the login view's entrance have settled (the
// introduction already seen). QUORVIA_FRAME_BENCH_SHOT=PATH writes that screen.
void BM_FrameIdleApp(benchmark::State& state) {
  rt::testing::Harness h({.drawEveryFrame = true});
  quorvia::DataBaseControl::getInstance().replaceVersion(quorvia::Activity().version);
  quorvia::startApp(h.app());
  h.step(240);
  if (const char* shot = std::getenv("QUORVIA_FRAME_BENCH_SHOT")) h.screenshot(shot);
  timeFrames(state, h, "idle app", [] {});
  quorvia::stopApp(h.app());
}

BENCHMARK(BM_FrameBusy)
    ->ArgsProduct({{0, 1}, {1, 0}})
    ->Unit(benchmark::kMillisecond)
    ->Iterations(600);
BENCHMARK(BM_FrameCopy)->DenseRange(0, 1)->Unit(benchmark::kMillisecond)->Iterations(200);
BENCHMARK(BM_FrameIdleTree)->Unit(benchmark::kMillisecond)->Iterations(600);
BENCHMARK(BM_FrameEmpty)->Unit(benchmark::kMillisecond)->Iterations(600);
BENCHMARK(BM_FrameIdleApp)->Unit(benchmark::kMillisecond)->Iterations(240);

class RatioReporter : public benchmark::ConsoleReporter {
 public:
  void Finalize() override {
    ConsoleReporter::Finalize();
    for (const auto& [name, f] : g_figures)
      std::printf("frame %-18s p50 %.3f ms, p99 %.3f ms, drawn %.0f of %.0f frames\n", name.c_str(),
                  f.p50, f.p99, f.drawn, f.frames);
    auto busy = g_figures.find("busy new 640x1136"), idle = g_figures.find("idle tree");
    auto empty = g_figures.find("empty");
    if (busy != g_figures.end() && idle != g_figures.end() && empty != g_figures.end() &&
        empty->second.p50 > 0)
      std::printf("ratios (p50): busy/empty %.1f, idle tree/empty %.1f, busy/idle tree %.1f\n",
                  busy->second.p50 / empty->second.p50, idle->second.p50 / empty->second.p50,
                  busy->second.p50 / std::max(idle->second.p50, 1e-6));
    for (const Size& size : kSizes) {
      const std::string n = sizeName(size);
      auto fresh = g_figures.find("busy new " + n), old = g_figures.find("busy old " + n);
      if (fresh == g_figures.end() || old == g_figures.end()) continue;
      std::printf("busy %s: new p99 %.2f ms, old p99 %.2f ms, floor %.2f ms\n", n.c_str(),
                  fresh->second.p99, old->second.p99, g_floor[n]);
    }
  }
};

}  // namespace

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  RatioReporter reporter;
  benchmark::RunSpecifiedBenchmarks(&reporter);
  benchmark::Shutdown();
  return 0;
}
