#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "runtime/display/Geometry.h"

namespace rt {

class Application;
class AudioOutput;
class BitmapData;
struct Settings;

// What differs between the desktop window and the headless test runner.
class Backend {
 public:
  virtual ~Backend() = default;
  virtual void attach(Application& app) = 0;
  // Delivers pending input to the stage. False when the user closed the window.
  virtual bool pumpInput() = 0;
  // Shows a finished frame.
  virtual void present(const BitmapData& frame) = 0;
  virtual AudioOutput& audioOutput() = 0;
  // Text input (the on-screen keyboard of a phone) on while a field is edited;
  // `field` is the edited field's caret on the stage, where an input method
  // puts its candidate window.
  virtual void setTextInput(bool /*on*/) {}
  virtual void setTextInputRect(const Rect& /*field*/) {}
  // The system clipboard's text (empty when it holds none).
  virtual std::string clipboardText() { return clipboard_; }
  virtual void setClipboardText(const std::string& text) { clipboard_ = text; }
  // Opens an address in the system's browser or download handler.
  virtual void openUrl(const std::string& /*url*/) {}
  // Opens the window (before the stage is built); true with the window's
  // size in device pixels when the system gave it a size of its own (a phone
  // shell, a full screen), for which the app is then built.
  virtual bool openWindow(const Settings& /*settings*/, int* /*givenW*/, int* /*givenH*/) {
    return false;
  }
  // The app's icon for its window, ARGB pixels.
  virtual void setIcon(const std::vector<uint32_t>& /*argb*/, int /*width*/, int /*height*/) {}
  // Waits until the clock reaches `clockMs` (the headless backend advances its clock).
  virtual void waitUntil(int64_t clockMs) = 0;
  virtual bool headless() const = 0;
  // The size of the whole display in device pixels, for a full-screen app;
  // false when there is no display to fill (the headless runner).
  virtual bool displaySize(int* /*width*/, int* /*height*/) { return false; }

 private:
  std::string clipboard_;  // where there is no system clipboard
};

}  // namespace rt
