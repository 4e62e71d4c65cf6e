#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "runtime/event/EventDispatcher.h"

namespace rt {

class AudioOutput;
class SoundMixer;
class SoundStream;

// Decoded PCM of one sound (MP3 through libmpg123), stereo float at the mixer's rate.
// A sound never changes once decoded, so any number of channels may play it at once.
class Sound {
 public:
  // Decodes MP3 bytes to interleaved stereo float at `targetRate` through the
  // runtime's one MP3 path (Mp3Decoder: libmpg123, then SDL's audio stream for
  // the channels and the rate). Null with `error` set when the bytes hold no
  // MP3 audio.
  static std::shared_ptr<Sound> fromMp3(const uint8_t* data, size_t size, int targetRate,
                                        std::string* error = nullptr);
  static std::shared_ptr<Sound> fromMp3(const std::vector<uint8_t>& bytes, int targetRate,
                                        std::string* error = nullptr) {
    return fromMp3(bytes.data(), bytes.size(), targetRate, error);
  }
  // The same sound at another rate (SDL's audio stream).
  std::shared_ptr<Sound> resampled(int targetRate) const;

  double lengthMs() const;
  int sampleRate() const { return rate_; }
  size_t frames() const { return samples_.size() / 2; }
  const std::vector<float>& samples() const { return samples_; }

  std::vector<float> samples_;  // interleaved L R
  int rate_ = 44100;
};

// One playback of a sound, started by SoundMixer::play. Sends "soundComplete"
// once, from SoundMixer::poll() on the user-interface thread, after it has
// played its last sample. stop() ends it without that notice. The channel may
// outlive the mixer; it then reports itself stopped.
class SoundChannel : public EventDispatcher {
 public:
  static constexpr const char* SoundComplete = "soundComplete";
  // Milliseconds into the sound of the last sample handed to the audio device;
  // stays where it was after stop() or the end.
  double position() const;
  void stop();
  // True from play() until stop() or the last sample was played.
  bool playing() const;

  struct State;
  std::shared_ptr<State> state;
};

// Mixes the channels that play onto the audio output (SDL_MixAudioFormat,
// which clips to [-1, 1]) and reports their ends
// on the user-interface thread. The output may pull samples on its own thread
// (SDL's audio callback); the shared state is guarded inside.
class SoundMixer {
 public:
  explicit SoundMixer(AudioOutput& output);
  ~SoundMixer();
  SoundMixer(const SoundMixer&) = delete;
  SoundMixer& operator=(const SoundMixer&) = delete;

  int sampleRate() const;
  // Starts playback at a position in milliseconds (clamped to the sound). A
  // start at or past the end completes at the next poll(). Null for a null sound.
  std::shared_ptr<SoundChannel> play(std::shared_ptr<Sound> sound, double startMs = 0);
  // Plays a recording from its file, decoded a few seconds ahead off this
  // thread. The channel behaves as one of a decoded sound. Null for a null stream.
  std::shared_ptr<SoundChannel> playStream(std::shared_ptr<SoundStream> stream, double startMs = 0);
  // Stops every channel, without end notices.
  void stopAll();
  // Number of channels playing now.
  size_t playingCount() const;

  // Frequency spectrum of the last 512 frames handed to the audio device: 256
  // magnitudes for the left channel followed by 256 for the right. Bin k covers
  // k * sampleRate() / 512 Hz. A Hann window is applied and the magnitudes are
  // scaled so that a full-scale sine centred on a bin gives 1.0 there; values
  // are clamped to [0, 1]. All zeros while no channel plays.
  static constexpr int SpectrumPoints = 512;
  std::array<float, 512> computeSpectrum() const;
  // Delivers end notices; called once per frame on the user-interface thread.
  void poll();

  struct Impl;

 private:
  std::unique_ptr<Impl> impl_;
};

}  // namespace rt
