/*
 * Plays long MP3 recordings without holding them decoded. open() reads a file's rate and length
 * and keeps no handle. Each Reader then opens the file again on a thread of its own, which decodes
 * into a ring of fixed size and waits while the ring is full; take() empties it from the other
 * side. One lock and one condition variable serve both directions, and eof and quit carry the end
 * of the data one way and the wish to stop the other.
 */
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
#include "runtime/media/Mp3Decoder.h"

namespace rt {

namespace {

// A libmpg123 handle for walking a file's headers: the length and rate.
struct Handle {
  mpg123_handle* h = nullptr;
  Handle() {
    static std::once_flag once;
    std::call_once(once, [] { mpg123_init(); });
    int err = MPG123_OK;
    h = mpg123_new(nullptr, &err);
    if (!h) return;
    mpg123_param(h, MPG123_ADD_FLAGS, MPG123_QUIET | MPG123_GAPLESS, 0);
    // Mp3Decoder sets the same formats, so the frames counted here match the ones it seeks by.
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

}  // namespace

std::shared_ptr<SoundStream> SoundStream::open(const std::string& path, std::string* error) {
  auto fail = [&](const std::string& why) -> std::shared_ptr<SoundStream> {
    if (error) *error = why;
    return nullptr;
  };
  // Closes the file on each way out, including the early failures.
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
  // No more frames will come; set at the end and also after a failed open or seek.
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
        // With capacity 10, head 8 and count 1 the next frames go to 9, 0, 1 and so on.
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

  // Needed on the failure paths too: without it a waiting take() would sit out its timeout and the
  // channel would not end.
  void finish() {
    std::lock_guard lock(m);
    eof = true;
    cv.notify_all();
  }

  void run() {
    Mp3Decoder decoder(targetRate);
    std::string error;
    if (!decoder.openFile(path, &error)) {
      trace("cannot open the recording: " + error);
      finish();
      return;
    }
    if (startSample > 0 && !decoder.seek(startSample)) {
      trace("cannot seek in the recording: " + decoder.lastError());
      finish();
      return;
    }
    std::vector<float> out;
    for (;;) {
      {
        std::lock_guard lock(m);
        // push() looks at quit as well, but a read that yields no samples skips it.
        if (quit) return;
      }
      out.clear();
      auto status = decoder.read(out);
      if (!out.empty() && !push(out.data(), out.size() / 2)) return;
      if (status == Mp3Decoder::Status::More) continue;
      // A damaged frame ends the recording here; what was decoded plays.
      if (status == Mp3Decoder::Status::Error)
        trace("recording ends early: " + decoder.lastError());
      break;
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
  // 1500 ms of a 44100 Hz source is frame 66150. The position is in the source's frames because
  // seek() works before the rate conversion.
  d.startSample = std::min<int64_t>(std::llround(start * d.sourceRate / 1000.0), stream.frames_);
  d.capacity = static_cast<size_t>(AheadSeconds * d.targetRate);
  d.ring.assign(d.capacity * 2, 0.0f);
  // Started last, since run() reads the fields above without the lock. The thread refers to the
  // Impl on the heap, which the destructor keeps until the join.
  d.worker = std::thread([&d] { d.run(); });
}

SoundStream::Reader::~Reader() {
  {
    std::lock_guard lock(impl_->m);
    // Changed under the lock so that a worker about to wait in push() cannot miss it; the lock is
    // released before the join because the worker needs it to get out.
    impl_->quit = true;
    impl_->cv.notify_all();
  }
  if (impl_->worker.joinable()) impl_->worker.join();
}

size_t SoundStream::Reader::take(float* out, size_t frames, bool wait) {
  Impl& d = *impl_;
  std::unique_lock lock(d.m);
  // The wait is capped at the capacity, as a request larger than the ring could otherwise never be
  // met.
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
  // eof can be set while frames still wait, so the end also needs an empty ring.
  return impl_->eof && impl_->count == 0;
}

size_t SoundStream::Reader::buffered() const {
  std::lock_guard lock(impl_->m);
  return impl_->count;
}

}  // namespace rt
