/*
 * Wraps a text, sizes its background to the result and scales both for a narrow column.
 */
#include "view/detailViewPanel/TextPanel.h"

#include <algorithm>
#include <cmath>

#include "object/AssetsManager.h"

namespace quorvia::detailViewPanel {

TextPanel::TextPanel(const std::string& text, int width) {
  name = "textPanel";
  showWidth = std::max(width, referenceWidth);
  scale = width < referenceWidth ? static_cast<double>(width) / referenceWidth : 1.0;
  label = rt::make<TextLabel>(text, 24, 0x5A6777);
  // Wrapped before boxH is read below, as the height depends on the lines; 48 is the 24 margin on
  // both sides.
  label->wrapTo(showWidth - 48);
  label->x = 24;
  label->y = 30;
  // A label 80 high gives 140; one 30 high stays at 110.
  showHeight = std::max(110, static_cast<int>(std::ceil(label->boxH())) + 60);
  background =
      rt::make<BitmapScale9Grid>(AssetsManager::detailResourceBackgroundClass(), 10, 140, 15, 625);
  background->setWidth(showWidth);
  background->setHeight(showHeight);
  addChild(background);
  addChild(label);
  scaleX = scaleY = scale;
}

}  // namespace quorvia::detailViewPanel
