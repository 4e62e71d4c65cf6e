/*
 * Synthesises 16 seconds of speech-like sound or music, encodes it as MP3, and builds MP3 files of
 * an exact byte size by repeating that clip. Encoding cuts the clip to whole frames, and
 * assembling walks the same frame list to copy them one by one behind an ID3 tag whose padding
 * takes up the remaining bytes. No state is kept between calls, so a caller that needs many files
 * can encode a loop once and assemble from it repeatedly.
 */
#include "service/SoundArt.h"

#include <lame/lame.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <random>

namespace quorvia::service {
namespace {

constexpr double kTwoPi = 6.283185307179586;

// Two-pole resonator, used as a formant filter.
struct Resonator {
  // y1 and y2 are the last two outputs. Retuning leaves them alone, so the filter carries on from
  // one syllable to the next without a jump.
  double a1 = 0, a2 = 0, gain = 0, y1 = 0, y2 = 0;
  void tune(double freq, double bandwidth) {
    // A positive bandwidth keeps r below 1, which the filter needs for its ringing to die away; a
    // wider band dies away faster.
    double r = std::exp(-M_PI * bandwidth / SoundArt::kSampleRate);
    a1 = 2 * r * std::cos(kTwoPi * freq / SoundArt::kSampleRate);
    a2 = -r * r;
    gain = 1 - r;
  }
  double step(double x) {
    double y = gain * x + a1 * y1 + a2 * y2;
    y2 = y1;
    y1 = y;
    return y;
  }
};

struct Vowel {
  double f1, f2, f3;
};

constexpr std::array<Vowel, 6> kVowels = {{{800, 1200, 2500},
                                           {300, 2300, 3000},
                                           {350, 800, 2400},
                                           {500, 1800, 2600},
                                           {500, 900, 2500},
                                           {650, 1500, 2600}}};

std::vector<double> speech(double seconds) {
  // The fixed seed repeats the same clip on every run. Every draw advances the generator, so
  // adding, removing or reordering one changes all the sound after it.
  std::mt19937 rng(20260101);
  std::uniform_real_distribution<double> u(0, 1);
  const size_t total = static_cast<size_t>(seconds * SoundArt::kSampleRate);
  std::vector<double> out(total, 0.0);
  size_t pos = SoundArt::kSampleRate / 4;
  double phase = 0;
  Resonator r1, r2, r3;
  const double baseF0 = 190;
  // A phrase starts only with more than a second left, so a very short clip stays silent.
  while (pos + SoundArt::kSampleRate < total) {
    int syllables = 3 + static_cast<int>(u(rng) * 5);
    for (int s = 0; s < syllables && pos + SoundArt::kSampleRate / 2 < total; ++s) {
      // The remainder keeps the index valid even if a draw were to round up to 1.
      const Vowel& v = kVowels[static_cast<size_t>(u(rng) * kVowels.size()) % kVowels.size()];
      r1.tune(v.f1, 90);
      r2.tune(v.f2, 110);
      r3.tune(v.f3, 150);
      const size_t len = static_cast<size_t>((0.12 + u(rng) * 0.14) * SoundArt::kSampleRate);
      // A tone contour per syllable: level, rising, dipping or falling.
      const int tone = static_cast<int>(u(rng) * 4);
      const double f0Start = baseF0 * (0.9 + u(rng) * 0.3);
      // Some syllables start with a hiss, like a fricative.
      const size_t hiss = u(rng) < 0.35 ? static_cast<size_t>(0.03 * SoundArt::kSampleRate) : 0;
      for (size_t i = 0; i < hiss && pos + i < total; ++i) {
        double env = std::sin(M_PI * static_cast<double>(i) / static_cast<double>(hiss));
        out[pos + i] += 0.08 * env * (u(rng) * 2 - 1);
      }
      pos += hiss;
      for (size_t i = 0; i < len && pos + i < total; ++i) {
        double t = static_cast<double>(i) / static_cast<double>(len);
        double f0 = f0Start;
        // From a start of 200 Hz, tone 1 rises to 250, tone 2 dips to 160 and returns, and tone 3
        // falls from 230 to 160. Tone 0 stays level.
        if (tone == 1) f0 *= 1 + 0.25 * t;
        if (tone == 2) f0 *= 1 - 0.2 * std::sin(M_PI * t);
        if (tone == 3) f0 *= 1.15 - 0.35 * t;
        // Phase counts in cycles and is carried from sample to sample, so a changing pitch causes
        // no clicks. Dropping whole cycles is harmless because the harmonics are whole multiples.
        phase += f0 / SoundArt::kSampleRate;
        phase -= std::floor(phase);
        double src = 0;
        // Harmonics weighted 1/k give a buzzing source for the filters to shape. At 200 Hz the sum
        // stops at k = 17, which is 3400 Hz.
        for (int k = 1; k * f0 < 3500; ++k) src += std::sin(kTwoPi * k * phase) / k;
        double voiced = r1.step(src) * 1.0 + r2.step(src) * 0.6 + r3.step(src) * 0.3;
        // Fades in over the first twelfth of the syllable and out over the last sixth.
        double env = std::min(1.0, t * 12) * std::min(1.0, (1 - t) * 6);
        out[pos + i] += voiced * env;
      }
      pos += len + static_cast<size_t>(u(rng) * 0.05 * SoundArt::kSampleRate);
    }
    pos += static_cast<size_t>((0.3 + u(rng) * 0.4) * SoundArt::kSampleRate);
  }
  return out;
}

std::vector<double> music(double seconds) {
  // A pentatonic tune of plucked notes over a slow bass.
  constexpr std::array<double, 8> scale = {261.63, 293.66, 329.63, 392.00,
                                           440.00, 523.25, 587.33, 659.25};
  constexpr std::array<int, 32> tune = {0, 2, 4, 5, 4, 2, 3, 1, 0, 2, 4, 7, 6, 4, 5, 3,
                                        2, 4, 5, 7, 6, 5, 4, 2, 1, 3, 2, 0, 1, 2, 0, 0};
  const size_t total = static_cast<size_t>(seconds * SoundArt::kSampleRate);
  std::vector<double> out(total, 0.0);
  const double beat = 0.42;
  const size_t noteLen = static_cast<size_t>(beat * SoundArt::kSampleRate);
  auto pluck = [&](size_t start, double freq, double level, double decay) {
    // Notes ring for three beats and overlap the following ones. The inner min makes the length 0
    // for a start beyond the end, where the unsigned subtraction would otherwise wrap.
    const size_t len = std::min(total - std::min(total, start), noteLen * 3);
    for (size_t i = 0; i < len; ++i) {
      double t = static_cast<double>(i) / SoundArt::kSampleRate;
      double env = std::exp(-t * decay) * std::min(1.0, t * 200);
      double v = std::sin(kTwoPi * freq * t) + 0.4 * std::sin(kTwoPi * 2 * freq * t) +
                 0.15 * std::sin(kTwoPi * 3 * freq * t);
      out[start + i] += level * env * v;
    }
  };
  size_t pos = SoundArt::kSampleRate / 4;
  for (size_t n = 0; pos + noteLen * 4 < total; ++n, pos += noteLen) {
    pluck(pos, scale[static_cast<size_t>(tune[n % tune.size()])], 0.5, 3.5);
    // Every fourth beat adds a bass note an octave below one of the three lowest scale notes: tune
    // value 4 becomes index 1, so 293.66 Hz is played at 146.83.
    if (n % 4 == 0)
      pluck(pos, scale[static_cast<size_t>(tune[n % tune.size()]) % 3] / 2, 0.35, 1.2);
  }
  return out;
}

// In kbit/s, indexed by the header's four rate bits. The zeros at both ends mark values without a
// usable rate, and frames() stops there.
constexpr std::array<int, 16> kBitRatesV1 = {0,   32,  40,  48,  56,  64,  80,  96,
                                             112, 128, 160, 192, 224, 256, 320, 0};
constexpr std::array<int, 16> kBitRatesV2 = {0,  8,  16, 24,  32,  40,  48,  56,
                                             64, 80, 96, 112, 128, 144, 160, 0};
constexpr std::array<int, 3> kRatesV1 = {44100, 48000, 32000};

// Seven bits per byte with the top bit clear, as ID3 tag sizes require: 257 becomes 0, 0, 2, 1.
// Values must stay below 2^28.
void putSyncsafe(std::string& out, uint32_t v) {
  for (int shift = 21; shift >= 0; shift -= 7) out += static_cast<char>((v >> shift) & 0x7F);
}

void putBigEndian(std::string& out, uint32_t v) {
  for (int shift = 24; shift >= 0; shift -= 8) out += static_cast<char>((v >> shift) & 0xFF);
}

}  // namespace

// Any kind other than "music" gives speech. The loudest sample is scaled to 0.6 of full range,
// about 19660, and the tiny starting peak avoids a division by zero on silence.
std::vector<int16_t> SoundArt::synthesize(const std::string& kind) {
  std::vector<double> samples = kind == "music" ? music(16.0) : speech(16.0);
  double peak = 1e-9;
  for (double s : samples) peak = std::max(peak, std::fabs(s));
  // The last quarter second fades to silence so that repeats join without a click.
  const size_t fade = kSampleRate / 4;
  std::vector<int16_t> pcm(samples.size());
  for (size_t i = 0; i < samples.size(); ++i) {
    double g = 0.6 / peak;
    if (i + fade > samples.size()) g *= static_cast<double>(samples.size() - i) / fade;
    pcm[i] = static_cast<int16_t>(std::lround(std::clamp(samples[i] * g, -1.0, 1.0) * 32767));
  }
  return pcm;
}

// Returns an empty string when LAME fails at any step, since `out` then stays empty and has no
// frames.
std::string SoundArt::encodeLoop(const std::string& kind) {
  std::vector<int16_t> pcm = synthesize(kind);
  lame_t lame = lame_init();
  if (!lame) return {};
  lame_set_in_samplerate(lame, kSampleRate);
  lame_set_out_samplerate(lame, kSampleRate);
  lame_set_num_channels(lame, 1);
  lame_set_mode(lame, MONO);
  lame_set_brate(lame, kBitRate);
  lame_set_VBR(lame, vbr_off);
  lame_set_quality(lame, 7);
  // Without the bit reservoir no frame borrows data from an earlier one, so frames can be repeated
  // and cut at any boundary.
  lame_set_disable_reservoir(lame, 1);
  // An information frame would be repeated with the audio and describe the wrong length.
  lame_set_bWriteVbrTag(lame, 0);
  std::string out;
  if (lame_init_params(lame) >= 0) {
    // The worst case LAME documents for its output: 1.25 bytes per sample plus 7200.
    std::vector<unsigned char> buf(pcm.size() * 5 / 4 + 7200);
    int n = lame_encode_buffer(lame, pcm.data(), pcm.data(), static_cast<int>(pcm.size()),
                               buf.data(), static_cast<int>(buf.size()));
    if (n >= 0) {
      int m = lame_encode_flush_nogap(lame, buf.data() + n, static_cast<int>(buf.size()) - n);
      if (m >= 0) out.assign(reinterpret_cast<const char*>(buf.data()), static_cast<size_t>(n + m));
    }
  }
  lame_close(lame);
  // Keep whole frames only.
  auto fs = frames(out);
  if (fs.empty()) return {};
  out.resize(fs.back().first + fs.back().second);
  return out;
}

// Lists offset and length of consecutive frames from byte 0, stopping at the first invalid header
// or incomplete frame. Data that begins with an ID3 tag therefore gives an empty list.
std::vector<std::pair<size_t, size_t>> SoundArt::frames(const std::string& mp3) {
  std::vector<std::pair<size_t, size_t>> list;
  size_t pos = 0;
  while (pos + 4 <= mp3.size()) {
    auto b = [&](size_t i) { return static_cast<unsigned char>(mp3[pos + i]); };
    if (b(0) != 0xFF || (b(1) & 0xE0) != 0xE0) break;
    int version = (b(1) >> 3) & 3;  // 3: MPEG-1, 2: MPEG-2, 0: MPEG-2.5
    int layer = (b(1) >> 1) & 3;    // 1: Layer III
    int rateIndex = (b(2) >> 2) & 3;
    int bitIndex = b(2) >> 4;
    if (version == 1 || layer != 1 || rateIndex == 3) break;
    int rate = kRatesV1[static_cast<size_t>(rateIndex)];
    if (version == 2) rate /= 2;
    if (version == 0) rate /= 4;
    int bits = (version == 3 ? kBitRatesV1 : kBitRatesV2)[static_cast<size_t>(bitIndex)];
    if (bits == 0) break;
    // At 128 kbit/s and 44100 Hz this gives 417 bytes, or 418 with the padding bit set. MPEG-2 and
    // 2.5 frames hold half the samples, hence 72.
    size_t len =
        static_cast<size_t>((version == 3 ? 144 : 72) * bits * 1000 / rate + ((b(2) >> 1) & 1));
    if (pos + len > mp3.size()) break;
    list.emplace_back(pos, len);
    pos += len;
  }
  return list;
}

std::string SoundArt::assemble(const std::string& loop, int64_t size, const std::string& title) {
  const auto target = static_cast<size_t>(std::max<int64_t>(size, 0));
  // ID3v2.3 tag: header, one title frame (ISO-8859-1), then padding up to the first frame.
  std::string titleFrame = "TIT2";
  // The leading zero byte declares ISO-8859-1. Bytes outside ASCII become question marks below, so
  // a Chinese character of three UTF-8 bytes shows as three.
  std::string text = std::string(1, '\0') + title;
  for (char& c : text) {
    if (static_cast<unsigned char>(c) >= 0x80) c = '?';
  }
  putBigEndian(titleFrame, static_cast<uint32_t>(text.size()));
  titleFrame += std::string(2, '\0') + text;
  const size_t tagMin = 10 + titleFrame.size();
  // Too small for even the tag, so the result is plain zero bytes. This check also keeps the
  // subtractions below from wrapping.
  if (target < tagMin) return std::string(target, '\0');

  auto fs = frames(loop);
  std::string body;
  body.reserve(target - tagMin);
  const size_t room = target - tagMin;
  // Goes round the loop until the next frame no longer fits. An empty or invalid loop leaves the
  // body empty, and the whole room becomes padding.
  for (size_t i = 0; !fs.empty(); i = (i + 1) % fs.size()) {
    const auto& [at, len] = fs[i];
    if (body.size() + len > room) break;
    body.append(loop, at, len);
  }
  const size_t padding = room - body.size();
  std::string out = "ID3";
  out += static_cast<char>(3);
  out += static_cast<char>(0);
  out += static_cast<char>(0);
  // The tag size leaves out its own 10-byte header. For the title "Hi", a target of 1000 and
  // frames of 417 bytes, the tag needs 23, two frames take 834 and the padding is 143.
  putSyncsafe(out, static_cast<uint32_t>(titleFrame.size() + padding));
  out += titleFrame;
  out.append(padding, '\0');
  out += body;
  return out;
}

}  // namespace quorvia::service
