#include "runtime/media/SoundStream.h"

#include <mpg123.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <condition_variable>
#include <mutex>
#include <thread>
#include <vector>

#include "runtime/app/Application.h"

namespace rt {

namespace {

struct Handle {
  mpg123_handle* h = nullptr;
  Handle() {
    static std::once_flag once;
    std::call_once(once, [] { mpg123_init(); });
    int err = MPG123_OK;
    h = mpg123_new(nullptr, &err);
    if (!h) return;
    mpg123_param(h, MPG123_ADD_FLAGS, MPG123_QUIET | MPG123_GAPLESS, 0);
    // Float output at the stream's own rate, mono or stereo; resampled here.
    mpg123_format_none(h);
    const long* rates = nullptr;
    size_t count = 0;
    mpg123_rates(&rates, &count);
    for (size_t i = 0; i < count; ++i)
      mpg123_format(h, rates[i], MPG123_MONO | MPG123_STEREO, MPG123_ENC_FLOAT_32);
  }
  ~Handle() {
    if (h) {
      mpg123_close(h);
      mpg123_delete(h);
    }
  }
  Handle(const Handle&) = delete;
  Handle& operator=(const Handle&) = delete;
};

// Linear interpolation from one rate to another over a stream of chunks; the
// last frame of each chunk is carried into the next.
class Resampler {
 public:
  Resampler(int from, int to) : step_(static_cast<double>(from) / to), same_(from == to) {}
  void process(const float* in, size_t n, std::vector<float>& out) {
    if (same_) {
      out.insert(out.end(), in, in + n * 2);
      return;
    }
    if (n == 0) return;
    if (!havePrev_) {
      prev_[0] = in[0];
      prev_[1] = in[1];
      havePrev_ = true;
    }
    // s[0] is the carried frame, s[1..n] the chunk.
    auto sample = [&](size_t i, size_t c) { return i == 0 ? prev_[c] : in[(i - 1) * 2 + c]; };
    while (pos_ + 1 <= static_cast<double>(n)) {
      auto i0 = static_cast<size_t>(pos_);
      auto f = static_cast<float>(pos_ - static_cast<double>(i0));
      for (size_t c = 0; c < 2; ++c) {
        float a = sample(i0, c);
        float b = sample(i0 + 1, c);
        out.push_back(a + (b - a) * f);
      }
      pos_ += step_;
    }
    pos_ -= static_cast<double>(n);
    prev_[0] = in[(n - 1) * 2];
    prev_[1] = in[(n - 1) * 2 + 1];
  }

 private:
  double step_;
  bool same_;
  double pos_ = 0;
  float prev_[2] = {0, 0};
  bool havePrev_ = false;
};

}  // namespace

std::shared_ptr<SoundStream> SoundStream::open(const std::string& path, std::string* error) {
  auto fail = [&](const std::string& why) -> std::shared_ptr<SoundStream> {
    if (error) *error = why;
    return nullptr;
  };
  Handle mh;
  if (!mh.h) return fail("cannot start the MP3 decoder");
  if (mpg123_open(mh.h, path.c_str()) != MPG123_OK) return fail("cannot open " + path);
  long rate = 0;
  int channels = 0, encoding = 0;
  if (mpg123_getformat(mh.h, &rate, &channels, &encoding) != MPG123_OK || rate <= 0)
    return fail("not an MP3 sound: " + path);
  // A LAME tag (its encoder delay is known then) gives the exact length at
  // once; without one the length is only guessed from the file's size, so
  // walk the frame headers (no decoding) for it.
  long delay = -1;
  double unused = 0;
  if (mpg123_getstate(mh.h, MPG123_ENC_DELAY, &delay, &unused) != MPG123_OK || delay < 0) {
    if (mpg123_scan(mh.h) != MPG123_OK) return fail("cannot read " + path);
  }
  off_t samples = mpg123_length(mh.h);
  if (samples <= 0) return fail("not an MP3 sound: " + path);
  auto s = std::make_shared<SoundStream>();
  s->path_ = path;
  s->rate_ = static_cast<int>(rate);
  s->frames_ = static_cast<int64_t>(samples);
  return s;
}

double SoundStream::lengthMs() const {
  return rate_ > 0 ? static_cast<double>(frames_) * 1000.0 / rate_ : 0;
}

struct SoundStream::Reader::Impl {
  std::string path;
  int64_t startSample = 0;
  int sourceRate = 44100;
  int targetRate = 44100;
  size_t capacity = 0;  // frames

  mutable std::mutex m;
  std::condition_variable cv;
  std::vector<float> ring;  // interleaved stereo, capacity frames
  size_t head = 0;          // first frame not yet taken
  size_t count = 0;         // frames waiting
  bool eof = false;
  bool quit = false;
  std::thread worker;

