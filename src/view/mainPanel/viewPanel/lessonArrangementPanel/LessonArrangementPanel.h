#pragma once

#include <memory>
#include <vector>

#include "object/AssetsManager.h"

#include "view/mainPanel/viewPanel/MainView.h"
#include "view/mainPanel/viewPanel/lessonArrangementPanel/ContentPanel.h"
#include "view/mainPanel/viewPanel/lessonArrangementPanel/TitlePanel.h"

namespace quorvia {

class Activity;

// The upcoming lessons (viewOrder 0): the title bar with the sign-out button
// and the list of coming lessons, earliest first. Sends "loginEnd" when it
// first shows; a tap on a card opens the lesson detail.
class LessonArrangementPanel : public MainView {
 public:
  // With `cardsLater` the list's cards wait for content->showCards().
  LessonArrangementPanel(Activity& activity, int width, int height, bool directionY = true,
                         bool cardsLater = false);
  // The pictures it shows for the lessons of `activity`.
  static std::vector<PictureClass> artwork(const Activity& activity);

  // Rebuilds the list after a sign-in.
  void setUI();
  // Entry operation: the view becomes current again, its list from the top.
  void enterUI();

  std::shared_ptr<lessonArrangementPanel::TitlePanel> title;
  std::shared_ptr<lessonArrangementPanel::ContentPanel> content;
};

}  // namespace quorvia
