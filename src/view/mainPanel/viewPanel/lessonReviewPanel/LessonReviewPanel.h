#pragma once

#include "view/mainPanel/viewPanel/MainView.h"

namespace quorvia {

// The lesson review (viewOrder 1). Sends "loginEnd" when it first shows.
class LessonReviewPanel : public MainView {
 public:
  LessonReviewPanel(int width, int height, bool directionY = true);

  // Rebuilds the list after a sign-in (the switcher then hides the view).
  void setUI();
  // Entry operation: the view becomes current again.
  void enterUI();
};

}  // namespace quorvia
