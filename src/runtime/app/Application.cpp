/*
 * Brings up the runtime in a fixed order, then drives it frame by frame. The constructor settles
 * the screen size, derives the density and sizes the stage in layout units and the frame buffer in
 * device pixels. run() repeats step(), which takes input, advances time and services, emits the
 * frame signal and then draws through drawFrame(); quit() sets a flag that the loop checks. A
 * file-wide pointer makes the instance reachable through current().
 */
#include "runtime/app/Application.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <iostream>

#include "runtime/app/Backend.h"
#include "runtime/display/BitmapData.h"
#include "runtime/display/Compositor.h"
#include "runtime/display/Renderer.h"
#include "runtime/display/Stage.h"
#include "runtime/display/TextField.h"
#include "runtime/io/Files.h"
#include "runtime/media/AudioOutput.h"
#include "runtime/media/ImageDecoder.h"
#include "runtime/media/Sound.h"
#include "runtime/net/HttpClient.h"
#include "runtime/net/NetworkInfo.h"

namespace rt {

namespace {
Application* g_current = nullptr;

const char* const kDisplaySizeFile = "displaySize";

int readDisplaySize(const std::string& configDirectory) {
  // Only the first byte counts: '2' gives 2, while a missing or empty file or another character
  // gives 0, the standard size.
  auto bytes = Files::readAbsolute(configDirectory + "/" + kDisplaySizeFile);
  if (!bytes || bytes->empty()) return 0;
  int v = (*bytes)[0] - '0';
  return v >= 0 && v <= 2 ? v : 0;
}
}  // namespace

void trace(const std::string& line) { std::cerr << "[quorvia] " << line << std::endl; }

Application::Application(Settings settings, std::unique_ptr<Clock> clock,
                         std::unique_ptr<Backend> backend)
    : settings_(std::move(settings)), clock_(std::move(clock)), backend_(std::move(backend)) {
  // current() answers from here on, but the members assigned further down are still null, so code
  // run during construction must not ask for them.
  g_current = this;
  Fonts::configure(settings_.fontFile);
  int displayW = 0, displayH = 0;
  if (settings_.fullscreen && backend_->displaySize(&displayW, &displayH)) {
    settings_.screenWidth = displayW;
    settings_.screenHeight = displayH;
  }
  // The panels are built once, for the screen: the size a phone shell gives
  // the window when it sizes it, else the settings' size.
  int givenW = 0, givenH = 0;
  // A size given by the system replaces the one from the settings; it is clamped because the stage
  // and the frame buffer are sized from these fields.
  if (backend_->openWindow(settings_, &givenW, &givenH)) {
    settings_.screenWidth = std::clamp(givenW, Settings::kMinScreenSide, Settings::kMaxScreenSide);
    settings_.screenHeight = std::clamp(givenH, Settings::kMinScreenSide, Settings::kMaxScreenSide);
    settings_.windowScale = 1;
  }
  displaySize_ = storedDisplaySize_ = readDisplaySize(settings_.resolvedConfigDirectory());
  if (settings_.density >= 0.75 && settings_.density <= 4) {
    density_ = settings_.density;
  } else {
    // A screen of 1280 by 800 has the default density 800 / 640 = 1.25; display size 1 makes it
    // 1.25 * 1.15 = 1.4375, and the stage becomes 890 by 557 layout units. A density from the
    // settings within 0.75 to 4 bypasses the display size.
    density_ = defaultDensity(settings_.screenWidth, settings_.screenHeight) *
               kDisplaySizeFactors[displaySize_];
  }
  stage_ = std::make_shared<Stage>(
      std::max(1, static_cast<int>(std::lround(settings_.screenWidth / density_))),
      std::max(1, static_cast<int>(std::lround(settings_.screenHeight / density_))));
  files_ = std::make_unique<Files>(settings_.resolvedDocumentsDirectory());
  http_ = std::make_unique<HttpClient>();
  http_->setCaFile(settings_.caFile);
  images_ = std::make_unique<ImageDecoder>();
  network_ = std::make_unique<NetworkInfo>(settings_.networkType);
  frameBuffer_ = std::make_unique<BitmapData>(settings_.screenWidth, settings_.screenHeight);
  compositor_ = std::make_unique<Compositor>();
  composeLayers = settings_.composeLayers;
  // The backend gets the application before the mixer exists, so sound() must not be used inside
  // attach().
  backend_->attach(*this);
  sound_ = std::make_unique<SoundMixer>(backend_->audioOutput());
  stage_->onEditingChange = [this](bool on) {
    backend_->setTextInput(on);
    if (on && stage_->focus()) {
      TextField& f = *stage_->focus();
      backend_->setTextInputRect(f.contentToGlobal().apply(f.caretRect()));
    }
  };
  stage_->clipboardText = [this] { return backend_->clipboardText(); };
  start_ = static_cast<double>(clock_->nowMs());
}

Application::~Application() {
  // The application's own services first, newest first: they use the runtime's.
  while (!services_.empty()) {
    // Taken out of the list before it is destroyed at the end of this pass, so a destructor that
    // looks up services no longer finds the one going away.
    OwnedService gone = std::move(services_.back().second);
    services_.pop_back();
  }
  // Services next: their callbacks may refer to nodes on the stage.
  sound_.reset();
  http_.reset();
  images_.reset();
  stage_->removeChildren();
  // Cleared after the resets above, so destructors run by them can still use current(); the
  // remaining members go after this body, when exists() is already false.
  if (g_current == this) g_current = nullptr;
}

Application& Application::current() {
  if (!g_current) {
    std::fprintf(stderr, "no Application exists\n");
    std::abort();
  }
  return *g_current;
}

bool Application::exists() { return g_current != nullptr; }

double Application::defaultDensity(int width, int height) {
  return std::max(1.0, std::min(width, height) / 640.0);
}

int Application::artworkScale() const {
  if (density_ <= 1) return 1;
  if (density_ <= 2) return 2;
  return 3;
}

bool Application::setDisplaySize(int size) {
  if (size < 0 || size > 2) return false;
  const std::string dir = settings_.resolvedConfigDirectory();
  const auto digit = static_cast<uint8_t>('0' + size);
  std::string error;
  if (!Files::writeAbsolute(dir + "/" + kDisplaySizeFile, &digit, 1, &error, 0600)) {
    trace("cannot store the display size: " + error);
    return false;
  }
  storedDisplaySize_ = size;
  return true;
}

double Application::frameIntervalMs() const { return 1000.0 / settings_.frameRate; }

void Application::sendDeactivate() {
  deactivate_.emit();
  stage_->sendDeactivate();
}

bool Application::renderFrame() { return drawFrame(true); }

bool Application::drawFrame(bool exact) {
  uint64_t now = stage_->displayFingerprint();
  const bool settled = !composeLayers || compositor_->settled();
  // An unchanged fingerprint is enough to skip drawing only when the compositor has settled too; a
  // layer still shown away from its place needs another pass.
  if (everDrawn_ && now == drawnFingerprint_ && settled) return false;
  const uint32_t background = 0xFF000000u | stage_->color;
  if (composeLayers) {
    compositor_->render(*stage_, *frameBuffer_, background, density_, exact);
  } else {
    Renderer::render(*stage_, *frameBuffer_, background, density_);
    compositor_->forget();
  }
  drawnFingerprint_ = now;
  everDrawn_ = true;
  ++stats_.drawn;
  return true;
}

double Application::FrameStats::percentileMs(double p) const {
  if (costMs.empty()) return 0;
  std::vector<float> sorted = costMs;
  std::sort(sorted.begin(), sorted.end());
  // Nearest rank, counted from 1: with 5 costs, p50 gives ceil(2.5) = 3, the third smallest; the
  // clamp lifts rank 0, which p = 0 gives, to the first.
  auto i = static_cast<size_t>(std::ceil(p / 100.0 * static_cast<double>(sorted.size())));
  return sorted[std::clamp<size_t>(i, 1, sorted.size()) - 1];
}

std::string Application::FrameStats::summary() const {
  char line[200];
  double max = costMs.empty() ? 0 : *std::max_element(costMs.begin(), costMs.end());
  std::snprintf(line, sizeof line,
                "frames stepped %lld, drawn %lld; frame cost p50 %.3f ms, p99 %.3f ms, max %.3f ms",
                static_cast<long long>(stepped), static_cast<long long>(drawn), percentileMs(50),
                percentileMs(99), max);
  return line;
}

void Application::step() {
  auto begin = std::chrono::steady_clock::now();
  // A closed window ends the step early: nothing is drawn, no frame signal goes out and the frame
  // is not counted.
  if (!backend_->pumpInput()) {
    quit(0);
    return;
  }
  // Timers and finished work are delivered before the frame signal, and drawing comes last, so
  // what their callbacks change on the stage can show in this same frame.
  stage_->update(clock_->nowMs());
  clock_->runDueTimers();
  http_->poll();
  images_->poll();
  network_->poll(clock_->nowMs());
  backend_->audioOutput().pump();
  sound_->poll();
  frame_.emit();
  ++frames_;
  if (drawEveryFrame || !backend_->headless()) {
    if (drawFrame(false)) backend_->present(*frameBuffer_);
  }
  ++stats_.stepped;
  std::chrono::duration<float, std::milli> cost = std::chrono::steady_clock::now() - begin;
  if (keepFrameCosts) stats_.costMs.push_back(cost.count());
}

int Application::run(int64_t maxFrames) {
  int64_t n = 0;
  double begin = static_cast<double>(clock_->nowMs());
  while (!quit_ && (maxFrames < 0 || n < maxFrames)) {
    step();
    ++n;
    if (quit_) break;
    // Due times count from the start of the run, not from the last frame, so rounding does not add
    // up: at 60 frames a second they fall at 17, 33 and 50 ms.
    auto due = static_cast<int64_t>(std::llround(begin + n * frameIntervalMs()));
    backend_->waitUntil(due);
  }
  return exitCode_;
}

void Application::quit(int code) {
  quit_ = true;
  exitCode_ = code;
}

void Application::openUrl(const std::string& url) {
  openedUrls.push_back(url);
  backend_->openUrl(url);
}

}  // namespace rt
