#include "object/AssetsManager.h"

#include <algorithm>
#include <array>
#include <map>
#include <mutex>
#include <string>

#include "quorvia/assets/AssetTable.h"
#include "quorvia/assets/EmbeddedAssets.h"
#include "runtime/app/Application.h"
#include "runtime/display/Bitmap.h"
#include "runtime/display/BitmapData.h"
#include "runtime/media/ImageDecoder.h"
#include "runtime/media/Sound.h"

namespace quorvia {

namespace assets_detail {

struct PictureSlot {
  const char* entry;
  const char* file;
  const assets::EmbeddedFile* embedded = nullptr;
  // The same picture drawn at 2x and 3x ("name@2x.png"), for dense screens.
  const assets::EmbeddedFile* denser[2] = {nullptr, nullptr};
  // Decoded on first use, one per scale.
  std::shared_ptr<rt::BitmapData> pixels[3];
};

struct SoundSlot {
  const char* entry;
  const char* file;
  const assets::EmbeddedFile* embedded = nullptr;
  std::map<int, std::shared_ptr<rt::Sound>> decoded;  // by sample rate
};

}  // namespace assets_detail

namespace {

using assets_detail::PictureSlot;
using assets_detail::SoundSlot;

// The position of every picture entry in the catalogue.
enum class Index : size_t {
#define QUORVIA_ASSET_INDEX(entry, file) entry,
  QUORVIA_PICTURE_ENTRIES(QUORVIA_ASSET_INDEX)
#undef QUORVIA_ASSET_INDEX
      count
};

constexpr size_t kPictureCount = static_cast<size_t>(Index::count);

struct Catalogue {
  std::array<PictureSlot, kPictureCount> pictures{{
#define QUORVIA_ASSET_SLOT(entry, file) {#entry, file},
      QUORVIA_PICTURE_ENTRIES(QUORVIA_ASSET_SLOT)
#undef QUORVIA_ASSET_SLOT
  }};
  std::array<PictureClass, kPictureCount> classes;
#define QUORVIA_ASSET_SOUND(entry, file) SoundSlot sound{#entry, file};
  QUORVIA_SOUND_ENTRIES(QUORVIA_ASSET_SOUND)
#undef QUORVIA_ASSET_SOUND
  // Decoding may be asked for from any thread; one lock keeps each file
  // decoded once.
  std::mutex mutex;
  size_t decodes = 0;

