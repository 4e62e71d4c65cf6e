#include "view/DetailViewPanel.h"

#include "object/Activity.h"
#include "object/ViewTypeManager.h"

namespace quorvia {

DetailViewPanel::DetailViewPanel(std::shared_ptr<Lesson> l, int width, int height)
    : SlidingPanel(width, height, true), lesson(std::move(l)) {
  name = "detailViewPanel";
  graphics.beginFill(0xF3F5F8);
  graphics.drawRect(0, 0, width, height);
  Activity::viewName = ViewTypeManager::DetailView;
}

void DetailViewPanel::changeLesson(std::shared_ptr<Lesson> l) {
  lesson = std::move(l);
  Activity::viewName = ViewTypeManager::DetailView;
  sendPanelChangeStart();
}

void DetailViewPanel::startMaskEffect(bool isShow) { maskShown = isShow; }

}  // namespace quorvia
