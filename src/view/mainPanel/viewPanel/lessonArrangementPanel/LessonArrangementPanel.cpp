#include "view/mainPanel/viewPanel/lessonArrangementPanel/LessonArrangementPanel.h"

#include "object/Activity.h"
#include "object/EventManager.h"
#include "object/ViewTypeManager.h"

namespace quorvia {

LessonArrangementPanel::LessonArrangementPanel(Activity& activity_, int width, int height,
                                               bool directionY)
    : MainView(activity_, width, height, directionY, EventManager::LoginEnd) {
  name = "lessonArrangementPanel";
  title = rt::make<lessonArrangementPanel::TitlePanel>(activity, width);
  content = rt::make<lessonArrangementPanel::ContentPanel>(activity, width, height - titleHeight);
  setParts(title, content);
}

void LessonArrangementPanel::setUI() { content->setUI(); }

void LessonArrangementPanel::enterUI() {
  activity.viewName = ViewTypeManager::LessonArrangement;
  content->enterUI();
}

}  // namespace quorvia
