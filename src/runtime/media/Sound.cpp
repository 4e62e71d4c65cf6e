/*
 * Decodes short sounds whole and mixes the playing channels into the audio output. SoundMixer
 * hooks MixCore::render() into the output as its source; the lists of playing and ended channels
 * live in MixCore behind one lock, since render() may run on an audio thread. play() and
 * playStream() put a state into a list, render() advances it and moves it to the ended list when
 * it runs out, and poll() then sends the notice from the user-interface thread. The most recent
 * output is kept in a ring, from which computeSpectrum() works.
 */
#include "runtime/media/Sound.h"

#include <SDL.h>
#include <kiss_fftr.h>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <mutex>
#include <new>

#include "runtime/app/Application.h"
#include "runtime/media/AudioOutput.h"
#include "runtime/media/Mp3Decoder.h"
#include "runtime/media/SoundStream.h"

namespace rt {

// ---------------------------------------------------------------------------
// Decoding

namespace {

void setError(std::string* error, const std::string& text) {
  if (error) *error = text;
}

}  // namespace

std::shared_ptr<Sound> Sound::fromMp3(const uint8_t* data, size_t size, int targetRate,
                                      std::string* error) {
  if (!data || size == 0) {
    setError(error, "no sound data");
    return nullptr;
  }
  if (targetRate <= 0) {
    setError(error, "bad sample rate");
    return nullptr;
  }
  Mp3Decoder decoder(targetRate);
  if (!decoder.openFeed(error)) return nullptr;
  auto sound = std::make_shared<Sound>();
  std::string failure;
  try {
    // Fed in slices, so that the decoder never copies the whole file at once.
    constexpr size_t Slice = 64 * 1024;
    size_t fed = 0;
    for (bool done = false; !done;) {
      // Once the input is used up n is 0, and that empty feed marks the end. 100000 bytes go in as
      // 65536, 34464 and 0.
      size_t n = std::min(Slice, size - fed);
      if (!decoder.feed(data + fed, n)) {
        failure = decoder.lastError();
        break;
      }
      fed += n;
      // Drains the decoder before the next slice goes in; NeedMore leaves this loop only, Done and
      // Error leave both.
      for (;;) {
        auto status = decoder.read(sound->samples_);
        if (status == Mp3Decoder::Status::More) continue;
        if (status == Mp3Decoder::Status::NeedMore) break;
        if (status == Mp3Decoder::Status::Error) failure = decoder.lastError();
        done = true;
        break;
      }
    }
    // A damaged frame ends the sound there; what was decoded is kept.
    if (!failure.empty() && !sound->samples_.empty()) {
      trace("MP3 decoding stopped early: " + failure);
      failure.clear();
    }
    if (failure.empty() && (sound->samples_.empty() || decoder.sourceRate() <= 0))
      failure = "not an MP3 sound";
    if (!failure.empty()) {
      setError(error, failure);
      return nullptr;
    }
  } catch (const std::bad_alloc&) {
    setError(error, "sound too long to decode");
    return nullptr;
  }
  sound->rate_ = targetRate;
  return sound;
}

std::shared_ptr<Sound> Sound::resampled(int targetRate) const {
  auto s = std::make_shared<Sound>();
  if (targetRate <= 0) return s;
  s->rate_ = targetRate;
  s->samples_ = Mp3Decoder::convert(samples_, rate_, targetRate);
  return s;
}

double Sound::lengthMs() const {
  return rate_ > 0 ? static_cast<double>(frames()) * 1000.0 / rate_ : 0;
}

// ---------------------------------------------------------------------------
// Channels and the mixer

namespace {
struct MixCore;
}

// What a channel, the mixer and the audio thread share about one playback. play() sets sound and
// playStream() sets reader, never both; render() goes by whether reader is set. The state refers
// back to its channel and the core weakly, so there is no ownership cycle, a dropped channel is
// not kept alive, and a channel may outlast the mixer.
struct SoundChannel::State {
  // A decoded sound, or a recording decoded ahead by its reader.
  std::shared_ptr<const Sound> sound;
  std::unique_ptr<SoundStream::Reader> reader;
  int rate = 44100;
  // Written by the audio thread under the mixer's lock, read anywhere.
  std::atomic<int64_t> frame{0};
  std::atomic<bool> active{true};
  // User-interface thread only.
  bool stopped = false;
  std::weak_ptr<SoundChannel> channel;
  std::weak_ptr<MixCore> core;
};

namespace {

using StatePtr = std::shared_ptr<SoundChannel::State>;
constexpr int HistoryFrames = SoundMixer::SpectrumPoints;

// What the audio thread and the user-interface thread share.
struct MixCore {
  std::mutex m;
  std::vector<StatePtr> playing;
  // Finished channels wait here for poll(): their notices, and the release of
  // their sounds, happen on the user-interface thread.
  std::vector<StatePtr> ended;
  std::array<float, HistoryFrames * 2> history{};
  size_t historyPos = 0;  // next frame to write; the oldest frame
  // Taken from the output: when set, render() lets a reader wait for its decoder rather than play
  // a gap.
  bool waitForStreams = false;
  std::vector<float> scratch = std::vector<float>(8192 * 2);

