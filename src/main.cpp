// quorvia: the student app. Reads the settings, picks the desktop window or
// the headless runner, builds the root panel and runs the frame loop.
#include <cstdlib>
#include <iostream>
#include <memory>
#include <string>
#include <vector>

#include "AppMain.h"
#include "runtime/app/Application.h"
#include "runtime/display/BitmapData.h"
#include "runtime/headless/HeadlessBackend.h"
#include "runtime/sdl/SdlBackend.h"

namespace {

void usage() {
  std::cout << "usage: quorvia [--headless] [--frames N] [--screenshot PATH] [--documents DIR]\n"
               "               [--config PATH] [--screen WxH] [--window-scale F] [--frame-rate N]\n"
               "               [--network wifi|mobile|none|unsupported] [--set name=value]\n";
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
  for (size_t i = 0; i < rest.size(); ++i) {
    const std::string& a = rest[i];
    if (a == "--headless") {
      headless = true;
    } else if (a == "--frames" && i + 1 < rest.size()) {
      frames = std::strtol(rest[++i].c_str(), nullptr, 10);
    } else if (a == "--screenshot" && i + 1 < rest.size()) {
      screenshot = rest[++i];
    } else if (a == "--help" || a == "-h") {
      usage();
      return 0;
    } else {
      std::cerr << "quorvia: unknown argument " << a << "\n";
      usage();
      return 2;
    }
  }

  std::unique_ptr<rt::Application> app;
  if (headless) {
    auto clock = std::make_unique<rt::TestClock>(rt::SystemClock().epochMs());
    auto& c = *clock;
    app = std::make_unique<rt::Application>(settings, std::move(clock),
                                            std::make_unique<rt::HeadlessBackend>(c));
  } else {
    auto backend = std::make_unique<rt::SdlBackend>();
    if (!backend->ok()) {
      std::cerr << "quorvia: no display; run with --headless or under Xvfb\n";
      return 1;
    }
    app = std::make_unique<rt::Application>(settings, std::make_unique<rt::SystemClock>(),
                                            std::move(backend));
  }

  quorvia::startApp(*app);
  int code = app->run(frames);
  if (!screenshot.empty()) {
    app->renderFrame();
    if (!app->frame().writePng(screenshot.c_str())) {
      std::cerr << "quorvia: cannot write " << screenshot << "\n";
      code = 1;
    }
  }
  quorvia::stopApp(*app);
  return code;
}
