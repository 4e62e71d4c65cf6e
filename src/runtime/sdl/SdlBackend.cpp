#include "runtime/sdl/SdlBackend.h"

#include <SDL.h>

#include <algorithm>
#include <chrono>
#include <cmath>

#include "runtime/app/Application.h"
#include "runtime/display/BitmapData.h"
#include "runtime/display/Stage.h"

namespace rt {

SdlAudioOutput::SdlAudioOutput() {
  if (SDL_InitSubSystem(SDL_INIT_AUDIO) != 0) {
    trace(std::string("no audio: ") + SDL_GetError());
    return;
  }
  subsystem_ = true;
  SDL_AudioSpec want{}, have{};
  want.freq = 44100;
  want.format = AUDIO_F32SYS;
  want.channels = 2;
  want.samples = 1024;
  want.callback = &SdlAudioOutput::callback;
  want.userdata = this;
  // No allowed changes: SDL converts to the device's own format if needed.
  device_ = SDL_OpenAudioDevice(nullptr, 0, &want, &have, 0);
  if (device_ == 0) {
    trace(std::string("no audio device: ") + SDL_GetError());
    return;
  }
  rate_ = have.freq;
  SDL_PauseAudioDevice(device_, 0);
}

SdlAudioOutput::~SdlAudioOutput() {
  if (device_) SDL_CloseAudioDevice(device_);
  if (subsystem_) SDL_QuitSubSystem(SDL_INIT_AUDIO);
}

void SdlAudioOutput::setSource(Source source) {
  // The device lock is held while the callback runs, so after this returns
  // the old source is no longer in use.
  if (device_) SDL_LockAudioDevice(device_);
  Source old = std::move(source_);
  source_ = std::move(source);
  if (device_) SDL_UnlockAudioDevice(device_);
}

void SdlAudioOutput::pump() {
  if (device_) return;
  silent_.pull(std::chrono::duration_cast<std::chrono::milliseconds>(
                   std::chrono::steady_clock::now().time_since_epoch())
                   .count(),
               source_);
}

void SdlAudioOutput::callback(void* user, unsigned char* stream, int len) {
  auto* self = static_cast<SdlAudioOutput*>(user);
  auto* out = reinterpret_cast<float*>(stream);
  int frames = len / static_cast<int>(sizeof(float) * 2);
  SDL_memset(stream, 0, static_cast<size_t>(len));
  if (self->source_) self->source_(out, frames);
}

SdlBackend::SdlBackend() {
  if (SDL_Init(SDL_INIT_VIDEO | SDL_INIT_EVENTS) != 0) {
    trace(std::string("cannot start SDL: ") + SDL_GetError());
    return;
  }
  videoReady_ = true;
  SDL_SetHint(SDL_HINT_ANDROID_TRAP_BACK_BUTTON, "1");
  SDL_SetHint(SDL_HINT_RENDER_SCALE_QUALITY, "1");
  // The frame is drawn in software already: it goes to the window through
  // SDL's software renderer and the window's own surface, without an OpenGL
  // context (under Xvfb or a software GL that alone holds some 85 MB). The
  // environment (SDL_RENDER_DRIVER, SDL_FRAMEBUFFER_ACCELERATION) still
  // chooses otherwise.
  SDL_SetHint(SDL_HINT_RENDER_DRIVER, "software");
  SDL_SetHint(SDL_HINT_FRAMEBUFFER_ACCELERATION, "0");
  // A touch screen speaks in finger events (below); SDL's mouse made up of
  // touches would press every control twice.
  SDL_SetHint(SDL_HINT_TOUCH_MOUSE_EVENTS, "0");
  SDL_SetHint(SDL_HINT_MOUSE_TOUCH_EVENTS, "0");
  audio_ = std::make_unique<SdlAudioOutput>();
}

SdlBackend::~SdlBackend() {
  audio_.reset();
  if (texture_) SDL_DestroyTexture(texture_);
  if (renderer_) SDL_DestroyRenderer(renderer_);
  if (window_) SDL_DestroyWindow(window_);
  SDL_Quit();
}

bool SdlBackend::displaySize(int* width, int* height) {
  SDL_DisplayMode mode;
  if (!videoReady_ || SDL_GetDesktopDisplayMode(0, &mode) != 0 || mode.w <= 0 || mode.h <= 0)
    return false;
  *width = mode.w;
  *height = mode.h;
  return true;
}

void SdlBackend::attach(Application& app) {
  app_ = &app;
  if (!audio_) audio_ = std::make_unique<SdlAudioOutput>();
  const Settings& s = app.settings();
  // Full screen: the window is the display, one window pixel a device pixel.
  scale_ = s.fullscreen ? 1.0 : s.windowScale;
  int w = static_cast<int>(std::lround(s.screenWidth * scale_));
  int h = static_cast<int>(std::lround(s.screenHeight * scale_));
  window_ = SDL_CreateWindow("岚栖语坊", SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED, w, h,
                             SDL_WINDOW_SHOWN | (s.fullscreen ? SDL_WINDOW_FULLSCREEN_DESKTOP : 0));
  if (!window_) {
    trace(std::string("cannot open a window: ") + SDL_GetError());
    return;
  }
  renderer_ = SDL_CreateRenderer(window_, -1, SDL_RENDERER_PRESENTVSYNC);
  if (!renderer_) renderer_ = SDL_CreateRenderer(window_, -1, SDL_RENDERER_SOFTWARE);
  texture_ = SDL_CreateTexture(renderer_, SDL_PIXELFORMAT_ARGB8888, SDL_TEXTUREACCESS_STREAMING,
                               s.screenWidth, s.screenHeight);
  SDL_StopTextInput();
}

bool SdlBackend::pumpInput() {
  Stage& stage = app_->stage();
  SDL_Event e;
  // Window pixels to layout units: the window scale, then the density.
  const double toStage = 1 / (scale_ * app_->density());
  auto sx = [toStage](int v) { return v * toStage; };
  // Finger positions come as fractions of the window.
  auto fx = [&stage](float v) { return v * stage.stageWidth(); };
  auto fy = [&stage](float v) { return v * stage.stageHeight(); };
  while (SDL_PollEvent(&e)) {
    switch (e.type) {
      case SDL_QUIT:
        return false;
      case SDL_MOUSEBUTTONDOWN:
        if (e.button.button == SDL_BUTTON_LEFT && e.button.which != SDL_TOUCH_MOUSEID) {
          mouseDown_ = true;
          stage.pointerPress(sx(e.button.x), sx(e.button.y));
        }
        break;
      case SDL_MOUSEBUTTONUP:
        if (e.button.button == SDL_BUTTON_LEFT && mouseDown_ &&
            e.button.which != SDL_TOUCH_MOUSEID) {
          mouseDown_ = false;
          stage.pointerRelease(sx(e.button.x), sx(e.button.y));
        }
        break;
      case SDL_MOUSEMOTION:
        if (e.motion.which != SDL_TOUCH_MOUSEID) stage.pointerMove(sx(e.motion.x), sx(e.motion.y));
        break;
      case SDL_MOUSEWHEEL: {
        // The wheel scrolls what is under the pointer; with Ctrl held it
        // zooms, as a pinch does.
        const int flip = e.wheel.direction == SDL_MOUSEWHEEL_FLIPPED ? -1 : 1;
        if (SDL_GetModState() & KMOD_CTRL) {
          double f = e.wheel.y * flip > 0 ? 1.1 : 1 / 1.1;
          if (e.wheel.y != 0) stage.zoom(f, f, stage.pointerX(), stage.pointerY());
        } else {
          stage.wheel(-e.wheel.x * flip * kWheelStep, e.wheel.y * flip * kWheelStep,
                      stage.pointerX(), stage.pointerY());
        }
        break;
      }
      case SDL_FINGERDOWN:
        onFingerDown(e.tfinger.fingerId, fx(e.tfinger.x), fy(e.tfinger.y));
        break;
      case SDL_FINGERMOTION:
        onFingerMove(e.tfinger.fingerId, fx(e.tfinger.x), fy(e.tfinger.y));
        break;
      case SDL_FINGERUP:
        onFingerUp(e.tfinger.fingerId, fx(e.tfinger.x), fy(e.tfinger.y));
        break;
      case SDL_KEYDOWN:
        if (e.key.keysym.sym == SDLK_ESCAPE || e.key.keysym.sym == SDLK_AC_BACK) {
          if (stage.backKey()) return false;
        } else if (e.key.keysym.sym == SDLK_BACKSPACE) {
          stage.backspace();
        }
        break;
      case SDL_TEXTINPUT:
        stage.textInput(e.text.text);
        break;
      case SDL_WINDOWEVENT:
        if (e.window.event == SDL_WINDOWEVENT_FOCUS_LOST) app_->sendDeactivate();
        // Frames are presented only when they change: a window shown again
        // gets the last one.
        if (e.window.event == SDL_WINDOWEVENT_EXPOSED) present(app_->frame());
        break;
      case SDL_APP_WILLENTERBACKGROUND:
        app_->sendDeactivate();
        break;
      default:
        break;
    }
  }
  return true;
}

// One finger is the pointer: press, move, release. A second finger turns the
// touch into a zoom about the two fingers' centre, by the change of their
// distance: the press is let go away from every control (so it ends as no
// tap), and nothing more follows from that touch until all fingers lift.
void SdlBackend::onFingerDown(int64_t id, double x, double y) {
  Stage& stage = app_->stage();
  if (fingers_.size() >= 2) return;
  fingers_.push_back({id, x, y});
  if (fingers_.size() == 1) {
    stage.pointerPress(x, y);
    pointerHeld_ = true;
    return;
  }
  if (pointerHeld_) {
    stage.pointerRelease(-1e6, -1e6);
    pointerHeld_ = false;
  }
  pinching_ = true;
  pinchDistance_ = fingerDistance();
}

void SdlBackend::onFingerMove(int64_t id, double x, double y) {
  Stage& stage = app_->stage();
  Finger* f = finger(id);
  if (!f) return;
  f->x = x;
  f->y = y;
  if (pointerHeld_) {
    stage.pointerMove(x, y);
    return;
  }
  if (!pinching_ || fingers_.size() < 2) return;
  const double distance = fingerDistance();
  if (pinchDistance_ > 1 && distance > 1 && std::abs(distance - pinchDistance_) > 0.5) {
    const double factor = distance / pinchDistance_;
    stage.zoom(factor, factor, (fingers_[0].x + fingers_[1].x) / 2,
               (fingers_[0].y + fingers_[1].y) / 2);
    pinchDistance_ = distance;
  }
}

void SdlBackend::onFingerUp(int64_t id, double x, double y) {
  Finger* f = finger(id);
  if (!f) return;
  if (pointerHeld_) {
    app_->stage().pointerRelease(x, y);
    pointerHeld_ = false;
  }
  fingers_.erase(fingers_.begin() + (f - fingers_.data()));
  if (fingers_.size() < 2) pinching_ = false;
}

SdlBackend::Finger* SdlBackend::finger(int64_t id) {
  for (auto& f : fingers_) {
    if (f.id == id) return &f;
  }
  return nullptr;
}

double SdlBackend::fingerDistance() const {
  if (fingers_.size() < 2) return 0;
  return std::hypot(fingers_[0].x - fingers_[1].x, fingers_[0].y - fingers_[1].y);
}

void SdlBackend::present(const BitmapData& frame) {
  if (!renderer_ || !texture_) return;
  SDL_UpdateTexture(texture_, nullptr, frame.pixels(), frame.stride());
  SDL_RenderClear(renderer_);
  SDL_RenderCopy(renderer_, texture_, nullptr, nullptr);
  SDL_RenderPresent(renderer_);
}

void SdlBackend::setTextInput(bool on) {
  if (on)
    SDL_StartTextInput();
  else
    SDL_StopTextInput();
}

void SdlBackend::waitUntil(int64_t clockMs) {
  int64_t now = app_->clock().nowMs();
  if (clockMs > now) SDL_Delay(static_cast<Uint32>(clockMs - now));
}

}  // namespace rt
