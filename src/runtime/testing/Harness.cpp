/*
 * Builds an application on a hand-moved test clock and drives it frame by frame, over the headless
 * backend or a real SDL window. Touches, typing, zoom and the Back key go straight to the stage,
 * so effects that depend on frames or timers need step() or advance() afterwards. Both of these
 * keep the clock and the exact frame time in agreement. render() draws on request, and
 * screenshot() and pixel() read what it drew.
 */
#include "runtime/testing/Harness.h"

#include <chrono>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <thread>

#include "runtime/display/BitmapData.h"
#include "runtime/headless/HeadlessBackend.h"
#include "runtime/net/NetworkInfo.h"
#include "runtime/sdl/SdlBackend.h"

namespace rt::testing {

std::string makeTempDir(const std::string& prefix) {
  std::string base = std::filesystem::temp_directory_path().string() + "/" + prefix + "XXXXXX";
  // mkdtemp overwrites the X characters in place, so it needs a writable, null-terminated copy.
  std::vector<char> buf(base.begin(), base.end());
  buf.push_back('\0');
  if (!mkdtemp(buf.data())) return {};
  return std::string(buf.data());
}

void removeTree(const std::string& path) {
  // With an error_code a failed removal does not throw, which matters because the destructor calls
  // this.
  std::error_code ec;
  if (!path.empty()) std::filesystem::remove_all(path, ec);
}

Harness::Harness(HarnessOptions options) {
  Settings s;
  s.screenWidth = options.width;
  s.screenHeight = options.height;
  s.networkType = options.networkType;
  if (options.documentsDirectory.empty()) {
    documents_ = makeTempDir("quorvia-docs-");
    ownDocuments_ = true;
  } else {
    documents_ = options.documentsDirectory;
  }
  s.documentsDirectory = documents_;
  s.configDirectory = documents_ + "/.config";
  for (auto& [k, v] : options.settings) s.set(k, v, nullptr);
  auto clock = std::make_unique<TestClock>();
  // The application takes over the clock below, so the raw pointer is fetched before the move and
  // is valid only while app_ lives.
  clock_ = clock.get();
  std::unique_ptr<Backend> backend;
  if (options.window)
    backend = std::make_unique<SdlBackend>();
  else
    backend = std::make_unique<HeadlessBackend>(*clock_);
  app_ = std::make_unique<Application>(s, std::move(clock), std::move(backend));
  app_->drawEveryFrame = options.drawEveryFrame;
  frameTime_ = static_cast<double>(clock_->nowMs());
}

Harness::~Harness() {
  // The application goes first, so that it no longer uses the directory when that is removed. A
  // directory the caller passed in is kept.
  app_.reset();
  if (ownDocuments_) removeTree(documents_);
}

void Harness::step(int frames) {
  for (int i = 0; i < frames; ++i) {
    app_->step();
    frameTime_ += app_->frameIntervalMs();
    // Only the clock is rounded, never the running sum, so fractions are not lost: from 0 with an
    // interval of 41.67 ms the clock reads 42, 83, 125. If the clock was moved ahead directly, it
    // stands still until the frame time catches up.
    auto due = static_cast<int64_t>(std::llround(frameTime_));
    if (due > clock_->nowMs()) clock_->advance(due - clock_->nowMs());
  }
}

bool Harness::runUntil(const std::function<bool()>& condition, int maxFrames) {
  for (int i = 0; i < maxFrames; ++i) {
    if (condition()) return true;
    step();
  }
  // Catches a condition that the last frame made true.
  return condition();
}

bool Harness::waitUntil(const std::function<bool()>& condition, int maxFrames, int64_t maxMs) {
  const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(maxMs);
  for (int i = 0; !condition(); ++i) {
    if (i >= maxFrames && std::chrono::steady_clock::now() >= end) return false;
    step();
    std::this_thread::sleep_for(std::chrono::microseconds(500));
  }
  return true;
}

void Harness::advance(int64_t ms) {
  clock_->advance(ms);
  // Restarts the frame times from here; otherwise the next steps would find their due time already
  // past and not move the clock.
  frameTime_ = static_cast<double>(clock_->nowMs());
}

Node* Harness::find(const std::string& name) const { return app_->stage().findByName(name); }

Point Harness::centre(const Node& node) const {
  Rect b = node.getBounds(&app_->stage());
  return {b.x + b.width / 2, b.y + b.height / 2};
}

void Harness::pressAt(double x, double y) { stage().pointerPress(x, y); }
void Harness::moveTo(double x, double y) { stage().pointerMove(x, y); }
void Harness::releaseAt(double x, double y) { stage().pointerRelease(x, y); }
void Harness::tapAt(double x, double y) {
  pressAt(x, y);
  releaseAt(x, y);
}

void Harness::tap(const Node& node) {
  Point c = centre(node);
  tapAt(c.x, c.y);
}

void Harness::press(const Node& node) {
  Point c = centre(node);
  pressAt(c.x, c.y);
}

void Harness::drag(const Node& node, double dx, double dy, int frames) {
  Point c = centre(node);
  pressAt(c.x, c.y);
  step();
  frames = std::max(frames, 1);
  for (int i = 1; i <= frames; ++i) {
    // Positions are computed from the starting point, so the last move lands where the release
    // follows: dx 60 over 6 frames gives 10, 20 and so on to 60.
    moveTo(c.x + dx * i / frames, c.y + dy * i / frames);
    step();
  }
  releaseAt(c.x + dx, c.y + dy);
}

void Harness::zoom(double scaleX, double scaleY, double cx, double cy) {
  stage().zoom(scaleX, scaleY, cx, cy);
}

void Harness::type(const std::string& utf8) { stage().textInput(utf8); }

void Harness::backspace(int count) {
  for (int i = 0; i < count; ++i) stage().backspace();
}

bool Harness::back() { return stage().backKey(); }

void Harness::setNetwork(const std::string& type) { app_->network().force(type); }

const BitmapData& Harness::render() {
  app_->renderFrame();
  return app_->frame();
}

bool Harness::screenshot(const std::string& path) {
  std::error_code ec;
  auto parent = std::filesystem::path(path).parent_path();
  if (!parent.empty()) std::filesystem::create_directories(parent, ec);
  return render().writePng(path.c_str());
}

uint32_t Harness::pixel(int x, int y) { return render().getPixel(x, y); }

}  // namespace rt::testing
