/*
 * Draws a progress strip from two stretched bitmaps, a background and a fill of equal size, and
 * shows progress by clipping the fill instead of resizing it.
 */
#include "view/soundViewPanel/ProgressBarSprite.h"

#include <algorithm>

#include "object/AssetsManager.h"

namespace quorvia::soundViewPanel {

ProgressBarSprite::ProgressBarSprite(int w, int h) : showWidth(w), showHeight(h) {
  name = "timeBar";
  graphics.beginFill(0, 0);
  graphics.drawRect(0, 0, showWidth, showHeight);
  const double y = (showHeight - StripHeight) / 2.0;
  background = rt::make<BitmapScale9Grid>(AssetsManager::timeLineBackgroundClass(), 4, 7, 10, 446);
  background->setWidth(showWidth);
  background->setHeight(StripHeight);
  background->y = y;
  addChild(background);
  bar = rt::make<BitmapScale9Grid>(AssetsManager::timeLineClass(), 4, 7, 10, 446);
  bar->setWidth(showWidth);
  bar->setHeight(StripHeight);
  bar->y = y;
  addChild(bar);
  setProgress(0);
}

void ProgressBarSprite::setProgress(int p) {
  // Clamped first, so 130 becomes 100 and the clip stays within the strip; at width 400, 25 gives
  // a clip 100 wide.
  progress_ = std::clamp(p, 0, 100);
  // The clip shows the left part of the fill.
  bar->mask = rt::Rect{0, 0, showWidth * progress_ / 100.0, static_cast<double>(StripHeight)};
  bar->visible = progress_ > 0;
}

}  // namespace quorvia::soundViewPanel
