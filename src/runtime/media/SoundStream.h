#pragma once

#include <cstdint>
#include <memory>
#include <string>

namespace rt {

// A long recording played from its file rather than from memory: opening
// only walks the MP3 frame headers (for the exact length and a seek index);
// playback decodes a few seconds ahead on a worker thread of its own, so a
// recording of any length holds a few megabytes at most.
class SoundStream {
 public:
  // Null with `error` set when the file is missing or holds no MP3 audio.
  static std::shared_ptr<SoundStream> open(const std::string& path, std::string* error = nullptr);

  const std::string& path() const { return path_; }
  double lengthMs() const;
  int sourceRate() const { return rate_; }
  int64_t sourceFrames() const { return frames_; }

  // Seconds decoded ahead of what the audio device has taken.
  static constexpr double AheadSeconds = 3.0;

  // Decoded stereo float at the mixer's rate from a start position, filled by
  // a worker thread; dropping the reader stops and joins it.
  class Reader {
   public:
    Reader(const SoundStream& stream, double startMs, int targetRate);
    ~Reader();
    Reader(const Reader&) = delete;
    Reader& operator=(const Reader&) = delete;
    // Takes up to `frames` interleaved stereo frames into `out`. With `wait`,
    // blocks (bounded) until the decoder has them or the stream has ended;
    // without, takes what is there. Returns the frames taken.
    size_t take(float* out, size_t frames, bool wait);
    // True once every decoded frame has been taken and the file has ended.
    bool finished() const;
    // Frames decoded and not yet taken.
    size_t buffered() const;

    struct Impl;

   private:
    std::unique_ptr<Impl> impl_;
  };

 private:
  std::string path_;
  int rate_ = 0;
  int64_t frames_ = 0;
};

}  // namespace rt
