#pragma once

#include <string>

#include "view/SlidingPanel.h"

namespace quorvia {

// What the update check announced.
struct UpdateInfo {
  std::string version;
  std::string url;
};

// The new-version notice.
class UpdatePanel : public SlidingPanel {
 public:
  UpdatePanel(int width, int height);
  void changeState(int state, const UpdateInfo& info = {});
  int state = 0;
  UpdateInfo info;
};

}  // namespace quorvia
