#include "view/comp/TitleBar.h"

#include <cmath>

namespace quorvia {

TitleBar::TitleBar(int showWidth_, const PictureClass& titleClass, int showHeight_)
    : showWidth(showWidth_), showHeight(showHeight_) {
  name = "titleBar";
  background = rt::make<BitmapScale9Grid>(AssetsManager::titleBackgroundClass(), 10, 83, 10, 630);
  background->setWidth(showWidth);
  background->setHeight(showHeight);
  addChild(background);
  title = titleClass.create();
  title->x = std::round((showWidth - titleClass.width()) / 2.0);
  title->y = std::round((showHeight - titleClass.height()) / 2.0);
  addChild(title);
  graphics.beginFill(0xFFFFFF, 0);
  graphics.drawRect(0, 0, showWidth, showHeight);
}

}  // namespace quorvia
