#include "runtime/sdl/SdlBackend.h"

#include <SDL.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdlib>

#include "runtime/app/Application.h"
#include "runtime/display/BitmapData.h"
#include "runtime/display/Stage.h"
#include "runtime/display/TextField.h"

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
  // The window class (X11) and app id (Wayland) name the desktop entry, so
  // that docks and phone shells show its icon and name; a class given in
  // the environment wins.
  setenv("SDL_VIDEO_X11_WMCLASS", "quorvia", 0);
  setenv("SDL_VIDEO_WAYLAND_WMCLASS", "quorvia", 0);
  SDL_SetHint(SDL_HINT_APP_NAME, "岚栖语坊");
  // Input methods send their whole composition in one event, not cut into
  // pieces of 32 bytes (about ten Chinese characters).
  SDL_SetHint(SDL_HINT_IME_SUPPORT_EXTENDED_TEXT, "1");
  // The app shows the composition in the field itself.
  SDL_SetHint(SDL_HINT_IME_INTERNAL_EDITING, "0");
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

bool SdlBackend::openWindow(const Settings& s, int* givenW, int* givenH) {
  if (window_ || !videoReady_) return false;
  // Full screen: the window is the display, one window pixel a device pixel.
  const double scale = s.fullscreen ? 1.0 : s.windowScale;
  const int w = static_cast<int>(std::lround(s.screenWidth * scale));
  const int h = static_cast<int>(std::lround(s.screenHeight * scale));
  window_ = SDL_CreateWindow(
      "岚栖语坊", SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED, w, h,
      SDL_WINDOW_SHOWN | SDL_WINDOW_RESIZABLE | (s.fullscreen ? SDL_WINDOW_FULLSCREEN_DESKTOP : 0));
  if (!window_) {
    trace(std::string("cannot open a window: ") + SDL_GetError());
    return false;
  }
  // A phone shell (or a tiling window manager) sizes the window itself as
  // it maps it: give it a moment, then take the size it gave.
  int gotW = w, gotH = h;
  for (int i = 0; i < 10; ++i) {
    SDL_PumpEvents();
    SDL_GetWindowSize(window_, &gotW, &gotH);
    if (gotW != w || gotH != h) break;
    SDL_Delay(15);
  }
  const bool sized =
      gotW != w || gotH != h ||
      (SDL_GetWindowFlags(window_) &
       (SDL_WINDOW_FULLSCREEN | SDL_WINDOW_FULLSCREEN_DESKTOP | SDL_WINDOW_MAXIMIZED)) != 0;
  if (!sized || gotW <= 0 || gotH <= 0) return false;
  *givenW = gotW;
  *givenH = gotH;
  return true;
}

void SdlBackend::attach(Application& app) {
  app_ = &app;
  if (!audio_) audio_ = std::make_unique<SdlAudioOutput>();
  const Settings& s = app.settings();
  if (!window_) {
    int w = 0, h = 0;
    openWindow(s, &w, &h);
  }
  if (!window_) return;
  SDL_SetWindowMinimumSize(window_, 160, 160);
  if (!icon_.empty()) setIcon(icon_, iconW_, iconH_);
  renderer_ = SDL_CreateRenderer(window_, -1, SDL_RENDERER_PRESENTVSYNC);
  if (!renderer_) renderer_ = SDL_CreateRenderer(window_, -1, SDL_RENDERER_SOFTWARE);
  texture_ = SDL_CreateTexture(renderer_, SDL_PIXELFORMAT_ARGB8888, SDL_TEXTUREACCESS_STREAMING,
                               s.screenWidth, s.screenHeight);
  frameW_ = s.screenWidth;
  frameH_ = s.screenHeight;
  SDL_StopTextInput();
  place();
}

void SdlBackend::setIcon(const std::vector<uint32_t>& argb, int width, int height) {
  icon_ = argb;
  iconW_ = width;
  iconH_ = height;
  if (!window_ || icon_.empty()) return;
  SDL_Surface* surface = SDL_CreateRGBSurfaceWithFormatFrom(icon_.data(), width, height, 32,
                                                            width * 4, SDL_PIXELFORMAT_ARGB8888);
  if (!surface) return;
  SDL_SetWindowIcon(window_, surface);
  SDL_FreeSurface(surface);
}

