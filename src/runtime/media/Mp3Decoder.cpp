/*
 * Turns MP3 data into interleaved stereo float in two stages: libmpg123 decodes to float at the
 * source's rate, and Conversion passes that through an SDL audio stream to two channels at the
 * target rate. A caller opens a file or a feed first, may seek, then calls read() until it reports
 * Done or Error. For a feed, read() answers NeedMore until feed() supplies bytes, and an empty
 * feed() marks their end. convert() uses the second stage alone.
 */
#include "runtime/media/Mp3Decoder.h"

#include <SDL.h>
#include <mpg123.h>

#include <mutex>

#include "runtime/app/Application.h"

namespace rt {

namespace {

// SDL's audio stream from one source format to interleaved stereo float.
struct Conversion {
  SDL_AudioStream* stream = nullptr;
  int rate = 0, channels = 0;
  ~Conversion() { reset(); }
  void reset() {
    if (stream) SDL_FreeAudioStream(stream);
    stream = nullptr;
    rate = channels = 0;
  }
  // Frees the previous stream with whatever it still held, so a caller that wants that tail
  // flushes first. After a failure rate and channels stay 0.
  bool start(int fromRate, int fromChannels, int toRate) {
    reset();
    stream = SDL_NewAudioStream(AUDIO_F32SYS, static_cast<Uint8>(fromChannels), fromRate,
                                AUDIO_F32SYS, 2, toRate);
    if (!stream) {
      trace(std::string("no audio conversion: ") + SDL_GetError());
      return false;
    }
    rate = fromRate;
    channels = fromChannels;
    return true;
  }
  void put(const float* in, size_t values) {
    if (stream && values > 0)
      SDL_AudioStreamPut(stream, in, static_cast<int>(values * sizeof(float)));
  }
  // Takes what the stream has ready; after flush() also what it held back.
  void take(std::vector<float>& out) {
    if (!stream) return;
    int available = SDL_AudioStreamAvailable(stream);
    if (available <= 0) return;
    size_t at = out.size();
    // SDL counts bytes, the vector floats. It grows for what is announced, then shrinks to what
    // arrived; a failed get adds nothing.
    out.resize(at + static_cast<size_t>(available) / sizeof(float));
    int got = SDL_AudioStreamGet(stream, out.data() + at, available);
    out.resize(at + static_cast<size_t>(got > 0 ? got : 0) / sizeof(float));
    // Whole frames only.
    out.resize(out.size() - out.size() % 2);
  }
  void flush(std::vector<float>& out) {
    if (!stream) return;
    SDL_AudioStreamFlush(stream);
    take(out);
  }
};

}  // namespace

struct Mp3Decoder::Impl {
  mpg123_handle* h = nullptr;
  bool opened = false;
  bool feeding = false;
  // Set by an empty feed(); tells read() that a request for more input means the end.
  bool fedAll = false;
  Conversion conversion;
  std::vector<unsigned char> buf = std::vector<unsigned char>(32 * 1024);
  ~Impl() {
    if (h) {
      if (opened) mpg123_close(h);
      mpg123_delete(h);
    }
  }
};

Mp3Decoder::Mp3Decoder(int targetRate)
    : impl_(std::make_unique<Impl>()), targetRate_(targetRate > 0 ? targetRate : 44100) {
  static std::once_flag once;
  std::call_once(once, [] { mpg123_init(); });
  int err = MPG123_OK;
  impl_->h = mpg123_new(nullptr, &err);
  if (!impl_->h) return;
  mpg123_param(impl_->h, MPG123_ADD_FLAGS, MPG123_QUIET | MPG123_GAPLESS, 0);
  // Clears mpg123's format list, then admits float output alone at the rates it lists, so read()
  // may treat the buffer as floats.
  mpg123_format_none(impl_->h);
  const long* rates = nullptr;
  size_t count = 0;
  mpg123_rates(&rates, &count);
  for (size_t i = 0; i < count; ++i)
    mpg123_format(impl_->h, rates[i], MPG123_MONO | MPG123_STEREO, MPG123_ENC_FLOAT_32);
}

Mp3Decoder::~Mp3Decoder() = default;

std::string Mp3Decoder::lastError() const {
  return impl_->h ? mpg123_strerror(impl_->h) : "cannot start the MP3 decoder";
}

bool Mp3Decoder::openFile(const std::string& path, std::string* error) {
  if (!impl_->h || mpg123_open(impl_->h, path.c_str()) != MPG123_OK) {
    if (error) *error = impl_->h ? "cannot open " + path : "cannot start the MP3 decoder";
    return false;
  }
  // Set before the format check, so that the destructor closes the file even when that check
  // fails.
  impl_->opened = true;
  long rate = 0;
  int channels = 0, encoding = 0;
  if (mpg123_getformat(impl_->h, &rate, &channels, &encoding) != MPG123_OK || rate <= 0) {
    if (error) *error = "not an MP3 sound: " + path;
    return false;
  }
  sourceRate_ = static_cast<int>(rate);
  return true;
}

bool Mp3Decoder::openFeed(std::string* error) {
  if (!impl_->h || mpg123_open_feed(impl_->h) != MPG123_OK) {
    if (error) *error = "the MP3 decoder offers no float output";
    return false;
  }
  impl_->opened = true;
  impl_->feeding = true;
  return true;
}

bool Mp3Decoder::feed(const uint8_t* data, size_t size) {
  if (size == 0) {
    impl_->fedAll = true;
    return true;
  }
  return mpg123_feed(impl_->h, data, size) == MPG123_OK;
}

bool Mp3Decoder::seek(int64_t sourceFrame) {
  // Drops what the converter held from the old position, so it cannot sound at the new one.
  impl_->conversion.reset();
  return sourceFrame <= 0 || mpg123_seek(impl_->h, static_cast<off_t>(sourceFrame), SEEK_SET) >= 0;
}

Mp3Decoder::Status Mp3Decoder::read(std::vector<float>& out) {
  Impl& d = *impl_;
  for (;;) {
    size_t got = 0;
    int r = mpg123_read(d.h, d.buf.data(), d.buf.size(), &got);
    if (r == MPG123_NEW_FORMAT) {
      long rate = 0;
      int channels = 0, encoding = 0;
      mpg123_getformat(d.h, &rate, &channels, &encoding);
      if (sourceRate_ != 0 && rate != sourceRate_ && d.conversion.stream)
        trace("MP3 changes its sample rate; following it");
      // The tail of the old format comes out before its stream is freed; the next data starts a
      // new one.
      d.conversion.flush(out);
      d.conversion.reset();
      if (rate > 0) sourceRate_ = static_cast<int>(rate);
      continue;
    }
    // Looked at before the result code, because data can come along with a code other than
    // MPG123_OK.
    if (got > 0) {
      long rate = 0;
      int channels = 0, encoding = 0;
      mpg123_getformat(d.h, &rate, &channels, &encoding);
      if (channels == 1 || channels == 2) {
        if (!d.conversion.stream || d.conversion.channels != channels ||
            d.conversion.rate != rate) {
          d.conversion.flush(out);
          if (!d.conversion.start(static_cast<int>(rate), channels, targetRate_))
            return Status::Error;
        }
        // A full buffer of 32768 bytes is 8192 floats, or 4096 stereo frames. Values that do not
        // fill a frame are left off, so the channels stay in step.
        size_t values = got / sizeof(float);
        d.conversion.put(reinterpret_cast<const float*>(d.buf.data()),
                         values - values % static_cast<size_t>(channels));
        d.conversion.take(out);
      }
    }
    if (r == MPG123_OK) return Status::More;
    if (r == MPG123_NEED_MORE) {
      // More input is asked for only while the feed is still open; for a file or a closed feed the
      // same code ends the sound.
      if (d.feeding && !d.fedAll) return Status::NeedMore;
      d.conversion.flush(out);
      return Status::Done;
    }
    d.conversion.flush(out);
    return r == MPG123_DONE ? Status::Done : Status::Error;
  }
}

std::vector<float> Mp3Decoder::convert(const std::vector<float>& in, int fromRate, int toRate) {
  if (fromRate == toRate) return in;
  std::vector<float> out;
  Conversion c;
  if (fromRate <= 0 || toRate <= 0 || !c.start(fromRate, 2, toRate)) return out;
  // In slices: SDL takes at most an int's worth of bytes at once.
  constexpr size_t Slice = 1 << 20;
  // 1048576 floats are 524288 whole stereo frames, so the cut between two slices falls between
  // frames.
  for (size_t at = 0; at < in.size(); at += Slice) {
    c.put(in.data() + at, std::min(Slice, in.size() - at));
    c.take(out);
  }
  c.flush(out);
  return out;
}

}  // namespace rt