  // Puts frames into the ring, waiting while it is full. False once asked to quit.
  bool push(const float* in, size_t n) {
    while (n > 0) {
      std::unique_lock lock(m);
      cv.wait(lock, [&] { return quit || count < capacity; });
      if (quit) return false;
      size_t room = std::min(n, capacity - count);
      for (size_t i = 0; i < room; ++i) {
        size_t at = (head + count + i) % capacity;
        ring[at * 2] = in[i * 2];
        ring[at * 2 + 1] = in[i * 2 + 1];
      }
      count += room;
      in += room * 2;
      n -= room;
      cv.notify_all();
    }
    return true;
  }

  void finish() {
    std::lock_guard lock(m);
    eof = true;
    cv.notify_all();
  }

  void run() {
    Handle mh;
    if (!mh.h || mpg123_open(mh.h, path.c_str()) != MPG123_OK) {
      trace("cannot open the recording " + path);
      finish();
      return;
    }
    long rate = 0;
    int channels = 0, encoding = 0;
    mpg123_getformat(mh.h, &rate, &channels, &encoding);
    if (startSample > 0 && mpg123_seek(mh.h, static_cast<off_t>(startSample), SEEK_SET) < 0) {
      trace(std::string("cannot seek in the recording: ") + mpg123_strerror(mh.h));
      finish();
      return;
    }
    Resampler resampler(sourceRate, targetRate);
    std::vector<unsigned char> buf(32 * 1024);
    std::vector<float> stereo, out;
    for (;;) {
      {
        std::lock_guard lock(m);
        if (quit) return;
      }
      size_t got = 0;
      int r = mpg123_read(mh.h, buf.data(), buf.size(), &got);
      if (r == MPG123_NEW_FORMAT) {
        mpg123_getformat(mh.h, &rate, &channels, &encoding);
        continue;
      }
      if (got > 0 && (channels == 1 || channels == 2)) {
        const auto* f = reinterpret_cast<const float*>(buf.data());
        size_t values = got / sizeof(float);
        stereo.clear();
        if (channels == 1) {
          for (size_t i = 0; i < values; ++i) {
            stereo.push_back(f[i]);
            stereo.push_back(f[i]);
          }
        } else {
          stereo.assign(f, f + values - values % 2);
        }
        out.clear();
        resampler.process(stereo.data(), stereo.size() / 2, out);
        if (!push(out.data(), out.size() / 2)) return;
      }
      if (r == MPG123_DONE) break;
      if (r != MPG123_OK) {
        // A damaged frame ends the recording here; what was decoded plays.
        trace(std::string("recording ends early: ") + mpg123_strerror(mh.h));
        break;
      }
    }
    finish();
  }
};

SoundStream::Reader::Reader(const SoundStream& stream, double startMs, int targetRate)
    : impl_(std::make_unique<Impl>()) {
  Impl& d = *impl_;
  d.path = stream.path();
  d.sourceRate = stream.sourceRate() > 0 ? stream.sourceRate() : 44100;
  d.targetRate = targetRate > 0 ? targetRate : 44100;
  double start = std::isfinite(startMs) ? std::max(0.0, startMs) : 0;
  d.startSample = std::min<int64_t>(std::llround(start * d.sourceRate / 1000.0), stream.frames_);
  d.capacity = static_cast<size_t>(AheadSeconds * d.targetRate);
  d.ring.assign(d.capacity * 2, 0.0f);
  d.worker = std::thread([&d] { d.run(); });
}

SoundStream::Reader::~Reader() {
  {
    std::lock_guard lock(impl_->m);
    impl_->quit = true;
    impl_->cv.notify_all();
  }
  if (impl_->worker.joinable()) impl_->worker.join();
}

size_t SoundStream::Reader::take(float* out, size_t frames, bool wait) {
  Impl& d = *impl_;
  std::unique_lock lock(d.m);
  if (wait) {
    // Bounded: a decoder that stalls costs a pause, never a hang.
    d.cv.wait_for(lock, std::chrono::seconds(2),
                  [&] { return d.count >= std::min(frames, d.capacity) || d.eof; });
  }
  size_t n = std::min(frames, d.count);
  for (size_t i = 0; i < n; ++i) {
    size_t at = (d.head + i) % d.capacity;
    out[i * 2] = d.ring[at * 2];
    out[i * 2 + 1] = d.ring[at * 2 + 1];
  }
  d.head = (d.head + n) % d.capacity;
  d.count -= n;
  if (n > 0) d.cv.notify_all();
  return n;
}

bool SoundStream::Reader::finished() const {
  std::lock_guard lock(impl_->m);
  return impl_->eof && impl_->count == 0;
}

size_t SoundStream::Reader::buffered() const {
  std::lock_guard lock(impl_->m);
  return impl_->count;
}

}  // namespace rt
