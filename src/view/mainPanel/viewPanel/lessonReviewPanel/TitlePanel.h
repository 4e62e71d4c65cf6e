#pragma once

#include "view/comp/TitleBar.h"

namespace quorvia::lessonReviewPanel {

// The lesson review's title bar: the title background with its title; no buttons.
class TitlePanel : public TitleBar {
 public:
  explicit TitlePanel(int showWidth);
};

}  // namespace quorvia::lessonReviewPanel
