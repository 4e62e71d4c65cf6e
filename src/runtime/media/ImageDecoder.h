#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "runtime/event/Connection.h"
#include "runtime/media/ImageHeader.h"

namespace rt {

class BitmapData;

// Decodes PNG and JPEG bytes (SDL_image) on one worker thread, which also
// reads picture files and their headers, so the user-interface thread never
// touches them; the callback
// runs on the user-interface thread from a later poll(), never from decode()
// itself. A null picture means the bytes could not be decoded; `error` says why.
// Each decode is owned by the Connection it returns: dropping or disconnecting
// it cancels the decode (work not yet started is skipped) and its callback is
// never called. Destroying the decoder drops the callbacks of work still pending.
class ImageDecoder {
 public:
  ImageDecoder();
  ~ImageDecoder();
  ImageDecoder(const ImageDecoder&) = delete;
  ImageDecoder& operator=(const ImageDecoder&) = delete;

  using Done = std::function<void(std::shared_ptr<BitmapData> picture, std::string error)>;
  [[nodiscard]] Connection decode(std::vector<uint8_t> bytes, Done done);
  // The same for a picture file, which the worker reads (an absolute path).
  [[nodiscard]] Connection decodeFile(std::string path, Done done);
  // How the worker hands a decoded picture over: scaled by `scale` (pixels
  // out per pixel of the file; filtered as the renderer filters a smoothed
  // picture, so that a frame that shows it at its own pixels shows what it
  // would show drawing the file's pixels scaled) and turned by `quarterTurns`
  // clockwise quarter turns. The picture's scale() is `scale`, so its size in
  // units is the file's size (turned). A picture made larger than its file
  // stays within MaxUpscale and within ImageHeader::kMaxPixels pixels (its
  // scale() says what it got).
  struct Shape {
    double scale = 1;
    int quarterTurns = 0;
  };
  static constexpr double MaxUpscale = 8;
  [[nodiscard]] Connection decodeFile(std::string path, Shape shape, Done done);
  // The natural sizes of picture files from their headers, read by the
  // worker, one per path in order; unset for a file that is missing, is no
  // picture, or is larger than ImageHeader::acceptable() allows.
  using Measured = std::function<void(std::vector<std::optional<ImageHeader::Size>> sizes)>;
  [[nodiscard]] Connection measureFiles(std::vector<std::string> paths, Measured done);
  // Synchronous decode, for embedded artwork. Premultiplied ARGB32 like every picture.
  static std::shared_ptr<BitmapData> decodeNow(const uint8_t* data, size_t size,
                                               std::string* error = nullptr);

  // Delivers finished decodes, in the order they were requested.
  void poll();
  // Decodes requested, neither delivered nor cancelled yet.
  size_t pending() const;

  struct Impl;

 private:
  std::unique_ptr<Impl> impl_;
};

}  // namespace rt