void SdlBackend::place() {
  if (!window_ || frameW_ <= 0 || frameH_ <= 0) return;
  SDL_GetWindowSize(window_, &windowW_, &windowH_);
  if (windowW_ <= 0 || windowH_ <= 0) return;
  // The frame fills the window's width, as a phone app fills the screen's.
  double s = windowW_ / double(frameW_);
  offsetX_ = 0;
  offsetY_ = 0;
  const double shownH = windowH_ / s;
  TextField* field = app_ ? app_->stage().focus() : nullptr;
  if (shownH < frameH_ && field) {
    // Less height than the frame while a field is edited: an on-screen
    // keyboard covers the rest. Show the band that holds the field, with a
    // little room below it.
    Rect r = field->contentToGlobal().apply(field->contentBounds());
    const double stageToFrame = frameW_ / double(app_->stage().stageWidth());
    const double bottom = (r.bottom() + 24) * stageToFrame;
    offsetY_ = std::clamp(bottom - shownH, 0.0, frameH_ - shownH);
  } else if (shownH < frameH_) {
    // A short window on the desktop: all of the frame, narrower.
    s = windowH_ / double(frameH_);
    offsetX_ = (windowW_ / s - frameW_) / 2;
  }
  scale_ = s;
}
bool SdlBackend::pumpInput() {
  Stage& stage = app_->stage();
  SDL_Event e;
  const double toStage = app_->stage().stageWidth() / double(std::max(1, frameW_));
  auto sx = [this, toStage](int v) { return (v / scale_ - offsetX_) * toStage; };
  auto sy = [this, toStage](int v) { return (v / scale_ + offsetY_) * toStage; };
  auto composing = [&stage] { return stage.focus() && !stage.focus()->composition.empty(); };
  // Finger positions come as fractions of the window.
  auto fx = [&](float v) { return sx(static_cast<int>(std::lround(v * windowW_))); };
  auto fy = [&](float v) { return sy(static_cast<int>(std::lround(v * windowH_))); };
  while (SDL_PollEvent(&e)) {
    switch (e.type) {
      case SDL_QUIT:
        return false;
      case SDL_MOUSEBUTTONDOWN:
        if (e.button.button == SDL_BUTTON_LEFT && e.button.which != SDL_TOUCH_MOUSEID) {
          mouseDown_ = true;
          stage.pointerPress(sx(e.button.x), sy(e.button.y));
        }
        break;
      case SDL_MOUSEBUTTONUP:
        if (e.button.button == SDL_BUTTON_LEFT && mouseDown_ &&
            e.button.which != SDL_TOUCH_MOUSEID) {
          mouseDown_ = false;
          stage.pointerRelease(sx(e.button.x), sy(e.button.y));
        }
        break;
      case SDL_MOUSEMOTION:
        if (e.motion.which != SDL_TOUCH_MOUSEID) stage.pointerMove(sx(e.motion.x), sy(e.motion.y));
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
      case SDL_KEYDOWN: {
        const SDL_Keycode key = e.key.keysym.sym;
        const bool ctrl = (e.key.keysym.mod & KMOD_CTRL) != 0;
        // Keys an input method is using for its composition are its own.
        if (composing() && key != SDLK_ESCAPE && key != SDLK_AC_BACK) break;
        if (key == SDLK_BACKSPACE) {
          // Held, it goes on deleting, as everywhere.
          stage.backspace();
          break;
        }
        // A held key repeats; only the first press counts.
        if (e.key.repeat) break;
        if (key == SDLK_ESCAPE || key == SDLK_AC_BACK) {
          if (stage.backKey()) return false;
        } else if (key == SDLK_RETURN || key == SDLK_KP_ENTER || key == SDLK_RETURN2) {
          stage.keyReturn();
        } else if (key == SDLK_TAB) {
          stage.keyTab((e.key.keysym.mod & KMOD_SHIFT) != 0);
        } else if ((ctrl && key == SDLK_v) || key == SDLK_PASTE) {
          stage.paste();
        }
        break;
      }
      case SDL_TEXTINPUT:
        stage.textInput(e.text.text);
        break;
      case SDL_TEXTEDITING:
        stage.compose(e.edit.text);
        break;
      case SDL_TEXTEDITING_EXT:
        stage.compose(e.editExt.text ? e.editExt.text : "");
        SDL_free(e.editExt.text);
        break;
      case SDL_WINDOWEVENT:
        if (e.window.event == SDL_WINDOWEVENT_FOCUS_LOST) app_->sendDeactivate();
        // A new window size (an on-screen keyboard, the user) rebuilds
        // nothing: the same frame is placed anew.
        if (e.window.event == SDL_WINDOWEVENT_SIZE_CHANGED) {
          place();
          present(app_->frame());
        }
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
  // The edited field may have moved (focus to the next field).
  place();
  SDL_UpdateTexture(texture_, nullptr, frame.pixels(), frame.stride());
  SDL_SetRenderDrawColor(renderer_, 0, 0, 0, 255);
  SDL_RenderClear(renderer_);
  SDL_Rect dst{static_cast<int>(std::lround(offsetX_ * scale_)),
               static_cast<int>(std::lround(-offsetY_ * scale_)),
               static_cast<int>(std::lround(frameW_ * scale_)),
               static_cast<int>(std::lround(frameH_ * scale_))};
  SDL_RenderCopy(renderer_, texture_, nullptr, &dst);
  SDL_RenderPresent(renderer_);
}

void SdlBackend::setTextInput(bool on) {
  if (on)
    SDL_StartTextInput();
  else
    SDL_StopTextInput();
  place();
}

void SdlBackend::setTextInputRect(const Rect& field) {
  if (!app_) return;
  const double toFrame = frameW_ / double(std::max(1, app_->stage().stageWidth()));
  SDL_Rect r{static_cast<int>(std::lround((field.x * toFrame + offsetX_) * scale_)),
             static_cast<int>(std::lround((field.y * toFrame - offsetY_) * scale_)),
             std::max(1, static_cast<int>(std::lround(field.width * toFrame * scale_))),
             std::max(1, static_cast<int>(std::lround(field.height * toFrame * scale_)))};
  SDL_SetTextInputRect(&r);
}

std::string SdlBackend::clipboardText() {
  if (!videoReady_ || !SDL_HasClipboardText()) return {};
  char* text = SDL_GetClipboardText();
  std::string out = text ? text : "";
  SDL_free(text);
  return out;
}

void SdlBackend::setClipboardText(const std::string& text) {
  if (videoReady_) SDL_SetClipboardText(text.c_str());
}

void SdlBackend::openUrl(const std::string& url) {
  // The system's handler for the address (xdg-open on Linux, an intent on
  // Android); SDL starts it without a shell.
  if (SDL_OpenURL(url.c_str()) != 0)
    trace(std::string("cannot open the address: ") + SDL_GetError());
}

void SdlBackend::waitUntil(int64_t clockMs) {
  int64_t now = app_->clock().nowMs();
  if (clockMs > now) SDL_Delay(static_cast<Uint32>(clockMs - now));
}

}  // namespace rt
