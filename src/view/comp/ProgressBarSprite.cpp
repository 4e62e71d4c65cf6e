/*
 * Lays the bar over a background of equal size and shows progress by sliding a clipping rectangle,
 * so the bar itself is never resized.
 */
#include "view/comp/ProgressBarSprite.h"

#include "object/AssetsManager.h"

namespace quorvia::comp {

ProgressBarSprite::ProgressBarSprite(int showWidth_, std::shared_ptr<rt::BitmapData> backgroundData,
                                     std::shared_ptr<rt::BitmapData> barData)
    : showWidth(showWidth_) {
  background = std::make_shared<BitmapScale9Grid>(std::move(backgroundData), 5, 6, 10, 367);
  background->setWidth(showWidth);
  background->setHeight(showHeight);
  addChild(background);
  bar = std::make_shared<BitmapScale9Grid>(std::move(barData), 5, 6, 4, 374);
  bar->setWidth(showWidth);
  bar->setHeight(showHeight);
  addChild(bar);
  setProgress(0);
}

ProgressBarSprite::ProgressBarSprite(int showWidth_)
    : ProgressBarSprite(showWidth_, AssetsManager::progressBarBackgroundClass().bitmapData(),
                        AssetsManager::progressBarClass().bitmapData()) {}

void ProgressBarSprite::setProgress(int p) {
  progress_ = p;
  // The rectangle keeps its full width and moves in from the left. With showWidth 200, 25 percent
  // gives x = 200 * -75 / 100 = -150, so the bar shows from 0 to 50.
  maskRect = rt::Rect{showWidth * (p - 100) / 100.0, 0, static_cast<double>(showWidth),
                      static_cast<double>(showHeight)};
  bar->mask = maskRect;
}

}  // namespace quorvia::comp
