#pragma once

#include "view/SlidingPanel.h"

namespace quorvia {

// The first-run introduction; sends "introduceEnd" when the student starts,
// after storing the first-run record.
class IntroducePanel : public SlidingPanel {
 public:
  IntroducePanel(int width, int height);
  // The start button's action.
  void start();
};

}  // namespace quorvia
