#pragma once

#include <memory>

#include "object/BitmapScale9Grid.h"
#include "runtime/display/BitmapData.h"
#include "runtime/display/Node.h"

namespace quorvia::comp {

// The thin progress bar of a courseware row that is downloading: the bar
// over its background, both showWidth x 10, the bar clipped so that only its
// left part shows, as far as the progress goes.
class ProgressBarSprite : public rt::Node {
 public:
  static constexpr int Height = 10;

  // The background (progressBarBackgroundClass, cut 5, 6, 10, 367) and the
  // bar (progressBarClass, cut 5, 6, 4, 374).
  ProgressBarSprite(int showWidth, std::shared_ptr<rt::BitmapData> background,
                    std::shared_ptr<rt::BitmapData> bar);
  // With the catalogue's pictures.
  explicit ProgressBarSprite(int showWidth);

  int showWidth;
  int showHeight = Height;
  std::shared_ptr<BitmapScale9Grid> background;
  std::shared_ptr<BitmapScale9Grid> bar;
  // The bar's clipping rectangle, showWidth x 10, moved sideways by the progress.
  rt::Rect maskRect;

  // Progress in percent; callers pass 0 to 100 (not clamped). 0 after construction.
  void setProgress(int progress);
  int progress() const { return progress_; }

 private:
  int progress_ = 0;
};

}  // namespace quorvia::comp
