#include "runtime/media/ImageDecoder.h"

#include <SDL.h>
#include <SDL_image.h>
#include <cairo.h>

#include <algorithm>
#include <cmath>
#include <condition_variable>
#include <cstdio>
#include <deque>
#include <mutex>
#include <new>
#include <thread>
#include <utility>

#include "runtime/display/BitmapData.h"
#include "runtime/io/Files.h"
#include "runtime/media/ImageHeader.h"

namespace rt {

namespace {

void initImageCodecs() {
  static std::once_flag once;
  std::call_once(once, [] {
    int want = IMG_INIT_PNG | IMG_INIT_JPG;
    // Missing codecs show up later as a decoding error with SDL's reason.
    IMG_Init(want);
  });
}

std::shared_ptr<BitmapData> toBitmap(SDL_Surface* loaded, std::string* error) {
  SDL_Surface* argb = SDL_ConvertSurfaceFormat(loaded, SDL_PIXELFORMAT_ARGB8888, 0);
  if (!argb) {
    if (error) *error = std::string("cannot convert the picture: ") + SDL_GetError();
    return nullptr;
  }
  std::shared_ptr<BitmapData> picture;
  if (argb->w > 0 && argb->h > 0 && SDL_LockSurface(argb) == 0) {
    picture = std::make_shared<BitmapData>(argb->w, argb->h);
    uint32_t* dst = picture->pixels();
    const auto* base = static_cast<const uint8_t*>(argb->pixels);
    for (int y = 0; y < argb->h; ++y) {
      const auto* row =
          reinterpret_cast<const uint32_t*>(base + static_cast<size_t>(y) * argb->pitch);
      uint32_t* out = dst + static_cast<size_t>(y) * argb->w;
      for (int x = 0; x < argb->w; ++x) out[x] = premultiply(row[x]);
    }
    SDL_UnlockSurface(argb);
  } else if (error) {
    *error = "empty picture";
  }
  SDL_FreeSurface(argb);
  return picture;
}

// `picture` drawn at `scale` with the filter a frame uses for a smoothed
// picture, the size rounded as `round` does: the pixels come out as that
// frame shows them when it draws the whole picture scaled at a whole pixel.
std::shared_ptr<BitmapData> scaledBy(const BitmapData& picture, double scale,
                                     double (*round)(double)) {
  const int w = std::max(1, static_cast<int>(round(picture.width() * scale)));
  const int h = std::max(1, static_cast<int>(round(picture.height() * scale)));
  auto out = std::make_shared<BitmapData>(w, h);
  cairo_t* cr = cairo_create(out->surface());
  cairo_scale(cr, scale, scale);
  cairo_set_source_surface(cr, picture.surface(), 0, 0);
  cairo_pattern_set_filter(cairo_get_source(cr), CAIRO_FILTER_GOOD);
  cairo_rectangle(cr, 0, 0, picture.width(), picture.height());
  cairo_fill(cr);
  cairo_destroy(cr);
  cairo_surface_flush(out->surface());
  out->markDirty();
  return out;
}

std::shared_ptr<BitmapData> turned(const BitmapData& picture, int turns) {
  const int w = picture.width(), h = picture.height();
  const bool across = turns % 2 == 1;
  auto out = std::make_shared<BitmapData>(across ? h : w, across ? w : h);
  const uint32_t* src = picture.pixels();
  uint32_t* dst = out->pixels();
  const int ow = out->width();
  for (int y = 0; y < h; ++y) {
    const uint32_t* row = src + static_cast<size_t>(y) * w;
    for (int x = 0; x < w; ++x) {
      int ox = x, oy = y;
      if (turns == 1) {
        ox = h - 1 - y;
        oy = x;
      } else if (turns == 2) {
        ox = w - 1 - x;
        oy = h - 1 - y;
      } else if (turns == 3) {
        ox = y;
        oy = w - 1 - x;
      }
      dst[static_cast<size_t>(oy) * ow + ox] = row[x];
    }
  }
  return out;
}

// The picture scaled and turned clockwise by quarter turns. Made smaller, it
// is scaled first (fewer pixels to turn); made larger, it is turned first, as
// a frame that shows the turned picture scaled does, and its size covers every
// pixel that frame touches.
std::shared_ptr<BitmapData> shaped(std::shared_ptr<BitmapData> picture,
                                   const ImageDecoder::Shape& shape) {
  double scale = std::clamp(shape.scale, 1e-3, ImageDecoder::MaxUpscale);
  // Never more pixels out than a picture may have.
  const double pixels = static_cast<double>(picture->width()) * picture->height();
  if (scale > 1 && pixels * scale * scale > static_cast<double>(ImageHeader::kMaxPixels))
    scale = std::max(1.0, std::sqrt(static_cast<double>(ImageHeader::kMaxPixels) / pixels));
  const int turns = ((shape.quarterTurns % 4) + 4) % 4;
  if (scale < 1) picture = scaledBy(*picture, scale, [](double v) { return std::round(v); });
  if (turns != 0) picture = turned(std::as_const(*picture), turns);
  if (scale > 1) picture = scaledBy(*picture, scale, [](double v) { return std::ceil(v - 1e-6); });
  picture->setScale(scale);
  return picture;
}

}  // namespace

std::shared_ptr<BitmapData> ImageDecoder::decodeNow(const uint8_t* data, size_t size,
                                                    std::string* error) {
  if (!data || size == 0) {
    if (error) *error = "no picture data";
    return nullptr;
  }
  if (size > static_cast<size_t>(INT32_MAX)) {
    if (error) *error = "picture data too large";
    return nullptr;
  }
  // Measured before anything is decoded: the decoder would allocate whatever
  // the header claims, long before it finds the pixels missing.
  auto header = ImageHeader::read(data, size);
  if (!header) {
    if (error) *error = "not a PNG or JPEG picture, or its header is cut";
    return nullptr;
  }
  if (!ImageHeader::acceptable(*header)) {
    if (error)
      *error = "picture too large: " + std::to_string(header->width) + "x" +
               std::to_string(header->height) + " (at most " +
               std::to_string(ImageHeader::kMaxSide) + " a side and " +
               std::to_string(ImageHeader::kMaxPixels) + " pixels)";
    return nullptr;
  }
  initImageCodecs();
  SDL_RWops* rw = SDL_RWFromConstMem(data, static_cast<int>(size));
  if (!rw) {
    if (error) *error = SDL_GetError();
    return nullptr;
  }
  SDL_Surface* loaded = IMG_Load_RW(rw, 1);
  if (!loaded) {
    if (error) *error = std::string("cannot decode the picture: ") + IMG_GetError();
    return nullptr;
  }
  std::shared_ptr<BitmapData> picture;
  if (!ImageHeader::acceptable({loaded->w, loaded->h})) {
    if (error) *error = "picture too large once decoded";
    SDL_FreeSurface(loaded);
    return nullptr;
  }
  try {
    picture = toBitmap(loaded, error);
  } catch (const std::bad_alloc&) {
    if (error) *error = "picture too large";
  }
  SDL_FreeSurface(loaded);
  return picture;
}

struct ImageDecoder::Impl {
  struct Job {
    uint64_t id = 0;
    std::vector<uint8_t> bytes;
    std::string path;                  // a file to decode, read here
    std::vector<std::string> measure;  // files whose headers are wanted
    bool isMeasure = false;
    std::optional<Shape> shape;
  };
  struct Result {
    uint64_t id = 0;
    std::shared_ptr<BitmapData> picture;
    std::string error;
    std::vector<std::optional<ImageHeader::Size>> sizes;
  };

