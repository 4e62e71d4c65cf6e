#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <typeindex>
#include <utility>
#include <vector>

#include "runtime/app/Clock.h"
#include "runtime/app/Settings.h"
#include "runtime/event/Connection.h"

namespace rt {

class Backend;
class BitmapData;
class Compositor;
class Files;
class HttpClient;
class ImageDecoder;
class NetworkInfo;
class SoundMixer;
class Stage;

// The process: settings, clock, stage, services and the frame loop. All of it
// runs on the user-interface thread. One Application exists at a time and is
// reached through current().
class Application {
 public:
  Application(Settings settings, std::unique_ptr<Clock> clock, std::unique_ptr<Backend> backend);
  ~Application();
  Application(const Application&) = delete;
  Application& operator=(const Application&) = delete;

  static Application& current();
  static bool exists();

  Settings& settings() { return settings_; }
  Clock& clock() { return *clock_; }
  Stage& stage() { return *stage_; }
  std::shared_ptr<Stage> stagePtr() { return stage_; }
  Files& files() { return *files_; }
  HttpClient& http() { return *http_; }
  ImageDecoder& images() { return *images_; }
  NetworkInfo& network() { return *network_; }
  SoundMixer& sound() { return *sound_; }
  Backend& backend() { return *backend_; }

  // The long-lived services of the code above the runtime (its database, its
  // download manager, ...), one of each type: made by `make` at the first call,
  // kept by this application and destroyed with it, newest first, before the
  // runtime's own services and while it is still current(). A later
  // application makes its own.
  template <class T, class Make>
  T& service(Make&& make) {
    if (T* found = findService<T>()) return *found;
    std::unique_ptr<T> made = make();  // may itself reach other services
    T& kept = *made;
    services_.push_back(
        {typeid(T), OwnedService(made.release(), [](void* p) { delete static_cast<T*>(p); })});
    return kept;
  }
  template <class T>
  T* findService() {
    for (auto& s : services_) {
      if (s.first == typeid(T)) return static_cast<T*>(s.second.get());
    }
    return nullptr;
  }
  // Destroys the service; the next service<T>() makes a new one.
  template <class T>
  void dropService() {
    for (auto it = services_.begin(); it != services_.end(); ++it) {
      if (it->first != typeid(T)) continue;
      OwnedService gone = std::move(it->second);
      services_.erase(it);
      return;  // `gone` is destroyed here, outside the list
    }
  }

  // The frame signal: called once a frame, in the order of the latest subscription.
  [[nodiscard]] Connection onFrame(std::function<void()> fn) {
    return frame_.connect(std::move(fn));
  }
  // The notice that the application goes to the background.
  [[nodiscard]] Connection onDeactivate(std::function<void()> fn) {
    return deactivate_.connect(std::move(fn));
  }
  void sendDeactivate();

  // Device pixels per layout unit. The stage is the screen in layout units
  // (its device size / density) and is drawn at this density into the frame,
  // which has the screen's device pixels.
  double density() const { return density_; }
  // The scale of the artwork that is drawn at this density: the nearest of
  // 1, 2 and 3 at or above it.
  int artworkScale() const;
  // The density the screen size alone gives: max(1, shorter side / 640).
  static double defaultDensity(int width, int height);
  // The student's display size, kept on the device (not per account):
  // 0 standard, 1 larger, 2 largest (the default density times 1, 1.15, 1.3).
  // A change is stored at once and takes effect at the next start.
  int displaySize() const { return displaySize_; }
  int storedDisplaySize() const { return storedDisplaySize_; }
  bool setDisplaySize(int size);
  static constexpr double kDisplaySizeFactors[] = {1.0, 1.15, 1.3};

  // Milliseconds between frames (fractional: 1000 / frameRate).
  double frameIntervalMs() const;
  int64_t frameCount() const { return frames_; }

  // One frame: input, timers, network, media, frame signal, drawing.
  void step();
  // Runs frames until quit() or `maxFrames` (negative: no limit). Returns the exit code.
  int run(int64_t maxFrames = -1);
  void quit(int code = 0);
  bool quitting() const { return quit_; }

  // The last frame drawn.
  const BitmapData& frame() const { return *frameBuffer_; }
  // Brings the frame up to date: draws it when something that shows changed
  // since the last drawing (or a layer moving in the last frame was shown
  // near its place). True when it drew.
  bool renderFrame();
  // How frames are drawn: on, by the compositor (only what changed is drawn
  // again, what stays the same is kept as layers); off, every changed frame
  // is rasterised whole.
  bool composeLayers = true;
  Compositor& compositor() { return *compositor_; }
  // Whether step() draws in the headless runner (tests that never look turn
  // it off). Either way a frame in which nothing changed is neither drawn nor
  // presented.
  bool drawEveryFrame = true;

  // Frames stepped and drawn so far, and what each step cost.
  struct FrameStats {
    int64_t stepped = 0;
    int64_t drawn = 0;
    std::vector<float> costMs;  // wall time of each step
    // "frames stepped N, drawn M; frame cost p50 … ms, p99 … ms, max … ms"
    std::string summary() const;
    double percentileMs(double p) const;
  };
  const FrameStats& frameStats() const { return stats_; }
  // Starts the counts and costs afresh (a measurement of what follows).
  void resetFrameStats() { stats_ = {}; }
  // Keep each step's cost for the percentiles (--frame-stats); off, a long-running app would
  // grow the list by a number every frame.
  bool keepFrameCosts = false;

  // Opens an address in the system's browser (headless: only recorded).
  void openUrl(const std::string& url);
  std::vector<std::string> openedUrls;

 private:
  using OwnedService = std::unique_ptr<void, void (*)(void*)>;

  Settings settings_;
  std::unique_ptr<Clock> clock_;
  std::unique_ptr<Backend> backend_;
  std::shared_ptr<Stage> stage_;
  std::unique_ptr<Files> files_;
  std::unique_ptr<HttpClient> http_;
  std::unique_ptr<ImageDecoder> images_;
  std::unique_ptr<NetworkInfo> network_;
  std::unique_ptr<SoundMixer> sound_;
  std::unique_ptr<BitmapData> frameBuffer_;
  std::unique_ptr<Compositor> compositor_;
  // `exact`: no layer shown away from its place (screenshots, tests that
  // look); the frames of step() are live.
  bool drawFrame(bool exact);
  std::vector<std::pair<std::type_index, OwnedService>> services_;
  Signal<> frame_;
  Signal<> deactivate_;
  int64_t frames_ = 0;
  FrameStats stats_;
  double density_ = 1;
  int displaySize_ = 0;
  int storedDisplaySize_ = 0;
  uint64_t drawnFingerprint_ = 0;
  bool everDrawn_ = false;
  double start_ = 0;
  bool quit_ = false;
  int exitCode_ = 0;
};

// Writes a debug trace line to standard error. Never pass secrets.
void trace(const std::string& line);

}  // namespace rt
