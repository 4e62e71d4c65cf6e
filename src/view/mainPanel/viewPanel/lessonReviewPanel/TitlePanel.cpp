/*
 * Supplies the shared title bar with the lesson review's title picture and a name.
 */
#include "view/mainPanel/viewPanel/lessonReviewPanel/TitlePanel.h"

namespace quorvia::lessonReviewPanel {

TitlePanel::TitlePanel(int showWidth_)
    : TitleBar(showWidth_, AssetsManager::titleLessonReviewClass()) {
  name = "lessonReviewTitlePanel";
}

}  // namespace quorvia::lessonReviewPanel
