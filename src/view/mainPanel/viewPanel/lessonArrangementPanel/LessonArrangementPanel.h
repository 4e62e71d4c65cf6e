#pragma once

#include "view/mainPanel/viewPanel/MainView.h"

namespace quorvia {

// The upcoming lessons (viewOrder 0). Sends "loginEnd" when it first shows.
class LessonArrangementPanel : public MainView {
 public:
  LessonArrangementPanel(int width, int height, bool directionY = true);

  // Rebuilds the list after a sign-in.
  void setUI();
  // Entry operation: the view becomes current again.
  void enterUI();
};

}  // namespace quorvia
