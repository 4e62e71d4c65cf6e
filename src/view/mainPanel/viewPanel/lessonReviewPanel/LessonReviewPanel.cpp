#include "view/mainPanel/viewPanel/lessonReviewPanel/LessonReviewPanel.h"

#include "object/Activity.h"
#include "object/AssetsManager.h"
#include "object/EventManager.h"
#include "object/ViewTypeManager.h"
#include "view/comp/TitleBar.h"

namespace quorvia {

LessonReviewPanel::LessonReviewPanel(int width, int height, bool directionY)
    : MainView(width, height, directionY, EventManager::LoginEnd) {
  name = "lessonReviewPanel";
  auto title = rt::make<TitleBar>(width, AssetsManager::titleLessonReviewClass());
  auto content = rt::make<rt::Sprite>();
  content->graphics.beginFill(0xFFFFFF, 0);
  content->graphics.drawRect(0, 0, width, height - titleHeight);
  setParts(title, content);
}

void LessonReviewPanel::setUI() {}

void LessonReviewPanel::enterUI() { Activity::viewName = ViewTypeManager::LessonReview; }

}  // namespace quorvia
