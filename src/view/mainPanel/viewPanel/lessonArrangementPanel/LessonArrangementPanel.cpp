#include "view/mainPanel/viewPanel/lessonArrangementPanel/LessonArrangementPanel.h"

#include "object/Activity.h"
#include "object/AssetsManager.h"
#include "object/EventManager.h"
#include "object/ViewTypeManager.h"
#include "view/comp/TitleBar.h"

namespace quorvia {

LessonArrangementPanel::LessonArrangementPanel(int width, int height, bool directionY)
    : MainView(width, height, directionY, EventManager::LoginEnd) {
  name = "lessonArrangementPanel";
  auto title = rt::make<TitleBar>(width, AssetsManager::titleLessonArrangementClass());
  auto content = rt::make<rt::Sprite>();
  content->graphics.beginFill(0xFFFFFF, 0);
  content->graphics.drawRect(0, 0, width, height - titleHeight);
  setParts(title, content);
}

void LessonArrangementPanel::setUI() {}

void LessonArrangementPanel::enterUI() { Activity::viewName = ViewTypeManager::LessonArrangement; }

}  // namespace quorvia
