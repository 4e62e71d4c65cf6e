// The page viewer and the audio player with large courseware, side by side in
// one run; every case runs in a process of its own, so that its peak memory
// (maximum resident size, less that of a process that only starts the
// application) is its own:
//   DeckOpen/near-band   a deck of QUORVIA_BENCH_PAGES pages (default 200) of
//                        1024 x 768 opened in the page viewer: time to the first
//                        page's pixels, then dragged from end to end;
//   DeckOpen/whole-deck  the same page files read and every page decoded and kept,
//                        as a viewer that holds the whole deck does;
//   Drag                 frame costs (p50, p99, drawing included) while the strip is
//                        dragged through the deck, against still frames of the viewer;
//                        at 640 x 1136 and at 1080 x 2400, composed from layers (new)
//                        against every frame rasterised whole (old), and the floor:
//                        one copy of a whole frame;
//   Recording/streamed   a recording of QUORVIA_BENCH_MINUTES minutes (default 45)
//                        opened and played for 20 s of frames with the spectrum
//                        drawn: open time, frame costs, peak memory;
//   Recording/whole      the same file decoded whole into memory.
// Test material is made on the first run by the build's makers (tools/) in
// the build folder.
#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "object/Activity.h"
#include "object/activity/Lesson.h"
#include "object/activity/lesson/course/Resource.h"
#include "object/activity/lesson/course/resource/Image.h"
#include "runtime/display/BitmapData.h"
#include "runtime/io/Files.h"
#include "runtime/media/ImageDecoder.h"
#include "runtime/media/Sound.h"
#include "runtime/testing/Harness.h"
#include "view/PdfViewPanel.h"
#include "view/SoundViewPanel.h"

extern char** environ;

