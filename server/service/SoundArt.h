// Lesson recordings: a short loop of speech-like babble or a little tune, encoded once as
// MP3 (constant bit rate, no bit reservoir, so its frames stand alone), then repeated to
// make a file of any exact size.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace quorvia::service {

class SoundArt {
 public:
  static constexpr int kSampleRate = 22050;
  static constexpr int kBitRate = 64;  // kbit/s

  // Mono samples of the loop for "speech" or "music"; about 16 s, ending in silence.
  static std::vector<int16_t> synthesize(const std::string& kind);
  // The loop as bare MP3 frames; empty when the encoder fails.
  static std::string encodeLoop(const std::string& kind);
  // Offsets and lengths of the MPEG audio frames at the start of `mp3`, up to the first byte
  // that is not a frame.
  static std::vector<std::pair<size_t, size_t>> frames(const std::string& mp3);
  // A file of exactly `size` bytes: an ID3v2 tag (title, then padding) and the loop's frames
  // repeated. Below the tag's own size, `size` zero bytes.
  static std::string assemble(const std::string& loop, int64_t size, const std::string& title);
};

}  // namespace quorvia::service
