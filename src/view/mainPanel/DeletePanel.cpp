#include "view/mainPanel/DeletePanel.h"

namespace quorvia {

DeletePanel::DeletePanel(int showWidth_, int showHeight_)
    : showWidth(showWidth_), showHeight(showHeight_) {
  name = "deletePanel";
  // The bar's dark background; it takes touches over its whole rectangle.
  graphics.beginFill(0x3A3F47);
  graphics.drawRect(0, 0, showWidth, showHeight);
}

void DeletePanel::setCount() {}

void DeletePanel::changeState(int newState) {
  if (newState == state) return;
  state = newState;
}

}  // namespace quorvia
