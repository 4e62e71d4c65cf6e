#include "view/mainPanel/viewPanel/loginPanel/ContentPanel.h"

namespace quorvia::loginPanel {

ContentPanel::ContentPanel(int showWidth_, int showHeight_)
    : showWidth(showWidth_), showHeight(showHeight_) {
  name = "loginContentPanel";
  graphics.beginFill(0xFFFFFF, 0);
  graphics.drawRect(0, 0, showWidth, showHeight);
}

void ContentPanel::setUI() {}

void ContentPanel::hideLoadingIndicator() {}

}  // namespace quorvia::loginPanel
