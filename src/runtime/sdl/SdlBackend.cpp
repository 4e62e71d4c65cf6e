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
  audio_ = std::make_unique<SdlAudioOutput>();
}

SdlBackend::~SdlBackend() {
  audio_.reset();
  if (texture_) SDL_DestroyTexture(texture_);
  if (renderer_) SDL_DestroyRenderer(renderer_);
  if (window_) SDL_DestroyWindow(window_);
  SDL_Quit();
}

void SdlBackend::attach(Application& app) {
  app_ = &app;
  if (!audio_) audio_ = std::make_unique<SdlAudioOutput>();
  const Settings& s = app.settings();
  scale_ = s.windowScale;
  int w = static_cast<int>(std::lround(s.screenWidth * scale_));
  int h = static_cast<int>(std::lround(s.screenHeight * scale_));
  window_ = SDL_CreateWindow("岚栖语坊", SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED, w, h,
                             SDL_WINDOW_SHOWN);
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
  auto sx = [this](int v) { return v / scale_; };
  while (SDL_PollEvent(&e)) {
    switch (e.type) {
      case SDL_QUIT:
        return false;
      case SDL_MOUSEBUTTONDOWN:
        if (e.button.button == SDL_BUTTON_LEFT) {
          mouseDown_ = true;
          stage.pointerPress(sx(e.button.x), sx(e.button.y));
        }
        break;
      case SDL_MOUSEBUTTONUP:
        if (e.button.button == SDL_BUTTON_LEFT && mouseDown_) {
          mouseDown_ = false;
          stage.pointerRelease(sx(e.button.x), sx(e.button.y));
        }
        break;
      case SDL_MOUSEMOTION:
        stage.pointerMove(sx(e.motion.x), sx(e.motion.y));
        break;
      case SDL_MOUSEWHEEL: {
        // The wheel stands in for the pinch on the desktop.
        double f = e.wheel.y > 0 ? 1.1 : 1 / 1.1;
        stage.zoom(f, f, stage.pointerX(), stage.pointerY());
        break;
      }
      case SDL_MULTIGESTURE:
        if (std::abs(e.mgesture.dDist) > 0.002) {
          double f = 1 + e.mgesture.dDist * 4;
          stage.zoom(f, f, e.mgesture.x * stage.stageWidth(), e.mgesture.y * stage.stageHeight());
        }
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
