/*
 * Fits a foreground and a background picture into one clipped frame. The constructor stacks them
 * and runs layout once; later changes to the public sizes or bitmaps are not laid out again.
 */
#include "view/comp/ScaleBitmap.h"

#include "runtime/app/Application.h"

namespace quorvia {

namespace {

double naturalWidth(const rt::Bitmap& b) { return b.bitmapData ? b.bitmapData->unitWidth() : 0; }
double naturalHeight(const rt::Bitmap& b) { return b.bitmapData ? b.bitmapData->unitHeight() : 0; }

}  // namespace

ScaleBitmap::ScaleBitmap(std::shared_ptr<rt::Bitmap> bitmap_,
                         std::shared_ptr<rt::Bitmap> backgroundBitmap_, double showWidth_,
                         double showHeight_)
    : bitmap(std::move(bitmap_)),
      backgroundBitmap(std::move(backgroundBitmap_)),
      showWidth(showWidth_),
      showHeight(showHeight_) {
  // layout dereferences both bitmaps, so an absent one is replaced by an empty node.
  if (!bitmap) bitmap = std::make_shared<rt::Bitmap>();
  if (!backgroundBitmap) backgroundBitmap = std::make_shared<rt::Bitmap>();
  addChild(backgroundBitmap);
  addChild(bitmap);
  layout();
}

void ScaleBitmap::layout() {
  double bgH = naturalHeight(*backgroundBitmap);
  if (bgH <= 0) rt::trace("ScaleBitmap: the background has no pixels");
  // The factor 1 avoids a division by zero when the background has no height.
  scale = bgH > 0 ? showHeight / bgH : 1;

  backgroundBitmap->scaleX = backgroundBitmap->scaleY = scale;
  backgroundBitmap->x = (showWidth - naturalWidth(*backgroundBitmap) * scale) / 2;
  backgroundBitmap->y = 0;
  backgroundBitmap->smoothing = true;

  double fgW = naturalWidth(*bitmap), fgH = naturalHeight(*bitmap);
  // With showHeight 300 and a background 600 high, scale is 0.5. A foreground 800 wide then
  // becomes 401 wide and, in a frame 400 wide, starts at x = -0.5.
  double width = fgW * scale + 1;
  bitmap->scaleX = fgW > 0 ? width / fgW : 1;
  bitmap->scaleY = fgH > 0 ? showHeight / fgH : 1;
  bitmap->x = (showWidth - width) / 2;
  bitmap->y = 0;
  bitmap->smoothing = true;

  // A window at the origin clips without shifting, and gives the node the frame's size.
  scrollRect = rt::Rect{0, 0, showWidth, showHeight};
}

}  // namespace quorvia