  // SDL's mixer adds a channel's frames onto the output, clipped to [-1, 1].
  static void mix(float* out, const float* in, size_t frames) {
    constexpr size_t MaxFrames = 1 << 20;  // bytes as SDL's 32 bits count them
    for (size_t done = 0; done < frames;) {
      size_t n = std::min(frames - done, MaxFrames);
      SDL_MixAudioFormat(reinterpret_cast<Uint8*>(out + done * 2),
                         reinterpret_cast<const Uint8*>(in + done * 2), AUDIO_F32SYS,
                         static_cast<Uint32>(n * 2 * sizeof(float)), SDL_MIX_MAXVOLUME);
      done += n;
    }
  }

  // Mixes the next frames of each playing channel into out, which must hold 2 * frames floats. The
  // buffer is cleared first because mixing adds to it, and so it is silence when nothing plays.
  void render(float* out, int frames) {
    auto n = static_cast<size_t>(std::max(frames, 0));
    std::fill(out, out + n * 2, 0.0f);
    std::lock_guard lock(m);
    for (size_t i = 0; i < playing.size();) {
      StatePtr& st = playing[i];
      int64_t pos = st->frame.load(std::memory_order_relaxed);
      bool done = false;
      if (st->reader) {
        // Only what the decoder has ready plays; a real-time device that
        // runs ahead of it hears silence and the position waits.
        if (scratch.size() < n * 2) scratch.resize(n * 2);
        size_t got = st->reader->take(scratch.data(), n, waitForStreams);
        mix(out, scratch.data(), got);
        pos += static_cast<int64_t>(got);
        done = st->reader->finished();
      } else {
        const std::vector<float>& src = st->sound->samples_;
        auto total = static_cast<int64_t>(src.size() / 2);
        auto take =
            static_cast<size_t>(std::clamp<int64_t>(total - pos, 0, static_cast<int64_t>(n)));
        // With 1000 frames in the sound, 900 played and 512 wanted, take is 100: the rest of the
        // output keeps what is there already and the channel is done.
        mix(out, src.data() + pos * 2, take);
        pos += static_cast<int64_t>(take);
        done = pos >= total;
      }
      st->frame.store(pos, std::memory_order_relaxed);
      if (done) {
        st->active.store(false);
        // Moving leaves an empty pointer in the slot, which the erase then removes; st must not be
        // used after this.
        ended.push_back(std::move(st));
        playing.erase(playing.begin() + static_cast<std::ptrdiff_t>(i));
      } else {
        ++i;
      }
    }
    // Keep the last frames handed out, for the spectrum.
    size_t first = n > HistoryFrames ? n - HistoryFrames : 0;
    // For n = 800, frames 288 to 799 are kept; a request below 512 overwrites just the oldest n.
    for (size_t f = first; f < n; ++f) {
      history[historyPos * 2] = out[f * 2];
      history[historyPos * 2 + 1] = out[f * 2 + 1];
      historyPos = (historyPos + 1) % HistoryFrames;
    }
  }

