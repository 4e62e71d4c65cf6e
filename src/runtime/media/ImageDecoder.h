#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace rt {

class BitmapData;

// Decodes PNG and JPEG bytes on a worker thread; the callback runs on the
// user-interface thread from poll(), on a later frame. A null picture means
// the bytes could not be decoded.
class ImageDecoder {
 public:
  ImageDecoder();
  ~ImageDecoder();
  ImageDecoder(const ImageDecoder&) = delete;
  ImageDecoder& operator=(const ImageDecoder&) = delete;

  using Done = std::function<void(std::shared_ptr<BitmapData> picture, std::string error)>;
  void decode(std::vector<uint8_t> bytes, Done done);
  // Synchronous decode, for embedded artwork.
  static std::shared_ptr<BitmapData> decodeNow(const uint8_t* data, size_t size,
                                               std::string* error = nullptr);

  void poll();
  size_t pending() const;

  struct Impl;

 private:
  std::unique_ptr<Impl> impl_;
};

}  // namespace rt
