/*
 * A display node that measures, hit-tests, draws and hashes itself from a shared picture; with a
 * null picture it draws nothing.
 */
#pragma once

#include <memory>

#include "runtime/display/BitmapData.h"
#include "runtime/display/Node.h"

namespace rt {

// Shows a picture; many bitmaps can share one BitmapData.
class Bitmap : public Node {
 public:
  Bitmap() = default;
  explicit Bitmap(std::shared_ptr<BitmapData> data, bool smoothing_ = false)
      : bitmapData(std::move(data)), smoothing(smoothing_) {}

  std::shared_ptr<BitmapData> bitmapData;
  bool smoothing = false;

  // In layout units: a picture 200 pixels wide at scale 2 gives a width of 100.
  Rect contentBounds() const override;
  bool hitContent(double lx, double ly) const override;
  void drawContent(RenderContext& ctx) const override;
  bool movesByWholePixels(const Matrix& device, double density) const override;
  bool interactive() const override { return false; }
  void hashContent(Fingerprint& f) const override;
};

}  // namespace rt