  // The caller holds the lock. Both lists are searched, as the channel may have finished but not
  // been announced yet.
  void remove(const StatePtr& st) {
    std::erase(playing, st);
    std::erase(ended, st);
  }
};

}  // namespace

double SoundChannel::position() const {
  if (!state || state->rate <= 0) return 0;
  return static_cast<double>(state->frame.load()) * 1000.0 / state->rate;
}

void SoundChannel::stop() {
  if (!state) return;
  // poll() may already have taken this state off the ended list; the flag still keeps its notice
  // back.
  state->stopped = true;
  state->active.store(false);
  // Once the state is removed under the lock, render() can no longer reach it. Only then may the
  // reader go, and outside the lock, since its destructor joins the decoding thread. A core that
  // is gone needs no removal.
  if (auto core = state->core.lock()) {
    std::lock_guard lock(core->m);
    core->remove(state);
  }
  // Out of the mixer now: the decoder of a recording can stop at once.
  state->reader.reset();
}

bool SoundChannel::playing() const { return state && state->active.load(); }

struct SoundMixer::Impl {
  AudioOutput* out = nullptr;
  int rate = 44100;
  std::shared_ptr<MixCore> core = std::make_shared<MixCore>();
  kiss_fftr_cfg fft = nullptr;
  std::array<float, SpectrumPoints> window{};
  ~Impl() {
    if (fft) kiss_fftr_free(fft);
  }
};

SoundMixer::SoundMixer(AudioOutput& output) : impl_(std::make_unique<Impl>()) {
  impl_->out = &output;
  impl_->rate = output.sampleRate() > 0 ? output.sampleRate() : 44100;
  // Set before setSource(), after which render() may run on another thread.
  impl_->core->waitForStreams = output.waitsForStreams();
  impl_->fft = kiss_fftr_alloc(SpectrumPoints, 0, nullptr, nullptr);
  for (int i = 0; i < SpectrumPoints; ++i) {
    // Hann window: 0 at i = 0, rising to 1 at i = 256. Tapered edges keep a tone from smearing
    // over distant bins.
    impl_->window[static_cast<size_t>(i)] =
        static_cast<float>(0.5 - 0.5 * std::cos(2 * M_PI * i / SpectrumPoints));
  }
  std::shared_ptr<MixCore> core = impl_->core;
  output.setSource([core](float* out, int frames) { core->render(out, frames); });
}

SoundMixer::~SoundMixer() {
  // After this the output no longer calls into the core.
  impl_->out->setSource({});
  std::lock_guard lock(impl_->core->m);
  for (auto& st : impl_->core->playing) st->active.store(false);
  impl_->core->playing.clear();
  impl_->core->ended.clear();
}

int SoundMixer::sampleRate() const { return impl_->rate; }

std::shared_ptr<SoundChannel> SoundMixer::play(std::shared_ptr<Sound> sound, double startMs) {
  if (!sound) {
    trace("play: no sound");
    return nullptr;
  }
  std::shared_ptr<const Sound> pcm = sound;
  // render() copies frames without converting, so the sound must be at the mixer's rate; the
  // converted copy belongs to this playback.
  if (sound->sampleRate() != impl_->rate) pcm = sound->resampled(impl_->rate);
  auto st = std::make_shared<SoundChannel::State>();
  st->sound = pcm;
  st->rate = impl_->rate;
  st->core = impl_->core;
  auto total = static_cast<int64_t>(pcm->frames());
  double start = std::isfinite(startMs) ? startMs : 0;
  // 500 ms at 44100 Hz is frame 22050. Negative starts become 0 and late ones total.
  st->frame = std::clamp<int64_t>(std::llround(start * impl_->rate / 1000.0), 0, total);
  auto channel = std::make_shared<SoundChannel>();
  channel->state = st;
  st->channel = channel;
  std::lock_guard lock(impl_->core->m);
  // Also taken by an empty sound. The notice waits for poll(), so the caller can add a listener
  // first.
  if (st->frame >= total) {
    st->active = false;
    impl_->core->ended.push_back(st);
  } else {
    impl_->core->playing.push_back(st);
  }
  return channel;
}

std::shared_ptr<SoundChannel> SoundMixer::playStream(std::shared_ptr<SoundStream> stream,
                                                     double startMs) {
  if (!stream) {
    trace("play: no recording");
    return nullptr;
  }
  auto st = std::make_shared<SoundChannel::State>();
  st->rate = impl_->rate;
  st->core = impl_->core;
  double start = std::isfinite(startMs) ? std::clamp(startMs, 0.0, stream->lengthMs()) : 0;
  st->frame = std::llround(start * impl_->rate / 1000.0);
  // Starts the decoding thread, before the lock is taken. The reader copies what it needs from the
  // stream and does not hold on to it.
  st->reader = std::make_unique<SoundStream::Reader>(*stream, start, impl_->rate);
  auto channel = std::make_shared<SoundChannel>();
  channel->state = st;
  st->channel = channel;
  std::lock_guard lock(impl_->core->m);
  if (start >= stream->lengthMs()) {
    st->active = false;
    impl_->core->ended.push_back(st);
  } else {
    impl_->core->playing.push_back(st);
  }
  return channel;
}

void SoundMixer::stopAll() {
  std::vector<StatePtr> all;
  {
    std::lock_guard lock(impl_->core->m);
    // The states leave the lists under the lock but are released when all goes out of scope, after
    // it, so a reader being joined does not hold up render().
    all.swap(impl_->core->playing);
    all.insert(all.end(), impl_->core->ended.begin(), impl_->core->ended.end());
    impl_->core->ended.clear();
  }
  for (auto& st : all) {
    st->stopped = true;
    st->active.store(false);
  }
}

size_t SoundMixer::playingCount() const {
  std::lock_guard lock(impl_->core->m);
  return impl_->core->playing.size();
}

std::array<float, 512> SoundMixer::computeSpectrum() const {
  std::array<float, 512> result{};
  std::array<float, HistoryFrames * 2> frames{};
  {
    std::lock_guard lock(impl_->core->m);
    if (impl_->core->playing.empty()) return result;
    // Oldest first.
    const auto& h = impl_->core->history;
    size_t p = impl_->core->historyPos;
    // With historyPos 100, frames 100 to 511 go to the front and 0 to 99 follow at frame 412.
    std::copy(h.begin() + static_cast<std::ptrdiff_t>(p * 2), h.end(), frames.begin());
    std::copy(h.begin(), h.begin() + static_cast<std::ptrdiff_t>(p * 2),
              frames.begin() + static_cast<std::ptrdiff_t>(h.size() - p * 2));
  }
  if (!impl_->fft) return result;
  std::array<kiss_fft_scalar, SpectrumPoints> in{};
  std::array<kiss_fft_cpx, SpectrumPoints / 2 + 1> bins{};
  // A Hann-windowed sine of amplitude A peaks at A * N / 4.
  const float scale = 4.0f / SpectrumPoints;
  for (size_t c = 0; c < 2; ++c) {
    for (size_t i = 0; i < SpectrumPoints; ++i) in[i] = frames[i * 2 + c] * impl_->window[i];
    // Runs on the copy, without the lock. 512 real inputs give 257 bins; the last one, at half the
    // sample rate, is left out below.
    kiss_fftr(impl_->fft, in.data(), bins.data());
    for (size_t k = 0; k < SpectrumPoints / 2; ++k) {
      // A full-scale sine on a bin reaches 512 / 4 = 128, and 128 * 4 / 512 = 1.
      float mag = std::hypot(bins[k].r, bins[k].i) * scale;
      result[c * 256 + k] = std::clamp(mag, 0.0f, 1.0f);
    }
  }
  return result;
}

void SoundMixer::poll() {
  std::vector<StatePtr> ended;
  {
    std::lock_guard lock(impl_->core->m);
    // The list is taken out and the lock released before an event is sent, because a listener may
    // call play() or stop(), which take the same lock.
    ended.swap(impl_->core->ended);
  }
  for (auto& st : ended) {
    if (st->stopped) continue;
    st->stopped = true;  // once
    if (auto channel = st->channel.lock()) {
      channel->dispatchEvent(Event(SoundChannel::SoundComplete));
    }
  }
}

}  // namespace rt
