#pragma once

#include <memory>

#include "object/AssetsManager.h"
#include "object/BitmapScale9Grid.h"
#include "runtime/display/Bitmap.h"
#include "runtime/display/Graphics.h"

namespace quorvia {

// The title bar shared by the main views and the sliding panels: the title
// background stretched to the bar (nine-slice 10, 83, 10, 630) with a title
// picture centred on it. Touches over the bar stop at it.
class TitleBar : public rt::Sprite {
 public:
  static constexpr int barHeight = 92;

  TitleBar(int showWidth, const PictureClass& title, int showHeight = barHeight);

  int showWidth = 0;
  int showHeight = 0;
  std::shared_ptr<BitmapScale9Grid> background;
  std::shared_ptr<rt::Bitmap> title;
};

}  // namespace quorvia
