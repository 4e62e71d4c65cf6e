#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "runtime/app/Backend.h"
#include "runtime/media/AudioOutput.h"
#include "runtime/media/SilentPump.h"

struct SDL_Window;
struct SDL_Renderer;
struct SDL_Texture;

namespace rt {

// SDL audio device; the source is called on SDL's audio thread. Without a
// device (no sound server) samples are consumed silently as real time passes,
// so that playback still advances and ends.
class SdlAudioOutput : public AudioOutput {
 public:
  SdlAudioOutput();
  ~SdlAudioOutput() override;
  int sampleRate() const override { return rate_; }
  void setSource(Source source) override;
  void pump() override;
  bool hasDevice() const { return device_ != 0; }

 private:
  static void callback(void* user, unsigned char* stream, int len);
  bool subsystem_ = false;
  unsigned device_ = 0;
  int rate_ = 44100;
  Source source_;
  // Without a device the sound is consumed silently in real time (steady clock).
  SilentPump silent_{44100};
};

// A desktop window of the screen size times the window scale, or the whole
// display (fullscreen); the mouse and the fingers of a touch screen act as
// the finger (two fingers zoom), the wheel scrolls (with Ctrl it zooms),
// Escape and the Android Back key act as Back, window focus loss as the
// background notice.
class SdlBackend : public Backend {
 public:
  SdlBackend();
  ~SdlBackend() override;
  // Whether SDL's video could start (a display exists).
  bool ok() const { return videoReady_; }
  void attach(Application& app) override;
  bool pumpInput() override;
  void present(const BitmapData& frame) override;
  AudioOutput& audioOutput() override { return *audio_; }
  void setTextInput(bool on) override;
  void waitUntil(int64_t clockMs) override;
  bool headless() const override { return false; }
  bool displaySize(int* width, int* height) override;

  // Layout units one notch of the wheel scrolls.
  static constexpr double kWheelStep = 48;

 private:
  struct Finger {
    int64_t id;
    double x, y;  // layout units
  };
  void onFingerDown(int64_t id, double x, double y);
  void onFingerMove(int64_t id, double x, double y);
  void onFingerUp(int64_t id, double x, double y);
  Finger* finger(int64_t id);
  double fingerDistance() const;
  std::vector<Finger> fingers_;
  bool pinching_ = false;
  bool pointerHeld_ = false;
  double pinchDistance_ = 0;

  Application* app_ = nullptr;
  SDL_Window* window_ = nullptr;
  SDL_Renderer* renderer_ = nullptr;
  SDL_Texture* texture_ = nullptr;
  std::unique_ptr<SdlAudioOutput> audio_;
  double scale_ = 1;
  bool mouseDown_ = false;
  bool videoReady_ = false;
};

}  // namespace rt
