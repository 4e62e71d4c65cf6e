#pragma once

#include <memory>
#include <vector>

#include "object/AssetsManager.h"
#include "object/BitmapScale9Grid.h"
#include "runtime/display/Bitmap.h"
#include "runtime/display/BitmapData.h"
#include "runtime/display/Geometry.h"
#include "runtime/display/Graphics.h"

namespace quorvia {

// A stretchable push button: one nine-slice picture per state, all laid out
// at showWidth x showHeight, with a label picture centred above them that
// sinks by one unit while the state is not 0. It answers touches over its
// whole rectangle; the widget itself is the target of every touch inside it.
class ShowStatusStretchSprite : public rt::Sprite {
 public:
  // `rectangle` is the centre cell of the nine-slice cut: top = y,
  // bottom = y + height, left = x, right = x + width.
  ShowStatusStretchSprite(std::vector<std::shared_ptr<rt::BitmapData>> images, int showWidth,
                          int showHeight, rt::Rect rectangle,
                          std::shared_ptr<rt::BitmapData> subjectClass);
  // The same with catalogue entries.
  ShowStatusStretchSprite(const std::vector<PictureClass>& images, int showWidth, int showHeight,
                          rt::Rect rectangle, const PictureClass& subjectClass);

  std::vector<std::shared_ptr<rt::BitmapData>> images;
  int showWidth = 0, showHeight = 0;
  rt::Rect rectangle;
  std::shared_ptr<rt::BitmapData> subjectClass;
  // The label's resting position.
  int targetY = 0;

  std::vector<std::shared_ptr<BitmapScale9Grid>> grids;
  std::shared_ptr<rt::Bitmap> label;

  void changeShowState(int order);

 private:
  int showState_ = 0;
};

}  // namespace quorvia
