/*
 * Picks the login title picture and passes it to the shared title bar.
 */
#include "view/mainPanel/viewPanel/loginPanel/TitlePanel.h"

namespace quorvia::loginPanel {

TitlePanel::TitlePanel(int showWidth) : TitleBar(showWidth, AssetsManager::titleLoginClass()) {
  name = "loginTitlePanel";
}

}  // namespace quorvia::loginPanel
