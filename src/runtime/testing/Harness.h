#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "runtime/app/Application.h"
#include "runtime/display/Node.h"
#include "runtime/display/Stage.h"

namespace rt {
class TestClock;
class HeadlessBackend;
}  // namespace rt

namespace rt::testing {

struct HarnessOptions {
  int width = 640;
  int height = 1136;
  std::string networkType = "wifi";
  // Extra settings, applied last (name, value).
  std::vector<std::pair<std::string, std::string>> settings;
  // Keep an existing documents directory instead of a fresh temporary one.
  std::string documentsDirectory;
  bool drawEveryFrame = false;
  // The real SDL window instead of the headless backend (a display is
  // needed), on the same test clock.
  bool window = false;
};

// Drives the application headless: a temporary documents directory, a test
// clock, frames on demand, touches at nodes, typing, the Back key, the network
// type, screenshots.
class Harness {
 public:
  explicit Harness(HarnessOptions options = {});
  ~Harness();
  Harness(const Harness&) = delete;
  Harness& operator=(const Harness&) = delete;

  Application& app() { return *app_; }
  Stage& stage() { return app_->stage(); }
  TestClock& clock() { return *clock_; }
  const std::string& documents() const { return documents_; }

  // Runs frames; the clock moves by one frame interval after each.
  void step(int frames = 1);
  // Runs frames until the condition holds; false if it did not within maxFrames.
  bool runUntil(const std::function<bool()>& condition, int maxFrames = 2400);
  // Runs frames until a condition that depends on another thread (a transfer,
  // a picture decode, the sound stream) holds, giving the other threads a
  // moment of real time after each frame. False once the condition has failed
  // through both `maxFrames` frames and `maxMs` of real time: a busy machine
  // slows the threads, real drawing slows the frames, and neither cuts the
  // wait short.
  bool waitUntil(const std::function<bool()>& condition, int maxFrames = 2400,
                 int64_t maxMs = 30000);
  // Advances time without frames (timers fire).
  void advance(int64_t ms);

  Node* find(const std::string& name) const;
  template <class T>
  T* findType(const std::function<bool(T&)>& pred = {}) const {
    return findTypeIn<T>(app_->stage(), pred);
  }
  // Centre of a node on the stage.
  Point centre(const Node& node) const;

  // Touches at a stage point.
  void pressAt(double x, double y);
  void moveTo(double x, double y);
  void releaseAt(double x, double y);
  void tapAt(double x, double y);
  // Touches at the centre of a node.
  void tap(const Node& node);
  void press(const Node& node);
  // Press at the node's centre, move by (dx, dy) over `frames` frames, release.
  void drag(const Node& node, double dx, double dy, int frames = 6);
  void zoom(double scaleX, double scaleY, double cx, double cy);
  // Focus a field by tapping it, then type.
  void type(const std::string& utf8);
  void backspace(int count = 1);
  // The Back key; true when nothing suppressed its default.
  bool back();
  void setNetwork(const std::string& type);

  // Draws the current frame and writes it as PNG.
  bool screenshot(const std::string& path);
  // Straight ARGB of a pixel of a fresh frame.
  uint32_t pixel(int x, int y);
  const BitmapData& render();

 private:
  template <class T>
  static T* findTypeIn(const Node& n, const std::function<bool(T&)>& pred) {
    for (const auto& c : n.children()) {
      if (auto* t = dynamic_cast<T*>(c.get())) {
        if (!pred || pred(*t)) return t;
      }
      if (auto* t = findTypeIn<T>(*c, pred)) return t;
    }
    return nullptr;
  }
  TestClock* clock_ = nullptr;
  std::unique_ptr<Application> app_;
  std::string documents_;
  bool ownDocuments_ = false;
  double frameTime_ = 0;  // exact time of the next frame
};

// A unique empty temporary directory (removed by the caller).
std::string makeTempDir(const std::string& prefix);
void removeTree(const std::string& path);

}  // namespace rt::testing