  Catalogue();
};

// Never destroyed: panels let pictures go when they are destroyed themselves,
// and a root kept by a static (a harness) is destroyed after every static of
// this file would be.
Catalogue& catalogue() {
  static Catalogue* instance = new Catalogue;
  return *instance;
}

}  // namespace

namespace {

template <size_t... I>
std::array<PictureClass, kPictureCount> makeClasses(std::array<PictureSlot, kPictureCount>& slots,
                                                    std::index_sequence<I...>) {
  return {PictureClass(&slots[I])...};
}

Catalogue::Catalogue() : classes(makeClasses(pictures, std::make_index_sequence<kPictureCount>{})) {
  for (PictureSlot& slot : pictures) {
    slot.embedded = assets::find(slot.file);
    if (!slot.embedded) rt::trace(std::string("AssetsManager: ") + slot.file + " is not built in");
    for (int scale = 2; scale <= 3; ++scale) {
      std::string name = slot.file;
      name.insert(name.rfind('.'), "@" + std::to_string(scale) + "x");
      slot.denser[scale - 2] = assets::find(name);
    }
  }
  sound.embedded = assets::find(sound.file);
  if (!sound.embedded) rt::trace(std::string("AssetsManager: ") + sound.file + " is not built in");
}

PictureClass pictureAt(Index index) { return catalogue().classes[static_cast<size_t>(index)]; }

}  // namespace

std::shared_ptr<rt::BitmapData> PictureClass::bitmapData() const {
  Catalogue& cat = catalogue();
  // The artwork of the application's density: the nearest scale at or above it.
  int scale = rt::Application::exists() ? rt::Application::current().artworkScale() : 1;
  if (scale > 1 && !slot_->denser[scale - 2]) scale = 1;
  std::lock_guard<std::mutex> lock(cat.mutex);
  auto& pixels = slot_->pixels[scale - 1];
  if (pixels) return pixels;
  const assets::EmbeddedFile* file = scale > 1 ? slot_->denser[scale - 2] : slot_->embedded;
  std::string error = "not built in";
  if (file) {
    ++cat.decodes;
    pixels = rt::ImageDecoder::decodeNow(file->data, file->size, &error);
  }
  if (!pixels) {
    // Keep the layout whole: an empty picture of the size the screens expect.
    rt::trace(std::string("AssetsManager: cannot decode ") + slot_->file + ": " + error);
    pixels = std::make_shared<rt::BitmapData>(std::max(1, width()), std::max(1, height()));
    scale = 1;
  }
  pixels->setScale(scale);
  return pixels;
}

namespace {

// The scale of artwork in use and the embedded file of a slot at it.
int artworkScale(const PictureSlot& slot) {
  int scale = rt::Application::exists() ? rt::Application::current().artworkScale() : 1;
  return scale > 1 && !slot.denser[scale - 2] ? 1 : scale;
}

const assets::EmbeddedFile* fileAt(const PictureSlot& slot, int scale) {
  return scale > 1 ? slot.denser[scale - 2] : slot.embedded;
}

}  // namespace

std::vector<rt::Connection> AssetsManager::decodeAhead(std::span<const PictureClass> pictures,
                                                       std::function<void()> done) {
  Catalogue& cat = catalogue();
  // The slots still to decode, once each.
  std::vector<PictureSlot*> missing;
  {
    std::lock_guard<std::mutex> lock(cat.mutex);
    for (const PictureClass& picture : pictures) {
      PictureSlot* slot = picture.slot_;
      const int scale = artworkScale(*slot);
      if (slot->pixels[scale - 1] || !fileAt(*slot, scale)) continue;
      if (std::find(missing.begin(), missing.end(), slot) == missing.end()) missing.push_back(slot);
    }
  }
  if (missing.empty() || !rt::Application::exists()) {
    if (done) done();
    return {};
  }
  // What is left of this call's decodes; it goes with the last of them.
  struct Pending {
    size_t left = 0;
    std::function<void()> done;
  };
  auto pending = std::make_shared<Pending>();
  std::vector<rt::Connection> decodes;
  pending->left = missing.size();
  pending->done = std::move(done);
  auto& images = rt::Application::current().images();
  for (PictureSlot* slot : missing) {
    const int scale = artworkScale(*slot);
    const assets::EmbeddedFile* file = fileAt(*slot, scale);
    decodes.push_back(images.decode(
        std::vector<uint8_t>(file->data, file->data + file->size),
        [slot, scale, pending](std::shared_ptr<rt::BitmapData> picture, const std::string&) {
          Catalogue& cat = catalogue();
          {
            std::lock_guard<std::mutex> lock(cat.mutex);
            auto& pixels = slot->pixels[scale - 1];
            // One that failed is left to the usual path, which traces it.
            if (!pixels && picture) {
              ++cat.decodes;
              picture->setScale(scale);
              pixels = std::move(picture);
            }
          }
          if (--pending->left > 0) return;
          auto finished = std::move(pending->done);
          if (finished) finished();
        }));
  }
  return decodes;
}

void PictureClass::release() const {
  std::shared_ptr<rt::BitmapData> dropped[3];
  {
    Catalogue& cat = catalogue();
    std::lock_guard<std::mutex> lock(cat.mutex);
    for (int i = 0; i < 3; ++i) dropped[i] = std::move(slot_->pixels[i]);
  }
  // Freed here, outside the lock, when no picture holds them any more.
}

std::shared_ptr<rt::Bitmap> PictureClass::create() const {
  return std::make_shared<rt::Bitmap>(bitmapData());
}

std::string_view PictureClass::name() const { return slot_->entry; }
std::string_view PictureClass::fileName() const { return slot_->file; }
int PictureClass::width() const { return slot_->embedded ? slot_->embedded->width : 0; }
int PictureClass::height() const { return slot_->embedded ? slot_->embedded->height : 0; }

std::shared_ptr<rt::Sound> SoundClass::create(int sampleRate) const {
  Catalogue& cat = catalogue();
  std::lock_guard<std::mutex> lock(cat.mutex);
  auto found = slot_->decoded.find(sampleRate);
  if (found != slot_->decoded.end()) return found->second;
  std::shared_ptr<rt::Sound> sound;
  std::string error = "not built in";
  if (slot_->embedded) {
    ++cat.decodes;
    sound = rt::Sound::fromMp3(slot_->embedded->data, slot_->embedded->size, sampleRate, &error);
  }
  // A failure is remembered too: the same bytes will not decode the next time.
  if (!sound) rt::trace(std::string("AssetsManager: cannot decode ") + slot_->file + ": " + error);
  slot_->decoded.emplace(sampleRate, sound);
  return sound;
}

std::span<const uint8_t> SoundClass::bytes() const {
  if (!slot_->embedded) return {};
  return {slot_->embedded->data, slot_->embedded->size};
}

std::string_view SoundClass::name() const { return slot_->entry; }
std::string_view SoundClass::fileName() const { return slot_->file; }

#define QUORVIA_ASSET_ACCESSOR(entry, file) \
  PictureClass AssetsManager::entry() { return pictureAt(Index::entry); }
QUORVIA_PICTURE_ENTRIES(QUORVIA_ASSET_ACCESSOR)
#undef QUORVIA_ASSET_ACCESSOR

SoundClass AssetsManager::clockClass() { return SoundClass(&catalogue().sound); }

std::span<const PictureClass> AssetsManager::pictures() { return catalogue().classes; }

size_t AssetsManager::decodeCount() {
  Catalogue& cat = catalogue();
  std::lock_guard<std::mutex> lock(cat.mutex);
  return cat.decodes;
}

}  // namespace quorvia
