// quorvia: the student app. Reads the settings, picks the desktop window or
// the headless runner, builds the root panel and runs the frame loop.
#if __has_include(<malloc.h>)
#include <malloc.h>
#endif

#include <cstdio>
#include <cstdlib>
#include <iostream>
#include <memory>
#include <string>
#include <vector>

#include "AppMain.h"
#include "runtime/app/Application.h"
#include "runtime/app/CommandLine.h"
#include "runtime/display/BitmapData.h"
#include "runtime/headless/HeadlessBackend.h"
#include "runtime/headless/ScriptRunner.h"
#include "runtime/sdl/SdlBackend.h"

int main(int argc, char** argv) {
#if defined(__GLIBC__) && defined(M_MMAP_THRESHOLD)
  // Pixels (cached pictures of cards and rows, layers, decoded pages) come in
  // blocks of 128 KiB and more that are made and dropped as lists scroll.
  // glibc maps such a block on its own, but raises that threshold to the size
  // of each mapped block that is freed: after the first dropped picture,
  // pictures of up to its size come from the heap, where a freed one stays
  // part of the process (13 MB of the peak of a 99 + 99 account's lists at
  // 640x1136). A fixed threshold gives every dropped picture back.
  mallopt(M_MMAP_THRESHOLD, 128 * 1024);
#endif
  rt::Settings settings;
  rt::CommandLine options;
  if (auto code = options.parse(argc, argv, settings, std::cout, std::cerr)) return *code;
  const bool headless = options.headless;
  int64_t startEpochMs = options.nowEpochMs.value_or(rt::SystemClock().epochMs());

  std::unique_ptr<rt::Application> app;
  rt::TestClock* testClock = nullptr;
  if (headless) {
    auto clock = std::make_unique<rt::TestClock>(startEpochMs);
    testClock = clock.get();
    app = std::make_unique<rt::Application>(settings, std::move(clock),
                                            std::make_unique<rt::HeadlessBackend>(*testClock));
  } else {
    auto backend = std::make_unique<rt::SdlBackend>();
    if (!backend->ok()) {
      std::cerr << "quorvia: no display; run with --headless or under Xvfb\n";
      return 1;
    }
    app = std::make_unique<rt::Application>(settings, std::make_unique<rt::SystemClock>(),
                                            std::move(backend));
  }

  app->keepFrameCosts = options.frameStats;
  quorvia::startApp(*app);
  int code = 0;
  if (!options.script.empty()) {
    // Drawn only when a line asks for a picture, unless every frame is to be
    // drawn as in the window (for real frame costs with --frame-stats).
    app->drawEveryFrame = options.drawEveryFrame;
    rt::ScriptRunner runner(*app, *testClock);
    code = runner.runFile(options.script, std::cerr) ? 0 : 1;
  } else {
    code = app->run(options.frames);
  }
  if (!options.screenshot.empty()) {
    app->renderFrame();
    if (!app->frame().writePng(options.screenshot.c_str())) {
      std::cerr << "quorvia: cannot write " << options.screenshot << "\n";
      code = 1;
    }
  }
  if (options.frameStats) std::cout << app->frameStats().summary() << std::endl;
  quorvia::stopApp(*app);
  return code;
}