  std::mutex m;
  std::condition_variable wake;
  std::deque<Job> jobs;
  std::deque<Result> results;
  bool quit = false;
  std::thread worker;

  // User-interface thread only: callbacks waiting for their result, by request order.
  struct Waiting {
    uint64_t id = 0;
    std::shared_ptr<SlotState> state;
    Done done;
    Measured measured;
  };
  std::deque<Waiting> waiting;
  uint64_t nextId = 1;

  // Forgets cancelled decodes, and the jobs of those not yet started.
  void dropCancelled() {
    std::vector<uint64_t> cancelled;
    for (const auto& w : waiting) {
      if (!w.state->active) cancelled.push_back(w.id);
    }
    if (cancelled.empty()) return;
    std::erase_if(waiting, [](const Waiting& w) { return !w.state->active; });
    std::lock_guard lock(m);
    std::erase_if(jobs, [&](const Job& j) {
      return std::find(cancelled.begin(), cancelled.end(), j.id) != cancelled.end();
    });
  }

  Connection submit(Job job, Done done, Measured measured);

  // The size a picture file's header gives; the header lies within its
  // first bytes (a JPEG's after its other segments: then the whole file).
  static std::optional<ImageHeader::Size> measureFile(const std::string& path) {
    constexpr size_t Head = 64 * 1024;
    std::vector<uint8_t> head(Head);
    std::FILE* f = std::fopen(path.c_str(), "rb");
    if (!f) return std::nullopt;
    size_t got = std::fread(head.data(), 1, Head, f);
    std::fclose(f);
    // A header found says enough, also when it is refused: a picture too
    // large is never read further.
    auto size = ImageHeader::read(head.data(), got);
    if (!size && got == Head) {
      auto whole = Files::readAbsolute(path);
      if (whole) size = ImageHeader::read(whole->data(), whole->size());
    }
    if (size && !ImageHeader::acceptable(*size)) return std::nullopt;
    return size;
  }

