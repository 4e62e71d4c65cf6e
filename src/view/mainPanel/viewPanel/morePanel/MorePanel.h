#pragma once

#include <memory>

#include "view/mainPanel/viewPanel/MainView.h"
#include "view/mainPanel/viewPanel/morePanel/ContentPanel.h"
#include "view/mainPanel/viewPanel/morePanel/TitlePanel.h"

namespace quorvia {

class Activity;
class Preferences;

// The settings (viewOrder 3): the title bar and the scrolling settings below
// it. Sends "navigatorTabbedChangeStart" when it first shows.
class MorePanel : public MainView {
 public:
  MorePanel(Activity& activity, Preferences& preferences, int width, int height,
            bool directionY = true);

  // Entry operation: the view becomes current again and shows the stored
  // preferences, scrolled to the top.
  void setUI();

  std::shared_ptr<morePanel::TitlePanel> title;
  std::shared_ptr<morePanel::ContentPanel> content;
};

}  // namespace quorvia
