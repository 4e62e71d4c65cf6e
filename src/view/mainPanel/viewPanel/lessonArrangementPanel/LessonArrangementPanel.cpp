/*
 * Joins the title bar and the lesson list into one view and hands both to the base class, which
 * places and animates them. The typed members title and content point to the same nodes as the
 * base's titlePanel and contentPanel, so they must not be replaced without another setParts().
 */
#include "view/mainPanel/viewPanel/lessonArrangementPanel/LessonArrangementPanel.h"

#include "object/Activity.h"
#include "object/EventManager.h"
#include "object/ViewTypeManager.h"

namespace quorvia {

LessonArrangementPanel::LessonArrangementPanel(Activity& activity_, int width, int height,
                                               bool directionY, bool cardsLater)
    : MainView(activity_, width, height, directionY, EventManager::LoginEnd) {
  name = "lessonArrangementPanel";
  title = rt::make<lessonArrangementPanel::TitlePanel>(activity, width);
  // The content gets what the title bar leaves: a view 800 high gives it 708.
  content = rt::make<lessonArrangementPanel::ContentPanel>(activity, width, height - titleHeight,
                                                           cardsLater);
  setParts(title, content);
}

std::vector<PictureClass> LessonArrangementPanel::artwork(const Activity& activity) {
  using A = AssetsManager;
  std::vector<PictureClass> pictures = {
      A::titleBackgroundClass(), A::titleLessonArrangementClass(),           A::logoutClass(),
      A::logoutMouseDownClass(), A::lessonArrangementTitleBackgroundClass(), A::calendarClass()};
  // Without lessons the list shows one picture instead of cards, so the card artwork is left out.
  // With lessons both the today and the plain variants are listed, whatever the dates are.
  if (activity.arrangementLessons.empty()) {
    pictures.push_back(A::noArrangementLessonClass());
    return pictures;
  }
  for (const PictureClass& p :
       {A::lessonCardPanelsSpriteBackgroundClass(),
        A::lessonArrangementPanelBackgroundSelectedClass(), A::calendarBackgroundClass(),
        A::calendarBackground_selectedClass(), A::enterClass(), A::enter_selectedClass(),
        A::enterTodayClass(), A::lineClass()}) {
    pictures.push_back(p);
  }
  return pictures;
}

void LessonArrangementPanel::setUI() { content->setUI(); }

void LessonArrangementPanel::enterUI() {
  activity.viewName = ViewTypeManager::LessonArrangement;
  content->enterUI();
}

}  // namespace quorvia
