#pragma once

#include <memory>

#include "object/BitmapScale9Grid.h"
#include "runtime/display/Graphics.h"

namespace quorvia::soundViewPanel {

// The audio player's time bar: the time-line strip and its fill, 10 px tall,
// centred in the bar's height, the fill seen as far as the progress goes.
// The whole showWidth x showHeight rectangle takes taps, for seeking.
class ProgressBarSprite : public rt::Sprite {
 public:
  static constexpr int StripHeight = 10;

  ProgressBarSprite(int showWidth, int showHeight);

  int showWidth;
  int showHeight;
  std::shared_ptr<BitmapScale9Grid> background;
  std::shared_ptr<BitmapScale9Grid> bar;

  // Progress in percent, 0 to 100 (values outside are brought inside).
  void setProgress(int progress);
  int progress() const { return progress_; }

 private:
  int progress_ = 0;
};

}  // namespace quorvia::soundViewPanel
