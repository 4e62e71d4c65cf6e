#pragma once

#include "view/SlidingPanel.h"

namespace quorvia {

// The reminder overlay; sends "clockStart" when a reminder starts.
class ClockPanel : public SlidingPanel {
 public:
  ClockPanel(int width, int height);
  // Brings up a reminder (the root then moves the overlay to the top).
  void startReminder();
};

}  // namespace quorvia
