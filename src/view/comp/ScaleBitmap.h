#pragma once

#include <memory>

#include "runtime/display/Bitmap.h"
#include "runtime/display/Node.h"

namespace quorvia {

// A slide picture over its background, both fitted to the frame's height and
// centred horizontally in a frame that clips everything outside it. The
// background keeps its proportions; the foreground takes the background's
// factor and one unit more in width, so that no seam shows at its sides.
class ScaleBitmap : public rt::Node {
 public:
  ScaleBitmap(std::shared_ptr<rt::Bitmap> bitmap, std::shared_ptr<rt::Bitmap> backgroundBitmap,
              double showWidth, double showHeight);

  std::shared_ptr<rt::Bitmap> bitmap;
  std::shared_ptr<rt::Bitmap> backgroundBitmap;
  double showWidth, showHeight;
  // showHeight over the background's natural height.
  double scale = 1;

 private:
  void layout();
};

}  // namespace quorvia
