#pragma once

#include <functional>

namespace rt {

// Where mixed sound goes: the SDL audio device, or a silent device that
// consumes samples as the clock advances.
class AudioOutput {
 public:
  // Writes all `frames` interleaved stereo float frames of `out`. May be called
  // on the audio thread; setSource() waits until a call in progress has ended.
  using Source = std::function<void(float* out, int frames)>;
  virtual ~AudioOutput() = default;
  virtual int sampleRate() const = 0;
  virtual void setSource(Source source) = 0;
  // Called once per frame on the user-interface thread (the silent device pulls here).
  virtual void pump() {}
  // Whether the source may wait briefly for a streamed recording's decoder.
  // A device on a test clock waits, so that positions never depend on the
  // machine's speed; a real-time device takes silence instead.
  virtual bool waitsForStreams() const { return false; }
};

}  // namespace rt
