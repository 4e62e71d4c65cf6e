// quorvia: the student app. Reads the settings, picks the desktop window or
// the headless runner, builds the root panel and runs the frame loop.
#include <cstdio>
#include <cstdlib>
#include <iostream>
#include <memory>
#include <string>
#include <vector>

#include "AppMain.h"
#include "runtime/app/Application.h"
#include "runtime/display/BitmapData.h"
#include "runtime/headless/HeadlessBackend.h"
#include "runtime/headless/ScriptRunner.h"
#include "runtime/sdl/SdlBackend.h"

namespace {

void usage() {
  std::cout << "usage: quorvia [--headless] [--frames N] [--screenshot PATH] [--documents DIR]\n"
               "               [--config PATH] [--screen WxH] [--window-scale F] [--frame-rate N]\n"
               "               [--network wifi|mobile|none|unsupported] [--set name=value]\n"
               "               [--script FILE] [--now \"YYYY-MM-DD HH:MM:SS\"] [--frame-stats]\n";
}

}  // namespace

int main(int argc, char** argv) {
  std::vector<std::string> args(argv + 1, argv + argc);
  rt::Settings settings;
  std::vector<std::string> rest;
  std::string error;
  if (!settings.load(args, &rest, &error)) {
    std::cerr << "quorvia: " << error << "\n";
    return 2;
  }
  bool headless = false;
  long frames = -1;
  std::string screenshot;
  std::string script;
  std::string now;
  bool frameStats = false;
  for (size_t i = 0; i < rest.size(); ++i) {
    const std::string& a = rest[i];
    if (a == "--headless") {
      headless = true;
    } else if (a == "--frames" && i + 1 < rest.size()) {
      frames = std::strtol(rest[++i].c_str(), nullptr, 10);
    } else if (a == "--screenshot" && i + 1 < rest.size()) {
      screenshot = rest[++i];
    } else if (a == "--script" && i + 1 < rest.size()) {
      script = rest[++i];
    } else if (a == "--now" && i + 1 < rest.size()) {
      now = rest[++i];
    } else if (a == "--frame-stats") {
      frameStats = true;
    } else if (a == "--help" || a == "-h") {
      usage();
      return 0;
    } else {
      std::cerr << "quorvia: unknown argument " << a << "\n";
      usage();
      return 2;
    }
  }

  if ((!script.empty() || !now.empty()) && !headless) {
    std::cerr << "quorvia: --script and --now need --headless\n";
    return 2;
  }
  int64_t startEpochMs = rt::SystemClock().epochMs();
  if (!now.empty()) {
    auto t = rt::LocalDateTime::fromDatabaseText(now);
    if (!t) {
      std::cerr << "quorvia: --now needs \"YYYY-MM-DD HH:MM:SS\"\n";
      return 2;
    }
    startEpochMs = t->toEpochMs();
  }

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

  app->keepFrameCosts = frameStats;
  quorvia::startApp(*app);
  int code = 0;
  if (!script.empty()) {
    // Drawn only when a line asks for a picture.
    app->drawEveryFrame = false;
    rt::ScriptRunner runner(*app, *testClock);
    code = runner.runFile(script, std::cerr) ? 0 : 1;
  } else {
    code = app->run(frames);
  }
  if (!screenshot.empty()) {
    app->renderFrame();
    if (!app->frame().writePng(screenshot.c_str())) {
      std::cerr << "quorvia: cannot write " << screenshot << "\n";
      code = 1;
    }
  }
  if (frameStats) std::cout << app->frameStats().summary() << std::endl;
  quorvia::stopApp(*app);
  return code;
}