  void run() {
    for (;;) {
      Job job;
      {
        std::unique_lock lock(m);
        wake.wait(lock, [this] { return quit || !jobs.empty(); });
        if (quit) return;
        job = std::move(jobs.front());
        jobs.pop_front();
      }
      Result r;
      r.id = job.id;
      if (job.isMeasure) {
        r.sizes.reserve(job.measure.size());
        for (const auto& path : job.measure) r.sizes.push_back(measureFile(path));
      } else {
        if (!job.path.empty()) {
          auto bytes = Files::readAbsolute(job.path);
          if (bytes) job.bytes = std::move(*bytes);
        }
        if (!job.path.empty() && job.bytes.empty()) {
          r.error = "cannot read " + job.path;
        } else {
          r.picture = decodeNow(job.bytes.data(), job.bytes.size(), &r.error);
          if (r.picture && job.shape) {
            try {
              r.picture = shaped(std::move(r.picture), *job.shape);
            } catch (const std::bad_alloc&) {
              r.picture.reset();
              r.error = "picture too large";
            }
          }
        }
      }
      job.bytes = {};
      std::lock_guard lock(m);
      results.push_back(std::move(r));
    }
  }
};

ImageDecoder::ImageDecoder() : impl_(std::make_unique<Impl>()) {}

ImageDecoder::~ImageDecoder() {
  {
    std::lock_guard lock(impl_->m);
    impl_->quit = true;
    impl_->jobs.clear();
  }
  impl_->wake.notify_all();
  if (impl_->worker.joinable()) impl_->worker.join();
}

Connection ImageDecoder::decode(std::vector<uint8_t> bytes, Done done) {
  Impl::Job job;
  job.bytes = std::move(bytes);
  return impl_->submit(std::move(job), std::move(done), nullptr);
}

Connection ImageDecoder::decodeFile(std::string path, Done done) {
  Impl::Job job;
  job.path = std::move(path);
  return impl_->submit(std::move(job), std::move(done), nullptr);
}

Connection ImageDecoder::decodeFile(std::string path, Shape shape, Done done) {
  Impl::Job job;
  job.path = std::move(path);
  job.shape = shape;
  return impl_->submit(std::move(job), std::move(done), nullptr);
}

Connection ImageDecoder::measureFiles(std::vector<std::string> paths, Measured done) {
  Impl::Job job;
  job.measure = std::move(paths);
  job.isMeasure = true;
  return impl_->submit(std::move(job), nullptr, std::move(done));
}

Connection ImageDecoder::Impl::submit(Job job, Done done, Measured measured) {
  dropCancelled();
  uint64_t id = nextId++;
  auto state = std::make_shared<SlotState>();
  waiting.push_back({id, state, std::move(done), std::move(measured)});
  job.id = id;
  {
    std::lock_guard lock(m);
    jobs.push_back(std::move(job));
    // The worker starts with the first picture, so that processes that never
    // decode one keep no thread.
    if (!worker.joinable()) worker = std::thread([this] { run(); });
  }
  wake.notify_one();
  return Connection(state);
}

void ImageDecoder::poll() {
  impl_->dropCancelled();
  std::deque<Impl::Result> finished;
  {
    std::lock_guard lock(impl_->m);
    finished.swap(impl_->results);
  }
  // One worker finishes jobs in request order, so results match the front of `waiting`.
  for (auto& r : finished) {
    while (!impl_->waiting.empty() && impl_->waiting.front().id < r.id) {
      impl_->waiting.pop_front();
    }
    if (impl_->waiting.empty() || impl_->waiting.front().id != r.id) continue;
    Impl::Waiting w = std::move(impl_->waiting.front());
    impl_->waiting.pop_front();
    // A callback earlier in this poll may have cancelled this one.
    if (!w.state->active) continue;
    w.state->active = false;
    if (w.measured) {
      w.measured(std::move(r.sizes));
    } else if (w.done) {
      w.done(std::move(r.picture), std::move(r.error));
    }
  }
}

size_t ImageDecoder::pending() const {
  return static_cast<size_t>(std::count_if(impl_->waiting.begin(), impl_->waiting.end(),
                                           [](const auto& w) { return w.state->active; }));
}

}  // namespace rt
