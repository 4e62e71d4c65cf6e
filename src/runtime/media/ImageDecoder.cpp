// Placeholder until the SDL_image decoder lands.
#include "runtime/media/ImageDecoder.h"

#include "runtime/display/BitmapData.h"

namespace rt {
struct ImageDecoder::Impl {};
ImageDecoder::ImageDecoder() : impl_(std::make_unique<Impl>()) {}
ImageDecoder::~ImageDecoder() = default;
void ImageDecoder::decode(std::vector<uint8_t>, Done done) { done(nullptr, "not built"); }
std::shared_ptr<BitmapData> ImageDecoder::decodeNow(const uint8_t*, size_t, std::string*) {
  return nullptr;
}
void ImageDecoder::poll() {}
size_t ImageDecoder::pending() const { return 0; }
}  // namespace rt
