#include "view/mainPanel/viewPanel/lessonReviewPanel/LessonReviewPanel.h"

#include "object/Activity.h"
#include "object/EventManager.h"
#include "object/ViewTypeManager.h"

namespace quorvia {

LessonReviewPanel::LessonReviewPanel(Activity& activity_, int width, int height, bool directionY)
    : MainView(activity_, width, height, directionY, EventManager::LoginEnd) {
  name = "lessonReviewPanel";
  title = rt::make<lessonReviewPanel::TitlePanel>(width);
  content = rt::make<lessonReviewPanel::ContentPanel>(activity, width, height - titleHeight);
  setParts(title, content);
}

void LessonReviewPanel::setUI() { content->changeData(); }

void LessonReviewPanel::enterUI() {
  content->enterUI();
  activity.viewName = ViewTypeManager::LessonReview;
}

void LessonReviewPanel::maskEffectEnd(bool isShow) {
  if (!isShow) visible = false;
}

}  // namespace quorvia
