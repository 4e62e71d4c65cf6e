/*
 * Builds a push button from one nine-slice grid per state picture, stacked at the same place, and
 * shows one of them by opacity. The constructor adds the grids first and the label last, so the
 * label lies on top, and ends by selecting state 0. Later state changes touch only the alphas and
 * the label's y.
 */
#include "view/comp/ShowStatusStretchSprite.h"

#include "util/Convert.h"
#include "view/comp/ShowStatusFixSprite.h"

namespace quorvia {

ShowStatusStretchSprite::ShowStatusStretchSprite(
    std::vector<std::shared_ptr<rt::BitmapData>> images_, int showWidth_, int showHeight_,
    rt::Rect rectangle_, std::shared_ptr<rt::BitmapData> subjectClass_)
    : images(std::move(images_)),
      showWidth(showWidth_),
      showHeight(showHeight_),
      rectangle(rectangle_),
      subjectClass(std::move(subjectClass_)) {
  mouseChildren = false;
  for (const auto& data : images) {
    auto grid =
        std::make_shared<BitmapScale9Grid>(data, rectangle.y, rectangle.y + rectangle.height,
                                           rectangle.x, rectangle.x + rectangle.width);
    grid->setWidth(showWidth);
    grid->setHeight(showHeight);
    addChild(grid);
    grids.push_back(grid);
  }
  label = std::make_shared<rt::Bitmap>(subjectClass);
  // A null label picture counts as 0 x 0, so the label's corner lands on the button's centre.
  double lw = subjectClass ? subjectClass->unitWidth() : 0;
  double lh = subjectClass ? subjectClass->unitHeight() : 0;
  // The cast drops a fraction: height 61 with a label 40 high gives 10.5, stored as 10.
  targetY = static_cast<int>((showHeight - lh) / 2);
  label->x = (showWidth - lw) / 2;
  label->y = targetY;
  addChild(label);
  Convert::addButtonEffect(*this, showWidth, showHeight);
  changeShowState(0);
}

ShowStatusStretchSprite::ShowStatusStretchSprite(const std::vector<PictureClass>& entries,
                                                 int showWidth_, int showHeight_,
                                                 rt::Rect rectangle_,
                                                 const PictureClass& subjectClass_)
    : ShowStatusStretchSprite(ShowStatusFixSprite::pixelsOf(entries), showWidth_, showHeight_,
                              rectangle_, subjectClass_.bitmapData()) {}

void ShowStatusStretchSprite::changeShowState(int order) {
  // An order that matches no grid, such as -1, hides all the pictures and leaves the label one
  // unit low.
  for (size_t i = 0; i < grids.size(); ++i) grids[i]->alpha = static_cast<int>(i) == order ? 1 : 0;
  label->y = order == 0 ? targetY : targetY + 1;
  showState_ = order;
}

}  // namespace quorvia
