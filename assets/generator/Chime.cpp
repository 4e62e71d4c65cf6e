#include "Chime.h"

#include <lame/lame.h>

#include <algorithm>
#include <cmath>
#include <cstdint>

namespace quorvia::art {

namespace {

constexpr int kRate = 44100;
constexpr int kLengthMs = 2000;

// A bell-like note: a few partials, the higher ones dying faster.
double bell(double f, double t) {
  if (t < 0) return 0;
  const double attack = std::min(1.0, t / 0.004);
  struct Partial {
    double ratio, gain, decay;
  };
  static constexpr Partial partials[] = {
      {1.0, 1.0, 1.1}, {2.0, 0.42, 0.55}, {3.01, 0.16, 0.32}, {4.2, 0.07, 0.18}};
  double v = 0;
  for (const Partial& p : partials)
    v += p.gain * std::exp(-t / p.decay) * std::sin(2 * M_PI * f * p.ratio * t);
  return attack * v;
}

std::vector<short> synthesise() {
  const int frames = kRate * kLengthMs / 1000;
  std::vector<double> mix(frames);
  // C6, E6, G6, 180 ms apart.
  static constexpr double notes[] = {1046.5, 1318.5, 1568.0};
  for (int i = 0; i < frames; ++i) {
    const double t = static_cast<double>(i) / kRate;
    double v = 0;
    for (int n = 0; n < 3; ++n) v += bell(notes[n], t - 0.18 * n) * (n == 2 ? 1.0 : 0.85);
    // Fade to silence well before the end.
    const double tail = std::clamp((1.7 - t) / 0.4, 0.0, 1.0);
    mix[i] = v * tail;
  }
  double peak = 0;
  for (double v : mix) peak = std::max(peak, std::abs(v));
  std::vector<short> pcm(frames);
  for (int i = 0; i < frames; ++i)
    pcm[i] = static_cast<short>(std::lround(mix[i] / peak * 0.6 * 32767));
  return pcm;
}

}  // namespace

int chimeLengthMs() { return kLengthMs; }

std::vector<unsigned char> chimeMp3() {
  std::vector<short> pcm = synthesise();
  lame_t lame = lame_init();
  lame_set_in_samplerate(lame, kRate);
  lame_set_out_samplerate(lame, kRate);
  lame_set_num_channels(lame, 1);
  lame_set_mode(lame, MONO);
  lame_set_brate(lame, 96);
  lame_set_quality(lame, 2);
  lame_set_bWriteVbrTag(lame, 1);
  if (lame_init_params(lame) < 0) {
    lame_close(lame);
    return {};
  }
  std::vector<unsigned char> out(static_cast<size_t>(1.25 * pcm.size() + 7200));
  int n = lame_encode_buffer(lame, pcm.data(), pcm.data(), static_cast<int>(pcm.size()), out.data(),
                             static_cast<int>(out.size()));
  int m = n < 0 ? -1 : lame_encode_flush(lame, out.data() + n, static_cast<int>(out.size()) - n);
  if (n < 0 || m < 0) {
    lame_close(lame);
    return {};
  }
  out.resize(static_cast<size_t>(n + m));
  // The first frame was left empty for the tag that tells players the exact
  // length (encoder delay and padding), so the alarm loops without a gap.
  unsigned char tag[2880];
  size_t tagSize = lame_get_lametag_frame(lame, tag, sizeof tag);
  if (tagSize > 0 && tagSize <= out.size()) std::copy(tag, tag + tagSize, out.begin());
  lame_close(lame);
  return out;
}

}  // namespace quorvia::art
