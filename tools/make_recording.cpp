// Writes a long speech-like recording as MP3, encoded in slices so that any
// length needs little memory: quorvia-make-recording OUT SECONDS
#include <lame/lame.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <vector>

// Synthesises mono 16-bit sound one second at a time and appends the bytes LAME returns for each
// slice. The phase, the noise seed and the encoder state carry over between slices, so the joins
// are seamless. The flush must follow the last slice, and the tag must be written before the file
// and encoder are closed.
int main(int argc, char** argv) {
  if (argc != 3) {
    std::fprintf(stderr, "usage: %s OUT SECONDS\n", argv[0]);
    return 2;
  }
  const char* out = argv[1];
  const long seconds = std::atol(argv[2]);
  const int rate = 44100;
  lame_t lame = lame_init();
  lame_set_in_samplerate(lame, rate);
  lame_set_out_samplerate(lame, rate);
  lame_set_num_channels(lame, 1);
  lame_set_mode(lame, MONO);
  lame_set_brate(lame, 64);
  lame_set_quality(lame, 9);
  if (lame_init_params(lame) < 0) return 1;
  FILE* f = std::fopen(out, "w+b");
  if (!f) return 1;

  // Syllables: a voiced tone whose pitch and loudness drift, with pauses.
  const int slice = rate;  // one second at a time
  std::vector<short> pcm(slice);
  // LAME's worst-case bound, here 62325 bytes; it also covers the final flush.
  std::vector<unsigned char> mp3(static_cast<size_t>(1.25 * slice + 7200));
  double phase = 0;
  unsigned seed = 12345;
  for (long s = 0; s < seconds; ++s) {
    for (int i = 0; i < slice; ++i) {
      long n = s * slice + i;
      double t = static_cast<double>(n) / rate;
      double pitch = 140 + 40 * std::sin(t * 1.3) + 25 * std::sin(t * 4.1);
      // Summing phase steps keeps the wave continuous while pitch moves between 75 and 205 Hz.
      phase += 2 * M_PI * pitch / rate;
      // Clamping the negative half leaves bursts of about 0.16 s with equal gaps.
      double syllable = std::max(0.0, std::sin(t * 2 * M_PI * 3.2));
      double pause = std::sin(t * 0.4) > -0.6 ? 1.0 : 0.0;
      seed = seed * 1103515245u + 12345u;
      // Maps 15 bits to roughly -0.02..0.02; this noise continues through pauses.
      double noise = (static_cast<double>((seed >> 16) & 0x7fff) / 16384.0 - 1.0) * 0.02;
      double v =
          syllable * pause *
              (0.35 * std::sin(phase) + 0.15 * std::sin(2 * phase) + 0.08 * std::sin(3 * phase)) +
          noise;
      pcm[static_cast<size_t>(i)] = static_cast<short>(std::fmax(-1.0, std::fmin(1.0, v)) * 32767);
    }
    // A result of 0 is normal, since the encoder buffers samples.
    int k = lame_encode_buffer(lame, pcm.data(), pcm.data(), slice, mp3.data(),
                               static_cast<int>(mp3.size()));
    if (k < 0) return 1;
    std::fwrite(mp3.data(), 1, static_cast<size_t>(k), f);
  }
  int m = lame_encode_flush(lame, mp3.data(), static_cast<int>(mp3.size()));
  if (m < 0) return 1;
  std::fwrite(mp3.data(), 1, static_cast<size_t>(m), f);
  lame_mp3_tags_fid(lame, f);
  std::fclose(f);
  lame_close(lame);
  return 0;
}
