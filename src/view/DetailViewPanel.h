#pragma once

#include <memory>

#include "object/BitmapScale9Grid.h"
#include "object/activity/Lesson.h"
#include "view/SlidingPanel.h"
#include "view/detailViewPanel/ContentPanel.h"
#include "view/detailViewPanel/TitlePanel.h"

namespace quorvia {

class Activity;
class CoursewareController;

class Tween;

// The lesson detail (panel 1): a title bar with Back, and the lesson's card,
// courseware rows and remark. Built once and refilled for every later lesson.
class DetailViewPanel : public SlidingPanel {
 public:
  CoursewareController& courseware;
  DetailViewPanel(Activity& activity, CoursewareController& courseware,
                  std::shared_ptr<Lesson> lesson, int width, int height);
  ~DetailViewPanel() override;

  // Shows another lesson in place and asks to slide in again.
  void changeLesson(std::shared_ptr<Lesson> lesson);
  // The same lesson as loaded again (new records after a sync): the panel
  // shows it as it now stands where it is, nothing slides.
  void reload(std::shared_ptr<Lesson> lesson);
  // false: a panel slides in over this one, which wipes itself out to the
  // left; true: the panel above slides away, this one wipes back in and
  // its rows catch up with what changed meanwhile.
  void startMaskEffect(bool isShow);

  std::shared_ptr<Lesson> lesson;
  std::shared_ptr<BitmapScale9Grid> background;
  std::shared_ptr<detailViewPanel::TitlePanel> titlePanel;
  std::shared_ptr<detailViewPanel::ContentPanel> contentPanel;
  // The visible region's horizontal offset (0: all of it shows).
  double maskX = 0;
  bool maskShown = true;

 private:
  void setMaskX(double x);
  std::shared_ptr<Tween> maskTween_;
};

}  // namespace quorvia
