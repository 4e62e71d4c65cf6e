/*
 * Joins the title bar and the scrolling content into one view and passes the view's operations on
 * to the content. setUI rebuilds the list from the lessons, while enterUI only resets the existing
 * list and records this view as the current one.
 */
#include "view/mainPanel/viewPanel/lessonReviewPanel/LessonReviewPanel.h"

#include "object/Activity.h"
#include "object/EventManager.h"
#include "object/ViewTypeManager.h"

namespace quorvia {

LessonReviewPanel::LessonReviewPanel(Activity& activity_, int width, int height, bool directionY,
                                     bool cardsLater)
    : MainView(activity_, width, height, directionY, EventManager::LoginEnd) {
  name = "lessonReviewPanel";
  title = rt::make<lessonReviewPanel::TitlePanel>(width);
  content =
      rt::make<lessonReviewPanel::ContentPanel>(activity, width, height - titleHeight, cardsLater);
  setParts(title, content);
}

std::vector<PictureClass> LessonReviewPanel::artwork(const Activity& activity) {
  using A = AssetsManager;
  // Without lessons there are no groups or cards, so their pictures are left out and the
  // empty-list picture is named instead.
  if (activity.reviewLessons.empty()) {
    return {A::titleBackgroundClass(), A::titleLessonReviewClass(), A::noReviewLessonClass()};
  }
  return {A::titleBackgroundClass(),
          A::titleLessonReviewClass(),
          A::monthlyGatherTitleBackgroundClass(),
          A::lessonCountBackgroundClass(),
          A::lessonCardBackgroundClass(),
          A::lessonCardBackgroundSelectedClass(),
          A::lessonStatePassClass(),
          A::lessonStateAbsentClass(),
          A::lessonStateUnknownClass(),
          A::enterClass(),
          A::enter_selectedClass()};
}

void LessonReviewPanel::setUI() { content->changeData(); }

void LessonReviewPanel::enterUI() {
  content->enterUI();
  activity.viewName = ViewTypeManager::LessonReview;
}

void LessonReviewPanel::maskEffectEnd(bool isShow) {
  // The view stays visible until the effect is over; after a showing effect nothing is left to do.
  if (!isShow) visible = false;
}

}  // namespace quorvia
