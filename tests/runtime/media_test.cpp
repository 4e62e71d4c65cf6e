#include <SDL.h>
#include <SDL_image.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <fstream>
#include <functional>
#include <iterator>
#include <memory>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include "runtime/display/Bitmap.h"
#include "runtime/display/BitmapData.h"
#include "runtime/headless/HeadlessBackend.h"
#include "runtime/media/ImageDecoder.h"
#include "runtime/media/ImageHeader.h"
#include "runtime/media/Sound.h"
#include "runtime/media/SoundStream.h"
#include "runtime/sdl/SdlBackend.h"
#include "runtime/testing/Harness.h"

using namespace rt;

namespace {

std::vector<uint8_t> readBytes(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

std::vector<uint8_t> testData(const std::string& name) {
  auto bytes = readBytes(std::string(QUORVIA_TEST_DATA_DIR) + "/" + name);
  EXPECT_FALSE(bytes.empty()) << "missing test data " << name;
  return bytes;
}

std::shared_ptr<Sound> loadTone(const std::string& name, int rate = 44100) {
  std::string error;
  auto sound = Sound::fromMp3(testData(name), rate, &error);
  EXPECT_TRUE(sound) << name << ": " << error;
  return sound;
}

// Counts the end notices of a channel.
struct EndCounter {
  int count = 0;
  Connection connection;
  explicit EndCounter(SoundChannel& channel)
      : connection(channel.on(SoundChannel::SoundComplete, [this](Event&) { ++count; })) {}
};

// A sound made here: a sine per channel (frequency 0 for silence).
std::shared_ptr<Sound> makeSine(int rate, double ms, double leftHz, double leftAmp, double rightHz,
                                double rightAmp) {
  auto s = std::make_shared<Sound>();
  s->rate_ = rate;
  auto frames = static_cast<size_t>(rate * ms / 1000);
  s->samples_.resize(frames * 2);
  for (size_t i = 0; i < frames; ++i) {
    double t = static_cast<double>(i) / rate;
    s->samples_[i * 2] = static_cast<float>(leftAmp * std::sin(2 * M_PI * leftHz * t));
    s->samples_[i * 2 + 1] = static_cast<float>(rightAmp * std::sin(2 * M_PI * rightHz * t));
  }
  return s;
}

int peakBin(const std::array<float, 512>& spectrum, int channel) {
  auto begin = spectrum.begin() + channel * 256;
  return static_cast<int>(std::max_element(begin, begin + 256) - begin);
}

}  // namespace

// ---------------------------------------------------------------------------
// Decoding

struct DecodeCase {
  const char* file;
  int targetRate;
  double lengthMs;
};

class SoundDecode : public ::testing::TestWithParam<DecodeCase> {};

TEST_P(SoundDecode, LengthAndRate) {
  const DecodeCase& c = GetParam();
  auto sound = loadTone(c.file, c.targetRate);
  ASSERT_TRUE(sound);
  EXPECT_EQ(sound->sampleRate(), c.targetRate);
  EXPECT_NEAR(sound->lengthMs(), c.lengthMs, 60);
  EXPECT_EQ(sound->samples().size(), sound->frames() * 2);
  // The tone was written at half scale: the decoded peak says the samples are floats in range.
  float peak = 0;
  for (float v : sound->samples()) peak = std::max(peak, std::fabs(v));
  EXPECT_NEAR(peak, 0.5, 0.1);
}

INSTANTIATE_TEST_SUITE_P(Tones, SoundDecode,
                         ::testing::Values(DecodeCase{"tone440.mp3", 44100, 2000},
                                           DecodeCase{"tone1k_stereo.mp3", 44100, 1500},
                                           // Other device rates: resampled, same length.
                                           DecodeCase{"tone440.mp3", 48000, 2000},
                                           DecodeCase{"tone1k_stereo.mp3", 22050, 1500}));

TEST(SoundDecode, MonoIsDuplicatedOnBothChannels) {
  auto sound = loadTone("tone440.mp3");
  ASSERT_TRUE(sound);
  const auto& s = sound->samples();
  for (size_t f = 0; f < sound->frames(); f += 97) ASSERT_EQ(s[f * 2], s[f * 2 + 1]) << f;
}

TEST(SoundDecode, GarbageGivesNullWithAReason) {
  std::mt19937 rng(7);
  std::vector<uint8_t> noise(20000);
  for (auto& b : noise) b = static_cast<uint8_t>(rng());
  std::string text = "<html><body>404 not found</body></html>";
  std::vector<std::vector<uint8_t>> cases = {
      {},
      std::vector<uint8_t>(text.begin(), text.end()),
      std::vector<uint8_t>(8192, 0),
      noise,
  };
  // A PNG is not a sound either.
  BitmapData pic(4, 4, 0xFF00FF00);
  std::string dir = rt::testing::makeTempDir("quorvia-media-");
  std::string png = dir + "/p.png";
  ASSERT_TRUE(pic.writePng(png.c_str()));
  cases.push_back(readBytes(png));
  rt::testing::removeTree(dir);

  for (size_t i = 0; i < cases.size(); ++i) {
    std::string error;
    EXPECT_EQ(Sound::fromMp3(cases[i], 44100, &error), nullptr) << "case " << i;
    EXPECT_FALSE(error.empty()) << "case " << i;
  }
}

TEST(SoundDecode, TruncatedFileKeepsWhatDecodes) {
  auto bytes = testData("tone440.mp3");
  bytes.resize(bytes.size() / 2);
  auto sound = Sound::fromMp3(bytes, 44100);
  ASSERT_TRUE(sound);
  EXPECT_GT(sound->lengthMs(), 500);
  EXPECT_LT(sound->lengthMs(), 1500);
}

TEST(SoundDecode, DamagedFilesDecodeToAtMostTheirLengthOrNull) {
  const auto good = testData("tone1k_stereo.mp3");
  std::mt19937 rng(11);
  for (int i = 0; i < 12; ++i) {
    auto bytes = good;
    if (i % 2 == 0) {
      bytes.resize(bytes.size() * static_cast<size_t>(i + 1) / 13);  // cut short
    } else {
      for (int k = 0; k < 40; ++k) bytes[rng() % bytes.size()] = static_cast<uint8_t>(rng());
    }
    std::string error;
    auto sound = Sound::fromMp3(bytes, 44100, &error);
    if (!sound) {
      EXPECT_FALSE(error.empty()) << "case " << i;
      continue;
    }
    EXPECT_LE(sound->lengthMs(), 1500 + 60) << "case " << i;
    for (float v : sound->samples()) ASSERT_TRUE(std::isfinite(v)) << "case " << i;
  }
}

// ---------------------------------------------------------------------------
// Playback on the headless clock

TEST(SoundPlayback, PositionFollowsTheClockAndTheEndIsNoticedOnce) {
  rt::testing::Harness h;
  auto sound = loadTone("tone440.mp3");
  ASSERT_TRUE(sound);
  const double frameMs = h.app().frameIntervalMs();
  h.step(3);

  auto channel = h.app().sound().play(sound);
  ASSERT_TRUE(channel);
  EndCounter ends(*channel);
  EXPECT_TRUE(channel->playing());
  EXPECT_EQ(channel->position(), 0);

  int64_t t0 = h.clock().nowMs();
  for (int n = 1; n <= 24; ++n) {
    h.step();
    EXPECT_NEAR(channel->position(), static_cast<double>(h.clock().nowMs() - t0), frameMs + 1)
        << "after " << n << " frames";
  }
  // Not before the end...
  while (h.clock().nowMs() - t0 < sound->lengthMs() - 2 * frameMs) h.step();
  EXPECT_EQ(ends.count, 0);
  EXPECT_TRUE(channel->playing());
  // ...then once, about at the length.
  ASSERT_TRUE(h.runUntil([&] { return ends.count > 0; }, 10));
  EXPECT_NEAR(static_cast<double>(h.clock().nowMs() - t0), sound->lengthMs(), 2 * frameMs);
  EXPECT_FALSE(channel->playing());
  EXPECT_NEAR(channel->position(), sound->lengthMs(), 1);
  h.step(48);
  EXPECT_EQ(ends.count, 1);
}

TEST(SoundPlayback, StopEndsWithoutNotice) {
  rt::testing::Harness h;
  auto sound = loadTone("tone1k_stereo.mp3");
  ASSERT_TRUE(sound);
  auto channel = h.app().sound().play(sound);
  EndCounter ends(*channel);
  h.step(12);
  double at = channel->position();
  EXPECT_GT(at, 300);
  channel->stop();
  EXPECT_FALSE(channel->playing());
  h.step(60);
  EXPECT_EQ(ends.count, 0);
  EXPECT_EQ(channel->position(), at);
  EXPECT_EQ(h.app().sound().playingCount(), 0u);
}

TEST(SoundPlayback, StopAfterTheLastSampleButBeforeTheNoticeSuppressesIt) {
  rt::testing::Harness h;
  auto sound = loadTone("tone1k_stereo.mp3");
  ASSERT_TRUE(sound);
  auto channel = h.app().sound().play(sound);
  EndCounter ends(*channel);
  // Move the clock past the end without a frame: the samples go at the next
  // pump, the notice would follow in the same frame's poll.
  h.advance(static_cast<int64_t>(sound->lengthMs()) + 100);
  h.app().backend().audioOutput().pump();
  EXPECT_FALSE(channel->playing());
  channel->stop();
  h.step(3);
  EXPECT_EQ(ends.count, 0);
}

struct StartCase {
  double startMs;
  double remainingMs;  // of the 2000 ms tone
};

class SoundPlayFrom : public ::testing::TestWithParam<StartCase> {};

TEST_P(SoundPlayFrom, EndsEarlierAccordingly) {
  rt::testing::Harness h;
  auto sound = loadTone("tone440.mp3");
  ASSERT_TRUE(sound);
  const double frameMs = h.app().frameIntervalMs();
  auto channel = h.app().sound().play(sound, GetParam().startMs);
  EndCounter ends(*channel);
  EXPECT_NEAR(channel->position(), std::clamp(GetParam().startMs, 0.0, sound->lengthMs()), 0.1);
  int64_t t0 = h.clock().nowMs();
  ASSERT_TRUE(h.runUntil([&] { return ends.count > 0; }, 100));
  double remaining = GetParam().remainingMs;
  EXPECT_NEAR(static_cast<double>(h.clock().nowMs() - t0), remaining, 2 * frameMs);
  h.step(5);
  EXPECT_EQ(ends.count, 1);
}

INSTANTIATE_TEST_SUITE_P(Starts, SoundPlayFrom,
                         ::testing::Values(StartCase{1500, 500}, StartCase{1000, 1000},
                                           // At or past the end: the notice comes at once.
                                           StartCase{2500, 0}, StartCase{-50, 2000}));

TEST(SoundPlayback, RestartingFromTheEndNoticeLoops) {
  // The alarm pattern: every end starts the sound again from the beginning.
  rt::testing::Harness h;
  auto sound = loadTone("tone1k_stereo.mp3");
  ASSERT_TRUE(sound);
  std::shared_ptr<SoundChannel> channel;
  Connection listening;
  int ends = 0;
  std::function<void()> start = [&] {
    channel = h.app().sound().play(sound);
    listening = channel->on(SoundChannel::SoundComplete, [&](Event&) {
      ++ends;
      start();  // drops the channel that is sending this notice
    });
  };
  start();
  int64_t t0 = h.clock().nowMs();
  ASSERT_TRUE(h.runUntil([&] { return ends == 3; }, 200));
  EXPECT_NEAR(static_cast<double>(h.clock().nowMs() - t0), 3 * sound->lengthMs(), 150);
  EXPECT_TRUE(channel->playing());
  EXPECT_EQ(h.app().sound().playingCount(), 1u);
}

TEST(SoundPlayback, TwoChannelsPlayAtOnceAndStopAllSilencesBoth) {
  rt::testing::Harness h;
  auto a = loadTone("tone440.mp3");
  auto b = loadTone("tone1k_stereo.mp3");
  ASSERT_TRUE(a && b);
  auto ca = h.app().sound().play(a);
  auto cb = h.app().sound().play(b, 1000);
  EndCounter endsA(*ca), endsB(*cb);
  ASSERT_TRUE(h.runUntil([&] { return endsB.count > 0; }, 30));
  EXPECT_TRUE(ca->playing());
  EXPECT_EQ(h.app().sound().playingCount(), 1u);
  h.app().sound().stopAll();
  h.step(60);
  EXPECT_EQ(endsA.count, 0);
  EXPECT_FALSE(ca->playing());
}

TEST(SoundPlayback, ChannelOutlivesTheApplication) {
  std::shared_ptr<SoundChannel> channel;
  {
    rt::testing::Harness h;
    auto sound = loadTone("tone440.mp3");
    ASSERT_TRUE(sound);
    channel = h.app().sound().play(sound);
    h.step(5);
  }
  EXPECT_FALSE(channel->playing());
  EXPECT_GT(channel->position(), 0);
  channel->stop();
}

TEST(SoundPlayback, SoundAtAnotherRateKeepsItsLength) {
  rt::testing::Harness h;
  auto channel = h.app().sound().play(makeSine(22050, 1000, 440, 0.5, 440, 0.5));
  ASSERT_TRUE(channel);
  EndCounter ends(*channel);
  int64_t t0 = h.clock().nowMs();
  h.step(12);
  EXPECT_NEAR(channel->position(), 500, h.app().frameIntervalMs() + 1);
  ASSERT_TRUE(h.runUntil([&] { return ends.count > 0; }, 60));
  EXPECT_NEAR(static_cast<double>(h.clock().nowMs() - t0), 1000, 2 * h.app().frameIntervalMs());
}

TEST(SoundPlayback, NullSoundGivesNoChannel) {
  rt::testing::Harness h;
  EXPECT_EQ(h.app().sound().play(nullptr), nullptr);
}

// ---------------------------------------------------------------------------
// Spectrum

// ---------------------------------------------------------------------------
// Recordings streamed from their files

std::string testPath(const std::string& name) {
  return std::string(QUORVIA_TEST_DATA_DIR) + "/" + name;
}

// Also without the tag that states the length (the service's recordings have none).
TEST(SoundStreaming, OpensWithTheLengthOfTheWholeDecode) {
  for (const char* name : {"tone440.mp3", "tone1k_stereo.mp3", "tone440_untagged.mp3"}) {
    SCOPED_TRACE(name);
    std::string error;
    auto stream = SoundStream::open(testPath(name), &error);
    ASSERT_TRUE(stream) << error;
    auto whole = loadTone(name);
    ASSERT_TRUE(whole);
    EXPECT_NEAR(stream->lengthMs(), whole->lengthMs(), 1000.0 / 44100 + 0.01);
  }
}

TEST(SoundStreaming, MissingOrGarbageFilesGiveNullWithAReason) {
  std::string dir = rt::testing::makeTempDir("stream");
  {
    std::ofstream(dir + "/garbage.mp3") << std::string(5000, 'x');
    std::ofstream(dir + "/empty.mp3");
  }
  for (const std::string& path : {dir + "/missing.mp3", dir + "/garbage.mp3", dir + "/empty.mp3"}) {
    std::string error;
    EXPECT_EQ(SoundStream::open(path, &error), nullptr) << path;
    EXPECT_FALSE(error.empty()) << path;
  }
  rt::testing::removeTree(dir);
}

// The same samples come out as from the decoded sound, also from a position.
TEST(SoundStreaming, ReaderGivesTheSamplesOfTheWholeDecode) {
  auto whole = loadTone("tone1k_stereo.mp3");
  auto stream = SoundStream::open(testPath("tone1k_stereo.mp3"));
  ASSERT_TRUE(whole && stream);
  for (double startMs : {0.0, 500.0}) {
    SCOPED_TRACE(startMs);
    SoundStream::Reader reader(*stream, startMs, 44100);
    std::vector<float> got;
    std::vector<float> buf(1000 * 2);
    while (!reader.finished()) {
      size_t n = reader.take(buf.data(), 1000, true);
      got.insert(got.end(), buf.begin(), buf.begin() + static_cast<std::ptrdiff_t>(n * 2));
    }
    auto first = static_cast<size_t>(std::llround(startMs * 44.1));
    ASSERT_EQ(got.size() / 2, whole->frames() - first);
    double worst = 0;
    for (size_t i = 0; i < got.size(); ++i)
      worst =
          std::max(worst, static_cast<double>(std::abs(got[i] - whole->samples()[first * 2 + i])));
    EXPECT_LT(worst, 1e-4);
  }
}

TEST(SoundStreaming, PlaysOnTheClockEndsOnceAndStopsWithoutNotice) {
  rt::testing::Harness h;
  auto stream = SoundStream::open(testPath("tone440.mp3"));
  ASSERT_TRUE(stream);
  const double frameMs = h.app().frameIntervalMs();
  auto channel = h.app().sound().playStream(stream, 1000);
  ASSERT_TRUE(channel);
  EndCounter ends(*channel);
  EXPECT_NEAR(channel->position(), 1000, 0.1);
  int64_t t0 = h.clock().nowMs();
  h.step(12);
  EXPECT_NEAR(channel->position(), 1000.0 + static_cast<double>(h.clock().nowMs() - t0),
              frameMs + 1);
  // While it plays the spectrum shows the tone's energy.
  auto spectrum = h.app().sound().computeSpectrum();
  EXPECT_GT(*std::max_element(spectrum.begin(), spectrum.begin() + 256), 0.1f);
  ASSERT_TRUE(h.runUntil([&] { return ends.count > 0; }, 100));
  EXPECT_NEAR(static_cast<double>(h.clock().nowMs() - t0), stream->lengthMs() - 1000, 2 * frameMs);
  h.step(10);
  EXPECT_EQ(ends.count, 1);

  auto second = h.app().sound().playStream(stream, 0);
  EndCounter secondEnds(*second);
  h.step(6);
  double at = second->position();
  second->stop();
  h.step(100);
  EXPECT_EQ(secondEnds.count, 0);
  EXPECT_EQ(second->position(), at);
  EXPECT_EQ(h.app().sound().playingCount(), 0u);
  // A start at the end completes at once.
  auto third = h.app().sound().playStream(stream, stream->lengthMs());
  EndCounter thirdEnds(*third);
  h.step(2);
  EXPECT_EQ(thirdEnds.count, 1);
}

TEST(SoundSpectrum, PeaksAtTheToneWhilePlayingAndIsZeroOtherwise) {
  rt::testing::Harness h;
  SoundMixer& mixer = h.app().sound();
  auto zero = [](const std::array<float, 512>& s) {
    return std::all_of(s.begin(), s.end(), [](float v) { return v == 0; });
  };
  EXPECT_TRUE(zero(mixer.computeSpectrum()));

  auto sound = loadTone("tone1k_stereo.mp3");
  ASSERT_TRUE(sound);
  auto channel = mixer.play(sound);
  EndCounter ends(*channel);
  h.step(6);
  auto spectrum = mixer.computeSpectrum();
  const int expected = static_cast<int>(std::lround(1000.0 * 512 / mixer.sampleRate()));
  for (int c = 0; c < 2; ++c) {
    int peak = peakBin(spectrum, c);
    EXPECT_NEAR(peak, expected, 1) << "channel " << c;
    // Half-scale tone: about half of full scale at its bin, little far from it.
    EXPECT_GT(spectrum[static_cast<size_t>(c * 256 + peak)], 0.3f);
    EXPECT_LE(spectrum[static_cast<size_t>(c * 256 + peak)], 1.0f);
    EXPECT_LT(spectrum[static_cast<size_t>(c * 256 + 100)], 0.01f);
  }
  for (float v : spectrum) {
    EXPECT_GE(v, 0);
    EXPECT_LE(v, 1);
  }

  ASSERT_TRUE(h.runUntil([&] { return ends.count > 0; }, 60));
  EXPECT_TRUE(zero(mixer.computeSpectrum()));
}

TEST(SoundSpectrum, LeftThenRightScaledToFullScale) {
  rt::testing::Harness h;
  SoundMixer& mixer = h.app().sound();
  const double binHz = mixer.sampleRate() / 512.0;
  // Full scale on the left at the centre of bin 20, quarter scale on the right at bin 60.
  auto channel = mixer.play(makeSine(mixer.sampleRate(), 1000, 20 * binHz, 1.0, 60 * binHz, 0.25));
  h.step(5);
  auto spectrum = mixer.computeSpectrum();
  EXPECT_EQ(peakBin(spectrum, 0), 20);
  EXPECT_EQ(peakBin(spectrum, 1), 60);
  EXPECT_NEAR(spectrum[20], 1.0, 0.02);
  EXPECT_NEAR(spectrum[256 + 60], 0.25, 0.02);
  EXPECT_LT(spectrum[60], 0.01);
  EXPECT_LT(spectrum[256 + 20], 0.01);
}

TEST(SoundSpectrum, StoppedChannelGivesZeros) {
  rt::testing::Harness h;
  auto sound = loadTone("tone440.mp3");
  ASSERT_TRUE(sound);
  auto channel = h.app().sound().play(sound);
  h.step(4);
  auto playing = h.app().sound().computeSpectrum();
  EXPECT_NEAR(peakBin(playing, 0), std::lround(440.0 * 512 / 44100), 1);
  channel->stop();
  auto after = h.app().sound().computeSpectrum();
  EXPECT_TRUE(std::all_of(after.begin(), after.end(), [](float v) { return v == 0; }));
}

// ---------------------------------------------------------------------------
// Pictures

namespace {

// Frames until the condition holds, with a millisecond of real time each for the decoder's
// thread: headless frames that draw nothing take no time at all.
bool decodedWithin(rt::testing::Harness& h, const std::function<bool()>& condition,
                   int frames = 5000) {
  for (int i = 0; i < frames && !condition(); ++i) {
    h.step();
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  return condition();
}

// A PNG with opaque, half-transparent and fully transparent pixels.
std::vector<uint8_t> makePng(std::vector<uint32_t>* colours, int* w, int* h) {
  *w = 7;
  *h = 5;
  *colours = {0xFFFF0000, 0xFF00FF00, 0xFF0000FF, 0x80FFFFFF, 0x00000000, 0xC0336699};
  BitmapData pic(*w, *h);
  for (int y = 0; y < *h; ++y) {
    for (int x = 0; x < *w; ++x) {
      pic.setPixel(x, y, (*colours)[static_cast<size_t>(x + y) % colours->size()]);
    }
  }
  std::string dir = rt::testing::makeTempDir("quorvia-media-");
  std::string path = dir + "/pic.png";
  EXPECT_TRUE(pic.writePng(path.c_str()));
  auto bytes = readBytes(path);
  rt::testing::removeTree(dir);
  return bytes;
}

// A JPEG, red on the left half and blue on the right, made by SDL_image.
std::vector<uint8_t> makeJpeg(int w, int h) {
  SDL_Surface* s = SDL_CreateRGBSurfaceWithFormat(0, w, h, 32, SDL_PIXELFORMAT_ARGB8888);
  EXPECT_TRUE(s);
  if (!s) return {};
  SDL_Rect left{0, 0, w / 2, h}, right{w / 2, 0, w - w / 2, h};
  SDL_FillRect(s, &left, SDL_MapRGB(s->format, 220, 30, 30));
  SDL_FillRect(s, &right, SDL_MapRGB(s->format, 30, 30, 220));
  std::string dir = rt::testing::makeTempDir("quorvia-media-");
  std::string path = dir + "/pic.jpg";
  EXPECT_EQ(IMG_SaveJPG(s, path.c_str(), 95), 0) << IMG_GetError();
  SDL_FreeSurface(s);
  auto bytes = readBytes(path);
  rt::testing::removeTree(dir);
  return bytes;
}

int channelDiff(uint32_t a, uint32_t b) {
  int d = 0;
  for (int shift = 0; shift < 32; shift += 8) {
    d = std::max(
        d, std::abs(static_cast<int>((a >> shift) & 0xFF) - static_cast<int>((b >> shift) & 0xFF)));
  }
  return d;
}

struct Decoded {
  bool called = false;
  std::shared_ptr<BitmapData> picture;
  std::string error;
  rt::Connection handle;  // owns the decode
};

// Starts a decode on the harness's decoder; the result arrives on a later frame.
void startDecode(rt::testing::Harness& h, std::vector<uint8_t> bytes, Decoded& out) {
  out.handle = h.app().images().decode(std::move(bytes),
                                       [&out](std::shared_ptr<BitmapData> p, std::string e) {
                                         out.called = true;
                                         out.picture = std::move(p);
                                         out.error = std::move(e);
                                       });
}

}  // namespace

TEST(ImageDecode, PngArrivesOnALaterFrameWithItsPixels) {
  rt::testing::Harness h;
  std::vector<uint32_t> colours;
  int w = 0, ht = 0;
  auto bytes = makePng(&colours, &w, &ht);
  Decoded d;
  startDecode(h, bytes, d);
  EXPECT_FALSE(d.called);
  EXPECT_EQ(h.app().images().pending(), 1u);
  ASSERT_TRUE(decodedWithin(h, [&] { return d.called; }));
  EXPECT_EQ(h.app().images().pending(), 0u);
  ASSERT_TRUE(d.picture) << d.error;
  ASSERT_EQ(d.picture->width(), w);
  ASSERT_EQ(d.picture->height(), ht);
  for (int y = 0; y < ht; ++y) {
    for (int x = 0; x < w; ++x) {
      uint32_t want = colours[static_cast<size_t>(x + y) % colours.size()];
      // Half-transparent pixels go through premultiplication twice: a step of rounding.
      EXPECT_LE(channelDiff(d.picture->getPixel(x, y), want), 2)
          << x << "," << y << std::hex << " got " << d.picture->getPixel(x, y);
    }
  }
  // Stored premultiplied.
  EXPECT_EQ(d.picture->pixels()[3], premultiply(d.picture->getPixel(3, 0)));
  EXPECT_EQ(d.picture->pixels()[4], 0u);
}

TEST(ImageDecode, JpegDecodesToItsSizeAndColours) {
  rt::testing::Harness h;
  auto bytes = makeJpeg(32, 16);
  ASSERT_FALSE(bytes.empty());
  Decoded d;
  startDecode(h, bytes, d);
  EXPECT_FALSE(d.called);
  ASSERT_TRUE(decodedWithin(h, [&] { return d.called; }));
  ASSERT_TRUE(d.picture) << d.error;
  EXPECT_EQ(d.picture->width(), 32);
  EXPECT_EQ(d.picture->height(), 16);
  EXPECT_LE(channelDiff(d.picture->getPixel(4, 8), 0xFFDC1E1E), 12);
  EXPECT_LE(channelDiff(d.picture->getPixel(27, 8), 0xFF1E1EDC), 12);
}

TEST(ImageDecode, CorruptBytesGiveANullPictureOnALaterFrame) {
  rt::testing::Harness h;
  std::vector<uint32_t> colours;
  int w = 0, ht = 0;
  auto png = makePng(&colours, &w, &ht);
  std::string text = "<html>500 internal error</html>";
  std::vector<std::vector<uint8_t>> cases = {
      {},
      std::vector<uint8_t>(text.begin(), text.end()),
      std::vector<uint8_t>(png.begin(), png.begin() + 40),  // header only
  };
  std::vector<Decoded> results(cases.size());
  for (size_t i = 0; i < cases.size(); ++i) startDecode(h, cases[i], results[i]);
  for (auto& r : results) EXPECT_FALSE(r.called);
  ASSERT_TRUE(decodedWithin(
      h,
      [&] { return std::all_of(results.begin(), results.end(), [](auto& r) { return r.called; }); },
      500));
  for (size_t i = 0; i < cases.size(); ++i) {
    EXPECT_EQ(results[i].picture, nullptr) << "case " << i;
    EXPECT_FALSE(results[i].error.empty()) << "case " << i;
  }
}

TEST(ImageDecode, DamagedPicturesNeverCrash) {
  std::vector<uint32_t> colours;
  int w = 0, ht = 0;
  const std::vector<std::vector<uint8_t>> originals = {makePng(&colours, &w, &ht),
                                                       makeJpeg(32, 16)};
  std::mt19937 rng(5);
  for (const auto& original : originals) {
    ASSERT_FALSE(original.empty());
    for (int i = 0; i < 10; ++i) {
      auto bytes = original;
      if (i % 2 == 0) {
        bytes.resize(bytes.size() * static_cast<size_t>(i + 1) / 11);
      } else {
        for (int k = 0; k < 8; ++k) bytes[20 + rng() % (bytes.size() - 20)] ^= 0x5A;
      }
      std::string error;
      auto picture = ImageDecoder::decodeNow(bytes.data(), bytes.size(), &error);
      // A damaged JPEG may still decode (libjpeg fills what is missing); either is fine.
      if (!picture) {
        EXPECT_FALSE(error.empty());
      }
    }
  }
}

// A picture whose header claims another size: the PNG's IHDR, the JPEG's
// first frame marker rewritten.
std::vector<uint8_t> claiming(std::vector<uint8_t> bytes, uint32_t w, uint32_t h) {
  auto put = [&bytes](size_t at, uint32_t v, int n) {
    for (int k = 0; k < n; ++k) bytes[at + k] = static_cast<uint8_t>(v >> (8 * (n - 1 - k)));
  };
  if (bytes[0] == 0x89) {
    put(16, w, 4);
    put(20, h, 4);
    return bytes;
  }
  for (size_t i = 2; i + 9 < bytes.size(); ++i) {
    if (bytes[i] == 0xFF && (bytes[i + 1] == 0xC0 || bytes[i + 1] == 0xC2)) {
      put(i + 5, h, 2);
      put(i + 7, w, 2);
      break;
    }
  }
  return bytes;
}

TEST(ImageDecode, PicturesAreMeasuredAndRefusedWhenTooLargeBeforeDecoding) {
  std::vector<uint32_t> colours;
  int w = 0, ht = 0;
  const auto png = makePng(&colours, &w, &ht);
  const auto jpeg = makeJpeg(32, 16);
  ASSERT_FALSE(jpeg.empty());
  struct Case {
    uint32_t w, h;
    bool accepted;
  };
  const Case cases[] = {
      {8192, 2048, true},    {2048, 8192, true},     {4096, 4096, true},  {8193, 10, false},
      {10, 8193, false},     {4097, 4096, false},    {8192, 8192, false}, {30000, 30000, false},
      {65535, 65535, false}, {0x7FFFFFFF, 1, false},
  };
  for (const auto& original : {png, jpeg}) {
    for (const auto& c : cases) {
      if (original[0] != 0x89 && (c.w > 65535 || c.h > 65535)) continue;  // JPEG sides are 16-bit
      SCOPED_TRACE(std::to_string(c.w) + "x" + std::to_string(c.h));
      auto bytes = claiming(original, c.w, c.h);
      auto raw = rt::ImageHeader::read(bytes.data(), bytes.size());
      ASSERT_TRUE(raw);
      EXPECT_EQ(raw->width, static_cast<int>(c.w));
      EXPECT_EQ(raw->height, static_cast<int>(c.h));
      EXPECT_EQ(rt::ImageHeader::measure(bytes.data(), bytes.size()).has_value(), c.accepted);
      if (c.accepted) continue;
      std::string error;
      EXPECT_EQ(ImageDecoder::decodeNow(bytes.data(), bytes.size(), &error), nullptr);
      EXPECT_NE(error.find("too large"), std::string::npos) << error;
    }
  }
  // The header alone is enough to refuse it, whatever follows.
  auto cut = claiming(png, 30000, 30000);
  cut.resize(33);
  std::string error;
  EXPECT_EQ(ImageDecoder::decodeNow(cut.data(), cut.size(), &error), nullptr);
  EXPECT_NE(error.find("too large"), std::string::npos) << error;
  // The pictures as they are still decode.
  EXPECT_TRUE(ImageDecoder::decodeNow(png.data(), png.size()));
  EXPECT_TRUE(ImageDecoder::decodeNow(jpeg.data(), jpeg.size()));
}

TEST(ImageDecode, ResultsArriveInRequestOrder) {
  rt::testing::Harness h;
  std::vector<uint32_t> colours;
  int w = 0, ht = 0;
  auto png = makePng(&colours, &w, &ht);
  std::vector<int> order;
  std::vector<rt::Connection> decodes;
  for (int i = 0; i < 6; ++i) {
    auto bytes = i % 2 ? std::vector<uint8_t>{1, 2, 3} : png;
    decodes.push_back(h.app().images().decode(
        bytes, [&order, i](std::shared_ptr<BitmapData>, std::string) { order.push_back(i); }));
  }
  ASSERT_TRUE(decodedWithin(h, [&] { return order.size() == 6; }));
  EXPECT_EQ(order, (std::vector<int>{0, 1, 2, 3, 4, 5}));
}

TEST(ImageDecode, DestroyingWithWorkPendingDropsTheCallbacks) {
  std::vector<uint32_t> colours;
  int w = 0, ht = 0;
  auto png = makePng(&colours, &w, &ht);
  int calls = 0;
  std::vector<rt::Connection> decodes;
  {
    ImageDecoder decoder;
    for (int i = 0; i < 50; ++i) {
      decodes.push_back(
          decoder.decode(png, [&calls](std::shared_ptr<BitmapData>, std::string) { ++calls; }));
    }
    EXPECT_EQ(decoder.pending(), 50u);
  }
  EXPECT_EQ(calls, 0);
}

TEST(ImageDecode, DroppingTheHandleCancelsTheDecode) {
  rt::testing::Harness h;
  std::vector<uint32_t> colours;
  int w = 0, ht = 0;
  auto png = makePng(&colours, &w, &ht);
  // Cancelled before its frame, cancelled by the callback of an earlier one,
  // and kept: only the kept one is called back.
  std::vector<int> called;
  rt::Connection second;
  auto first = h.app().images().decode(png, [&](std::shared_ptr<BitmapData>, std::string) {
    called.push_back(1);
    second.disconnect();
  });
  second = h.app().images().decode(
      png, [&](std::shared_ptr<BitmapData>, std::string) { called.push_back(2); });
  {
    rt::Connection dropped = h.app().images().decode(
        png, [&](std::shared_ptr<BitmapData>, std::string) { called.push_back(3); });
  }
  auto fourth = h.app().images().decode(
      png, [&](std::shared_ptr<BitmapData>, std::string) { called.push_back(4); });
  EXPECT_EQ(h.app().images().pending(), 3u);
  ASSERT_TRUE(decodedWithin(h, [&] { return h.app().images().pending() == 0; }));
  h.step(3);
  EXPECT_EQ(called, (std::vector<int>{1, 4}));
  EXPECT_FALSE(fourth.connected());
}

TEST(ImageDecode, DecodeNowIsSynchronous) {
  std::vector<uint32_t> colours;
  int w = 0, ht = 0;
  auto png = makePng(&colours, &w, &ht);
  std::string error;
  auto picture = ImageDecoder::decodeNow(png.data(), png.size(), &error);
  ASSERT_TRUE(picture) << error;
  EXPECT_EQ(picture->width(), w);
  EXPECT_EQ(picture->getPixel(0, 0), colours[0]);
  std::vector<uint8_t> junk(100, 0xAB);
  EXPECT_EQ(ImageDecoder::decodeNow(junk.data(), junk.size(), &error), nullptr);
  EXPECT_FALSE(error.empty());
}

// A picture file handed over scaled and turned: the size, the corners where a
// clockwise turn puts them, the scale in pixels per pixel of the file, and
// scaled pixels as a frame that draws the whole picture scaled shows them.
TEST(ImageDecode, AFileIsHandedOverScaledAndTurned) {
  rt::testing::Harness h;
  BitmapData file(40, 20);
  const uint32_t red = 0xFFFF0000, green = 0xFF00FF00, blue = 0xFF0000FF, white = 0xFFFFFFFF;
  file.fillRect({0, 0, 20, 10}, red);
  file.fillRect({20, 0, 20, 10}, green);
  file.fillRect({0, 10, 20, 10}, blue);
  file.fillRect({20, 10, 20, 10}, white);
  const std::string path = h.documents() + "/quarters.png";
  ASSERT_TRUE(file.writePng(path.c_str()));
  struct Case {
    double scale;
    int turns, width, height;
    uint32_t topLeft, topRight, bottomLeft;
  };
  const Case cases[] = {
      {1, 0, 40, 20, red, green, blue},   {1, 1, 20, 40, blue, red, white},
      {0.5, 1, 10, 20, blue, red, white}, {0.25, 0, 10, 5, red, green, blue},
      {1, 2, 40, 20, white, blue, green}, {1, 3, 20, 40, green, white, red},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.scale) + " turned " + std::to_string(c.turns));
    Decoded d;
    d.handle = h.app().images().decodeFile(path, ImageDecoder::Shape{c.scale, c.turns},
                                           [&d](std::shared_ptr<BitmapData> p, std::string e) {
                                             d.called = true;
                                             d.picture = std::move(p);
                                             d.error = std::move(e);
                                           });
    ASSERT_TRUE(decodedWithin(h, [&] { return d.called; }));
    ASSERT_TRUE(d.picture) << d.error;
    EXPECT_EQ(d.picture->width(), c.width);
    EXPECT_EQ(d.picture->height(), c.height);
    EXPECT_EQ(d.picture->scale(), c.scale);
    const int r = d.picture->width() - 1, b = d.picture->height() - 1;
    EXPECT_EQ(d.picture->getPixel(0, 0), c.topLeft);
    EXPECT_EQ(d.picture->getPixel(r, 0), c.topRight);
    EXPECT_EQ(d.picture->getPixel(0, b), c.bottomLeft);
    if (c.turns == 0 && c.scale < 1) {
      BitmapData shown(c.width, c.height);
      shown.drawBitmap(file, {0, 0, 40, 20}, {0, 0, 40 * c.scale, 20 * c.scale}, true);
      for (int y = 0; y < c.height; ++y)
        for (int x = 0; x < c.width; ++x)
          EXPECT_LE(channelDiff(d.picture->getPixel(x, y), shown.getPixel(x, y)), 1)
              << x << "," << y;
    }
  }
}

