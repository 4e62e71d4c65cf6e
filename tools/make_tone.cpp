// Writes a sine tone as MP3: quorvia-make-tone OUT FREQ_HZ DURATION_MS CHANNELS [untagged]
// (untagged: without the Xing/LAME frame that tells players the exact length)
#include <lame/lame.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

// Builds the whole tone in memory, encodes it in one call and appends the flushed tail. The output
// file is opened only after encoding has succeeded, so an encoder error leaves an existing file
// untouched.
int main(int argc, char** argv) {
  const bool untagged = argc == 6 && std::string(argv[5]) == "untagged";
  if (argc != 5 && !untagged) {
    std::fprintf(stderr, "usage: %s OUT FREQ_HZ DURATION_MS CHANNELS [untagged]\n", argv[0]);
    return 2;
  }
  const char* out = argv[1];
  double freq = std::atof(argv[2]);
  int ms = std::atoi(argv[3]);
  // Anything but 1, including 0 or text, means stereo.
  int channels = std::atoi(argv[4]) == 1 ? 1 : 2;
  const int rate = 44100;
  // Multiplies before dividing to keep precision: 250 ms gives 11025 frames.
  int frames = static_cast<int>(static_cast<long>(rate) * ms / 1000);

  lame_t lame = lame_init();
  lame_set_in_samplerate(lame, rate);
  lame_set_out_samplerate(lame, rate);
  lame_set_num_channels(lame, channels);
  lame_set_mode(lame, channels == 1 ? MONO : JOINT_STEREO);
  lame_set_brate(lame, 128);
  lame_set_quality(lame, 5);
  // Has to precede lame_init_params, which fixes the settings.
  if (untagged) lame_set_bWriteVbrTag(lame, 0);
  if (lame_init_params(lame) < 0) return 1;

  std::vector<short> left(frames), right(frames);
  for (int i = 0; i < frames; ++i) {
    double v = 0.5 * std::sin(2 * M_PI * freq * i / rate);
    left[i] = static_cast<short>(v * 32767);
    right[i] = static_cast<short>(v * 32767);
  }
  std::vector<unsigned char> mp3(static_cast<size_t>(1.25 * frames + 7200));
  int n = lame_encode_buffer(lame, left.data(), channels == 2 ? right.data() : left.data(), frames,
                             mp3.data(), static_cast<int>(mp3.size()));
  if (n < 0) return 1;
  // The flush writes behind the first n bytes, so it gets only the remaining space.
  int m = lame_encode_flush(lame, mp3.data() + n, static_cast<int>(mp3.size()) - n);
  if (m < 0) return 1;
  // Opened for reading too, because lame_mp3_tags_fid seeks back and reads the start of the file
  // before writing the tag.
  FILE* f = std::fopen(out, "w+b");
  if (!f) return 1;
  std::fwrite(mp3.data(), 1, static_cast<size_t>(n + m), f);
  // A Xing/LAME tag frame with the exact length, as players expect.
  if (!untagged) lame_mp3_tags_fid(lame, f);
  std::fclose(f);
  lame_close(lame);
  return 0;
}
