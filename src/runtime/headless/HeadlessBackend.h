#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "runtime/app/Backend.h"
#include "runtime/app/Clock.h"
#include "runtime/media/AudioOutput.h"
#include "runtime/media/SilentPump.h"

namespace rt {

// Plays nothing, but consumes samples as the test clock advances, so that
// playback positions and end notices follow the clock: each pump() pulls the
// frames due since the device opened, (elapsed ms * rate / 1000), in slices.
class SilentAudioOutput : public AudioOutput {
 public:
  SilentAudioOutput(const Clock& clock, int rate = 44100)
      : clock_(clock), rate_(rate), pump_(rate, clock.nowMs()) {}
  int sampleRate() const override { return rate_; }
  void setSource(Source source) override { source_ = std::move(source); }
  void pump() override { pump_.pull(clock_.nowMs(), source_); }
  bool waitsForStreams() const override { return true; }

 private:
  const Clock& clock_;
  int rate_;
  Source source_;
  SilentPump pump_;
};

// Offscreen frames, scripted input, and a clock that tests set and advance.
class HeadlessBackend : public Backend {
 public:
  explicit HeadlessBackend(TestClock& clock) : clock_(clock), audio_(clock) {}
  void attach(Application& app) override { app_ = &app; }
  bool pumpInput() override { return true; }
  void present(const BitmapData&) override {}
  AudioOutput& audioOutput() override { return audio_; }
  void waitUntil(int64_t clockMs) override {
    if (clockMs > clock_.nowMs()) clock_.advance(clockMs - clock_.nowMs());
  }
  bool headless() const override { return true; }
  bool textInputOn = false;
  void setTextInput(bool on) override { textInputOn = on; }

 private:
  TestClock& clock_;
  SilentAudioOutput audio_;
  Application* app_ = nullptr;
};

}  // namespace rt
