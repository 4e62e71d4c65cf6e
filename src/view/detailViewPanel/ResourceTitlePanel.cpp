/*
 * Builds a section header in one go: background and label are laid out at 560 wide or more, then
 * the whole sprite is shrunk for a narrower column. A width of 280 gives showWidth 560 and scale
 * 0.5.
 */
#include "view/detailViewPanel/ResourceTitlePanel.h"

#include <algorithm>
#include <cmath>

#include "object/AssetsManager.h"

namespace quorvia::detailViewPanel {

ResourceTitlePanel::ResourceTitlePanel(const std::string& text, int showWidth_)
    : showWidth(std::max(showWidth_, referenceWidth)) {
  name = "resourceTitlePanel";
  // Drawn at the rows' scale, so that a narrow column keeps its proportions.
  scale = showWidth_ < referenceWidth ? static_cast<double>(showWidth_) / referenceWidth : 1.0;
  background = rt::make<BitmapScale9Grid>(AssetsManager::detailResourceTitleBackgroundClass(), 10,
                                          59, 15, 625);
  background->setWidth(showWidth);
  background->setHeight(showHeight);
  // Added before the label, so that the text lies over it.
  addChild(background);
  label = rt::make<TextLabel>(text, 26, 0x2E3A48, true);
  label->x = 24;
  label->y = std::round((showHeight - label->boxH()) / 2.0);
  addChild(label);
  scaleX = scaleY = scale;
}

}  // namespace quorvia::detailViewPanel
