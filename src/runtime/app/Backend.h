#pragma once

#include <cstdint>

namespace rt {

class Application;
class AudioOutput;
class BitmapData;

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
  virtual void setTextInput(bool /*on*/) {}
  // Waits until the clock reaches `clockMs` (the headless backend advances its clock).
  virtual void waitUntil(int64_t clockMs) = 0;
  virtual bool headless() const = 0;
  // The size of the whole display in device pixels, for a full-screen app;
  // false when there is no display to fill (the headless runner).
  virtual bool displaySize(int* /*width*/, int* /*height*/) { return false; }
};

}  // namespace rt
