#pragma once

#include <cstdint>
#include <memory>
#include <string>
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
// Escape and the Android Back key act as Back (once per press, not per key
// repeat), window focus loss as the background notice. Text comes from the
// keyboard and from input methods (their composition shown in the field
// being edited); Ctrl+V pastes, Return and Tab go to the form.
//
// On a phone shell, which sizes the window itself (or full screen), the
// screen is the size the window is first given; later changes of the
// window (an on-screen keyboard taking part of it) rebuild nothing: the
// frame keeps its size, fitted to the window's width, and while a field is
// edited the part of the frame that holds it is shown.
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
  void setTextInputRect(const Rect& field) override;
  std::string clipboardText() override;
  void setClipboardText(const std::string& text) override;
  void openUrl(const std::string& url) override;
  // Where the frame is shown in the window: its scale and how far it is
  // moved up to keep the edited field in view (frame pixels).
  double frameScale() const { return scale_; }
  SDL_Window* window() const { return window_; }
  double frameOffsetY() const { return offsetY_; }
  // Opens the window for the settings' screen; true with the size (device
  // pixels) when the shell gave it another size than asked, for which the
  // app is then built.
  bool openWindow(const Settings& settings, int* givenW, int* givenH) override;
  // The window's icon, ARGB pixels (kept: set again when the window opens).
  void setIcon(const std::vector<uint32_t>& argb, int width, int height) override;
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
  // Fits the frame to the window and keeps the edited field visible.
  void place();
  double scale_ = 1;
  double offsetX_ = 0, offsetY_ = 0;
  int windowW_ = 0, windowH_ = 0;
  int frameW_ = 0, frameH_ = 0;
  std::vector<uint32_t> icon_;
  int iconW_ = 0, iconH_ = 0;
  bool mouseDown_ = false;
  bool videoReady_ = false;
};

}  // namespace rt