// Made larger than its file, a picture is what a frame shows drawing the file's
// pixels (turned) scaled with smoothing at a whole pixel, pixel for pixel, so
// that showing it at its own pixels changes nothing on the screen.
TEST(ImageDecode, AFileMadeLargerIsTheFileScaledAsAFrameDrawsIt) {
  rt::testing::Harness h;
  BitmapData file(40, 20);
  file.fillRect({0, 0, 20, 10}, 0xFFFF0000);
  file.fillRect({20, 0, 20, 10}, 0xFF00FF00);
  file.fillRect({0, 10, 20, 10}, 0xFF0000FF);
  file.fillRect({5, 5, 12, 3}, 0x80FFFFFF);
  const std::string path = h.documents() + "/larger.png";
  ASSERT_TRUE(file.writePng(path.c_str()));
  auto decodeAs = [&](ImageDecoder::Shape shape) {
    Decoded d;
    d.handle = h.app().images().decodeFile(path, shape,
                                           [&d](std::shared_ptr<BitmapData> p, std::string e) {
                                             d.called = true;
                                             d.picture = std::move(p);
                                             d.error = std::move(e);
                                           });
    EXPECT_TRUE(decodedWithin(h, [&] { return d.called; }));
    EXPECT_TRUE(d.picture) << d.error;
    return d.picture;
  };
  auto turned = decodeAs({1, 1});
  ASSERT_TRUE(turned);
  for (double scale : {2.0, 1.109375, 1.7}) {
    SCOPED_TRACE(scale);
    auto larger = decodeAs({scale, 1});
    ASSERT_TRUE(larger);
    EXPECT_EQ(larger->width(), static_cast<int>(std::ceil(20 * scale - 1e-6)));
    EXPECT_EQ(larger->height(), static_cast<int>(std::ceil(40 * scale - 1e-6)));
    EXPECT_EQ(larger->scale(), scale);
    rt::Bitmap node(turned, true);
    BitmapData shown(larger->width(), larger->height());
    shown.draw(node, rt::Matrix{scale, 0, 0, scale, 0, 0});
    int differing = 0;
    for (int y = 0; y < shown.height(); ++y)
      for (int x = 0; x < shown.width(); ++x)
        differing += larger->getPixel(x, y) != shown.getPixel(x, y);
    EXPECT_EQ(differing, 0);
  }
}

