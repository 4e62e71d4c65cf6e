#pragma once

#include "view/mainPanel/viewPanel/MainView.h"

namespace quorvia {

// The courseware manager (viewOrder 2). Sends "navigatorTabbedChangeStart" when it first shows.
class ResourceManagePanel : public MainView {
 public:
  ResourceManagePanel(int width, int height, bool directionY = true);

  // Entry operation: the view becomes current again.
  void setUI();
  // The main panel is uncovered again while this view is current.
  void checkListener();
  // Edit mode switched (prepareEdit); releases the input lock when the list has moved.
  void resourceEditChange();
  // The other list was chosen.
  void resourcePanelChange();
  // The list in front is rebuilt.
  void resourceRefresh();
};

}  // namespace quorvia
