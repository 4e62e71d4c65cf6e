#pragma once

#include <memory>

#include "object/activity/Lesson.h"
#include "view/SlidingPanel.h"

namespace quorvia {

// The lesson detail panel.
class DetailViewPanel : public SlidingPanel {
 public:
  DetailViewPanel(std::shared_ptr<Lesson> lesson, int width, int height);
  void changeLesson(std::shared_ptr<Lesson> lesson);
  void startMaskEffect(bool isShow);

  std::shared_ptr<Lesson> lesson;
  bool maskShown = true;
};

}  // namespace quorvia
