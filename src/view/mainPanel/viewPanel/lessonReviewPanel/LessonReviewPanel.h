#pragma once

#include <memory>
#include <vector>

#include "object/AssetsManager.h"

#include "view/mainPanel/viewPanel/MainView.h"
#include "view/mainPanel/viewPanel/lessonReviewPanel/ContentPanel.h"
#include "view/mainPanel/viewPanel/lessonReviewPanel/TitlePanel.h"

namespace quorvia {

class Activity;

// The lesson review (viewOrder 1): past lessons gathered by month with their
// attendance. Sends "loginEnd" when it first shows; a tap on a card opens the
// lesson detail. It hides itself once its wipe-away has ended.
class LessonReviewPanel : public MainView {
 public:
  // With `cardsLater` the list's cards wait for content->showCards().
  LessonReviewPanel(Activity& activity, int width, int height, bool directionY = true,
                    bool cardsLater = false);
  // The pictures it shows for the lessons of `activity`.
  static std::vector<PictureClass> artwork(const Activity& activity);

  // Rebuilds the list after a sign-in (the switcher then hides the view).
  void setUI();
  // Entry operation: the view becomes current again, its list from the top.
  void enterUI();

  std::shared_ptr<lessonReviewPanel::TitlePanel> title;
  std::shared_ptr<lessonReviewPanel::ContentPanel> content;

 protected:
  void maskEffectEnd(bool isShow) override;
};

}  // namespace quorvia