namespace {

namespace fs = std::filesystem;
using quorvia::Activity;
using Clock = std::chrono::steady_clock;

int envInt(const char* name, int fallback) {
  const char* env = std::getenv(name);
  int n = env ? std::atoi(env) : 0;
  return n > 0 ? n : fallback;
}

double msSince(Clock::time_point t) {
  return std::chrono::duration<double, std::milli>(Clock::now() - t).count();
}

bool run(const std::vector<std::string>& args) {
  std::vector<char*> argv;
  for (const auto& a : args) argv.push_back(const_cast<char*>(a.c_str()));
  argv.push_back(nullptr);
  pid_t pid = 0;
  if (posix_spawn(&pid, argv[0], nullptr, nullptr, argv.data(), environ) != 0) return false;
  int status = 0;
  waitpid(pid, &status, 0);
  return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

// What a case reports back to the parent through a pipe.
struct Result {
  double firstMs = 0;  // time to the first page / to the first sample
  double allMs = 0;    // time to every page decoded / to the whole decode
  double p50 = 0, p99 = 0;
  double stillP50 = 0, stillP99 = 0;
  long maxRssKb = 0;
  int decodedAtOnce = 0;
  int frames = 0;
  int placeholderFrames = 0;  // drag frames that showed a page not decoded yet
};

// Runs fn in a child process; its result and its maximum resident size.
Result isolated(const std::function<Result()>& fn) {
  int fds[2];
  if (pipe(fds) != 0) return {};
  pid_t pid = fork();
  if (pid == 0) {
    close(fds[0]);
    Result r = fn();
    ssize_t n = write(fds[1], &r, sizeof r);
    _exit(n == static_cast<ssize_t>(sizeof r) ? 0 : 1);
  }
  close(fds[1]);
  Result r;
  if (read(fds[0], &r, sizeof r) != static_cast<ssize_t>(sizeof r)) r = {};
  close(fds[0]);
  int status = 0;
  rusage usage{};
  wait4(pid, &status, 0, &usage);
  r.maxRssKb = usage.ru_maxrss;
  return r;
}

void percentiles(std::vector<double> v, double& p50, double& p99) {
  if (v.empty()) return;
  std::sort(v.begin(), v.end());
  p50 = v[v.size() / 2];
  p99 = v[std::min(v.size() - 1, static_cast<size_t>(static_cast<double>(v.size()) * 0.99))];
}

std::string docs;
int pageCount = 200;

std::shared_ptr<quorvia::Resource> benchDeck() {
  auto r = std::make_shared<quorvia::Resource>("pdf");
  r->name = "bench";
  r->loadState = quorvia::LoadState::Loaded;
  r->images.emplace();
  for (int i = 0; i < pageCount; ++i) {
    auto image = std::make_shared<quorvia::Image>(r);
    image->page = i;
    image->url = "http://127.0.0.1/bench/deck/" + std::to_string(i + 1) + ".png";
    r->images->push_back(image);
  }
  return r;
}

rt::testing::HarnessOptions options(int width = 640, int height = 1136) {
  rt::testing::HarnessOptions o;
  o.width = width;
  o.height = height;
  o.documentsDirectory = docs;
  o.drawEveryFrame = true;
  return o;
}

// Frames until the condition holds, each waiting a little for the decoding thread.
void waitFor(rt::testing::Harness& h, const std::function<bool()>& done) {
  for (int i = 0; i < 20000 && !done(); ++i) {
    h.step();
    if (!done()) std::this_thread::sleep_for(std::chrono::microseconds(200));
  }
}

Result baseline() {
  quorvia::Activity activity;
  rt::testing::Harness h(options());
  auto panel = rt::make<quorvia::PdfViewPanel>(activity, std::make_shared<quorvia::Resource>("pdf"),
                                               640, 1136);
  h.stage().addChild(panel);
  h.step(10);
  return {};
}

// The viewer on a screen of width x height device pixels; `layers`: frames
// composed from layers, else every frame rasterised whole.
Result nearBand(int width = 640, int height = 1136, bool layers = true) {
  quorvia::Activity activity;
  rt::testing::Harness h(options(width, height));
  h.app().composeLayers = layers;
  const double sw = h.stage().stageWidth(), sh = h.stage().stageHeight();
  activity.gestureName = quorvia::GestureTypeManager::None;
  auto start = Clock::now();
  auto panel = rt::make<quorvia::PdfViewPanel>(activity, benchDeck(), sw, sh);
  h.stage().addChild(panel);
  Result r;
  waitFor(h, [&] { return panel->pageStates[0].picture != nullptr; });
  r.firstMs = msSince(start);
  waitFor(h, [&] { return panel->decodesInFlight == 0; });
  r.allMs = msSince(start);
  // Still frames of the viewer.
  std::vector<double> still, drag;
  for (int i = 0; i < 48; ++i) {
    auto t = Clock::now();
    h.step();
    still.push_back(msSince(t));
  }
  percentiles(still, r.stillP50, r.stillP99);
  // The strip dragged from end to end and back, 200 units a frame, between
  // the two bars (x 100 to 500), pressed again for every stroke.
  int decodedMax = 0;
  const double cy = sh / 2;
  for (int lap = 0; lap < 2; ++lap) {
    const double dir = lap == 0 ? 1 : -1;
    for (int stroke = 0; stroke < 2000; ++stroke) {
      double x0 = dir > 0 ? 100 : 500;
      h.pressAt(x0, cy);
      for (int k = 1; k <= 2; ++k) {
        h.moveTo(x0 + dir * 200 * k, cy);
        auto t = Clock::now();
        h.step();
        drag.push_back(msSince(t));
        decodedMax = std::max(decodedMax, static_cast<int>(panel->decodedPageCount()));
        for (size_t i = 0; i < panel->pages.size(); ++i) {
          if (panel->pages[i]->visible && !panel->pageStates[i].picture) {
            ++r.placeholderFrames;
            break;
          }
        }
        // Untimed: the decodes on their way arrive before the next frame, as
        // they do at the frame rate of the app (a frame every 42 ms; a page
        // decodes in about 20 ms), so that the frames timed show the pages
        // rather than their placeholders, whatever the speed of the frames.
        while (panel->decodesInFlight > 0) {
          std::this_thread::sleep_for(std::chrono::microseconds(100));
          h.app().images().poll();
        }
      }
      h.releaseAt(x0 + dir * 400, cy);
      h.step();
      bool atEnd =
          dir > 0 ? panel->pageSprite->y <= panel->dragRange.y + 1 : panel->pageSprite->y >= -1;
      if (atEnd) break;
    }
  }
  percentiles(drag, r.p50, r.p99);
  r.decodedAtOnce = decodedMax;
  r.frames = static_cast<int>(drag.size());
  return r;
}

Result wholeDeck() {
  quorvia::Activity activity;
  rt::testing::Harness h(options());
  auto start = Clock::now();
  // The same viewer, empty, so that both times include building it.
  auto panel = rt::make<quorvia::PdfViewPanel>(activity, std::make_shared<quorvia::Resource>("pdf"),
                                               640, 1136);
  h.stage().addChild(panel);
  std::vector<std::shared_ptr<rt::BitmapData>> pages(static_cast<size_t>(pageCount));
  std::vector<rt::Connection> decodes;
  int arrived = 0;
  Result r;
  for (int i = 0; i < pageCount; ++i) {
    auto bytes =
        h.app().files().read("Quorvia/127.0.0.1/bench/deck/" + std::to_string(i + 1) + ".png");
    if (!bytes) continue;
    decodes.push_back(h.app().images().decode(
        std::move(*bytes), [&, i](std::shared_ptr<rt::BitmapData> p, std::string) {
          // The first page is shown as the viewer shows it, so that both
          // first-page times include drawing it.
          if (i == 0 && p) {
            panel->pageSprite->scaleX = panel->pageSprite->scaleY = 1136.0 / p->width();
            panel->pageSprite->addChild(rt::make<rt::Bitmap>(p, true));
          }
          pages[static_cast<size_t>(i)] = std::move(p);
          ++arrived;
        }));
  }
  waitFor(h, [&] { return pages[0] != nullptr; });
  r.firstMs = msSince(start);
  waitFor(h, [&] { return arrived == pageCount; });
  r.allMs = msSince(start);
  r.decodedAtOnce = arrived;
  return r;
}

// One copy of a whole frame (median of 200).
Result frameCopy(int width, int height) {
  rt::BitmapData from(width, height, 0xFF3A7BD5), to(width, height);
  std::vector<double> ms;
  for (int i = 0; i < 200; ++i) {
    auto t = Clock::now();
    std::memcpy(to.pixels(), from.pixels(), static_cast<size_t>(from.stride()) * from.height());
    ms.push_back(msSince(t));
  }
  Result r;
  percentiles(ms, r.p50, r.p99);
  return r;
}

std::string recordingPath() { return docs + "/Quorvia/127.0.0.1/bench/recording.mp3"; }

Result streamed() {
  quorvia::Activity activity;
  rt::testing::Harness h(options());
  auto lesson = quorvia::Lesson::create();
  lesson->dateDate = rt::LocalDateTime{2026, 3, 5, 18, 30, 0};
  auto res = std::make_shared<quorvia::Resource>("audio", lesson);
  res->url = "http://127.0.0.1/bench/recording.mp3";
  activity.viewName = quorvia::ViewTypeManager::SoundView;
  auto start = Clock::now();
  quorvia::SoundPlayer player(activity);
  auto panel = rt::make<quorvia::SoundViewPanel>(activity, player, res, 640, 1136);
  h.stage().addChild(panel);
  Result r;
  r.firstMs = msSince(start);  // opened, total time shown
  std::vector<double> still, playing;
  for (int i = 0; i < 48; ++i) {
    auto t = Clock::now();
    h.step();
    still.push_back(msSince(t));
  }
  percentiles(still, r.stillP50, r.stillP99);
  h.tap(*panel->playButton);
  for (int i = 0; i < 24 * 20; ++i) {
    auto t = Clock::now();
    h.step();
    playing.push_back(msSince(t));
  }
  // And from the middle.
  panel->seek(panel->progressBar->showWidth / 2.0);
  for (int i = 0; i < 24 * 5; ++i) {
    auto t = Clock::now();
    h.step();
    playing.push_back(msSince(t));
  }
  percentiles(playing, r.p50, r.p99);
  r.allMs = player.soundLength;
  h.stage().removeChildren();
  panel.reset();
  return r;
}

Result wholeRecording() {
  quorvia::Activity activity;
  rt::testing::Harness h(options());
  auto start = Clock::now();
  auto bytes = rt::Files::readAbsolute(recordingPath());
  Result r;
  if (!bytes) return r;
  auto sound = rt::Sound::fromMp3(*bytes, h.app().sound().sampleRate());
  r.firstMs = msSince(start);
  r.allMs = sound ? sound->lengthMs() : 0;
  return r;
}

}  // namespace

int main(int argc, char** argv) {
  pageCount = envInt("QUORVIA_BENCH_PAGES", 200);
  const int minutes = envInt("QUORVIA_BENCH_MINUTES", 45);
  const fs::path bin = fs::absolute(fs::path(argv[0])).parent_path();
  docs = (bin.parent_path() / "benchdata").string();
  // `drag WIDTH HEIGHT new|old`: that drag alone, in this process (for a
  // profiler), on the deck made by an earlier run.
  if (argc == 5 && std::strcmp(argv[1], "drag") == 0) {
    const int w = std::atoi(argv[2]), hgt = std::atoi(argv[3]);
    const Result r = nearBand(w, hgt, std::strcmp(argv[4], "new") == 0);
    std::printf("drag %dx%d %s (%d frames, %d with a page not decoded): p50 %.2f ms, p99 %.2f ms\n",
                w, hgt, argv[4], r.frames, r.placeholderFrames, r.p50, r.p99);
    return 0;
  }
  const fs::path deckDir = fs::path(docs) / "Quorvia/127.0.0.1/bench/deck";
  fs::create_directories(deckDir);
  if (!fs::exists(deckDir / (std::to_string(pageCount) + ".png"))) {
    std::printf("making %d pages of 1024 x 768 ...\n", pageCount);
    if (!run({(bin / "quorvia-make-pages").string(), deckDir.string(), std::to_string(pageCount),
              "1024", "768"})) {
      std::fprintf(stderr, "cannot make the deck\n");
      return 1;
    }
  }
  const std::string recording = recordingPath() + "." + std::to_string(minutes);
  if (!fs::exists(recording)) {
    std::printf("making a recording of %d minutes ...\n", minutes);
    if (!run(
            {(bin / "quorvia-make-recording").string(), recording, std::to_string(minutes * 60)})) {
      std::fprintf(stderr, "cannot make the recording\n");
      return 1;
    }
  }
  fs::copy_file(recording, recordingPath(), fs::copy_options::overwrite_existing);

  const Result base = isolated(baseline);
  auto mb = [&](const Result& r) { return (r.maxRssKb - base.maxRssKb) / 1024.0; };
  const Result near = isolated([] { return nearBand(); });
  const Result whole = isolated(wholeDeck);
  std::printf("\nDeck of %d pages of 1024 x 768 (baseline process %.0f MB)\n", pageCount,
              base.maxRssKb / 1024.0);
  std::printf(
      "  %-12s first page %7.1f ms   all wanted %8.1f ms   pages decoded at once %4d   "
      "peak memory %7.1f MB\n",
      "near-band", near.firstMs, near.allMs, near.decodedAtOnce, mb(near));
  std::printf(
      "  %-12s first page %7.1f ms   all decoded %7.1f ms   pages decoded at once %4d   "
      "peak memory %7.1f MB\n",
      "whole-deck", whole.firstMs, whole.allMs, whole.decodedAtOnce, mb(whole));
  std::printf("  memory whole-deck / near-band: %.1fx;  first page near-band / whole-deck: %.2f\n",
              mb(whole) / std::max(1.0, mb(near)), near.firstMs / std::max(0.001, whole.firstMs));
  std::printf(
      "  frames while dragging the strip end to end and back (%d frames): p50 %.2f ms, "
      "p99 %.2f ms; still viewer (nothing redrawn) p50 %.2f ms, p99 %.2f ms\n",
      near.decodedAtOnce >= 0 ? near.frames : 0, near.p50, near.p99, near.stillP50, near.stillP99);

  // The strip drag composed from layers against every frame rasterised whole.
  struct DragFigures {
    int width, height;
    Result fresh, old, floor;
  };
  std::vector<DragFigures> drags;
  for (auto [w, hgt] : {std::pair{640, 1136}, std::pair{1080, 2400}}) {
    DragFigures d{w, hgt, {}, {}, frameCopy(w, hgt)};
    d.fresh = isolated([w, hgt] { return nearBand(w, hgt, true); });
    d.old = isolated([w, hgt] { return nearBand(w, hgt, false); });
    std::printf(
        "  drag at %dx%d (%d frames, %d / %d with a page not decoded): new p50 %.2f ms, p99 %.2f "
        "ms; old p50 %.2f ms, p99 %.2f ms; peak memory new %.1f MB, old %.1f MB\n",
        w, hgt, d.fresh.frames, d.fresh.placeholderFrames, d.old.placeholderFrames, d.fresh.p50,
        d.fresh.p99, d.old.p50, d.old.p99, mb(d.fresh), mb(d.old));
    drags.push_back(d);
  }

  const Result stream = isolated(streamed);
  const Result full = isolated(wholeRecording);
  std::printf("\nRecording of %d minutes (%.1f MB file)\n", minutes,
              static_cast<double>(fs::file_size(recordingPath())) / 1e6);
  std::printf("  %-12s ready in %8.1f ms   length %.0f s   peak memory %7.1f MB\n", "streamed",
              stream.firstMs, stream.allMs / 1000, mb(stream));
  std::printf("  %-12s ready in %8.1f ms   length %.0f s   peak memory %7.1f MB\n", "whole",
              full.firstMs, full.allMs / 1000, mb(full));
  std::printf("  memory whole / streamed: %.1fx;  ready whole / streamed: %.0fx\n",
              mb(full) / std::max(1.0, mb(stream)), full.firstMs / std::max(0.001, stream.firstMs));
  std::printf(
      "  frames while playing with the spectrum (25 s, a seek to the middle): p50 %.2f "
      "ms, p99 %.2f ms; idle player (nothing redrawn) p50 %.2f ms, p99 %.2f ms\n",
      stream.p50, stream.p99, stream.stillP50, stream.stillP99);
  std::printf("\n");
  for (const auto& d : drags)
    std::printf("drag %dx%d: new p99 %.2f ms, old p99 %.2f ms, floor %.2f ms\n", d.width, d.height,
                d.fresh.p99, d.old.p99, d.floor.p50);
  return 0;
}