// ---------------------------------------------------------------------------
// The desktop audio output

namespace {

// Selects SDL's audio driver for the life of the object.
struct AudioDriver {
  explicit AudioDriver(const char* name) { setenv("SDL_AUDIODRIVER", name, 1); }
  ~AudioDriver() { unsetenv("SDL_AUDIODRIVER"); }
};

// Plays a short sound on a real SDL output and runs the user-interface side
// (pump, poll) until the end notice; false if it did not come within 3 s.
bool playsToTheEnd(SdlAudioOutput& out, double* positionSeen) {
  SoundMixer mixer(out);
  auto channel = mixer.play(makeSine(mixer.sampleRate(), 250, 1000, 0.5, 1000, 0.5));
  EndCounter ends(*channel);
  *positionSeen = 0;
  for (int i = 0; i < 300 && ends.count == 0; ++i) {
    SDL_Delay(10);
    out.pump();
    mixer.poll();
    if (channel->playing()) *positionSeen = std::max(*positionSeen, channel->position());
  }
  for (int i = 0; i < 5; ++i) {
    SDL_Delay(10);
    out.pump();
    mixer.poll();
  }
  EXPECT_LE(ends.count, 1);
  return ends.count == 1 && !channel->playing() && std::abs(channel->position() - 250) < 1;
}

}  // namespace

TEST(SdlAudio, DeviceThreadPlaysToTheEnd) {
  AudioDriver driver("dummy");  // a real audio thread, no sound card needed
  SdlAudioOutput out;
  ASSERT_TRUE(out.hasDevice());
  EXPECT_GT(out.sampleRate(), 0);
  double seen = 0;
  EXPECT_TRUE(playsToTheEnd(out, &seen));
}

TEST(SdlAudio, WithoutADevicePlaybackStillAdvancesAndEnds) {
  AudioDriver driver("no-such-driver");
  SdlAudioOutput out;
  ASSERT_FALSE(out.hasDevice());
  double seen = 0;
  EXPECT_TRUE(playsToTheEnd(out, &seen));
  EXPECT_GT(seen, 0);
}
