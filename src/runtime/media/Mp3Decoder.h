#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace rt {

// The one MP3 decode path of the runtime: libmpg123 (gapless, float output
// at the stream's own rate, mono or stereo) and SDL's audio stream, which
// turns what it decodes into interleaved stereo float at the wanted rate.
// Used whole for short sounds (bytes fed in) and piece by piece for long
// recordings (read from their file, from any position).
class Mp3Decoder {
 public:
  explicit Mp3Decoder(int targetRate);
  ~Mp3Decoder();
  Mp3Decoder(const Mp3Decoder&) = delete;
  Mp3Decoder& operator=(const Mp3Decoder&) = delete;

  // Decodes from a file, or from bytes handed to feed(). False with `error`.
  bool openFile(const std::string& path, std::string* error = nullptr);
  bool openFeed(std::string* error = nullptr);
  bool feed(const uint8_t* data, size_t size);
  // Moves to a frame of the source (at its own rate). False when it cannot.
  bool seek(int64_t sourceFrame);

  enum class Status { More, NeedMore, Done, Error };
  // Decodes the next piece and appends it to `out` (interleaved stereo at the
  // target rate); at Done what the rate conversion still held is appended.
  Status read(std::vector<float>& out);
  // The source's rate, once known (after open for a file, after the first
  // read for fed bytes); 0 before.
  int sourceRate() const { return sourceRate_; }
  int targetRate() const { return targetRate_; }
  std::string lastError() const;

  // Interleaved stereo float `in` at `fromRate` to `toRate`, through the
  // same conversion.
  static std::vector<float> convert(const std::vector<float>& in, int fromRate, int toRate);

  struct Impl;

 private:
  std::unique_ptr<Impl> impl_;
  int targetRate_;
  int sourceRate_ = 0;
};

}  // namespace rt
