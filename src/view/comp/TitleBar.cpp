/*
 * Builds a bar from a stretched background, a title picture centred on it in whole units, and a
 * touch area over its full size.
 */
#include "view/comp/TitleBar.h"

#include "view/comp/Layout.h"

namespace quorvia {

TitleBar::TitleBar(int showWidth_, const PictureClass& titleClass, int showHeight_)
    : showWidth(showWidth_), showHeight(showHeight_) {
  name = "titleBar";
  background = rt::make<BitmapScale9Grid>(AssetsManager::titleBackgroundClass(), 10, 83, 10, 630);
  background->setWidth(showWidth);
  background->setHeight(showHeight);
  addChild(background);
  title = titleClass.create();
  Layout(showWidth, showHeight)
      .place(*title,
             {static_cast<double>(titleClass.width()), static_cast<double>(titleClass.height())},
             Layout::Anchor::centre(), Layout::Anchor::centre(), Layout::Rounding::Whole);
  addChild(title);
  // An alpha of 0 paints nothing visible, yet gives the bar a shape that covers its whole
  // rectangle.
  graphics.beginFill(0xFFFFFF, 0);
  graphics.drawRect(0, 0, showWidth, showHeight);
}

}  // namespace quorvia
