#include "view/mainPanel/viewPanel/lessonArrangementPanel/LessonArrangementPanel.h"

#include "object/Activity.h"
#include "object/EventManager.h"
#include "object/ViewTypeManager.h"

namespace quorvia {

LessonArrangementPanel::LessonArrangementPanel(int width, int height, bool directionY)
    : MainView(width, height, directionY, EventManager::LoginEnd) {
  name = "lessonArrangementPanel";
  title = rt::make<lessonArrangementPanel::TitlePanel>(width);
  content = rt::make<lessonArrangementPanel::ContentPanel>(width, height - titleHeight);
  setParts(title, content);
}

void LessonArrangementPanel::setUI() { content->setUI(); }

void LessonArrangementPanel::enterUI() {
  Activity::viewName = ViewTypeManager::LessonArrangement;
  content->enterUI();
}

}  // namespace quorvia
