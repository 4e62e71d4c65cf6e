/*
 * Picks the settings title picture and passes it to the shared title bar.
 */
#include "view/mainPanel/viewPanel/morePanel/TitlePanel.h"

#include "object/AssetsManager.h"

namespace quorvia::morePanel {

TitlePanel::TitlePanel(int width) : TitleBar(width, AssetsManager::titleMoreClass()) {
  name = "moreTitle";
}

}  // namespace quorvia::morePanel
