#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "runtime/event/EventDispatcher.h"

namespace rt {

class SoundMixer;

// Decoded PCM of one sound (MP3 through libmpg123), stereo float at the mixer's rate.
class Sound {
 public:
  // Decodes MP3 bytes; null with `error` set when they are not a sound.
  static std::shared_ptr<Sound> fromMp3(const uint8_t* data, size_t size, int targetRate,
                                        std::string* error = nullptr);
  double lengthMs() const;
  int sampleRate() const { return rate_; }
  size_t frames() const { return samples_.size() / 2; }
  const std::vector<float>& samples() const { return samples_; }

  std::vector<float> samples_;  // interleaved L R
  int rate_ = 44100;
};

// One playback of a sound. Sends "soundComplete" when it has played to its end.
class SoundChannel : public EventDispatcher {
 public:
  static constexpr const char* SoundComplete = "soundComplete";
  double position() const;  // ms
  void stop();
  bool playing() const;

  struct State;
  std::shared_ptr<State> state;
  SoundMixer* mixer = nullptr;
};

// Mixes the channels that play onto the audio output and reports their ends
// on the user-interface thread.
class SoundMixer {
 public:
  explicit SoundMixer(class AudioOutput& output);
  ~SoundMixer();
  SoundMixer(const SoundMixer&) = delete;
  SoundMixer& operator=(const SoundMixer&) = delete;

  int sampleRate() const;
  // Starts playback at a position in milliseconds.
  std::shared_ptr<SoundChannel> play(std::shared_ptr<Sound> sound, double startMs = 0);
  void stopAll();
  // 256 magnitudes for the left channel followed by 256 for the right, of what
  // is playing now (zeros when nothing plays).
  std::array<float, 512> computeSpectrum() const;
  // Delivers end notices; called once per frame.
  void poll();

  struct Impl;

 private:
  std::unique_ptr<Impl> impl_;
};

}  // namespace rt
