#pragma once

#include <memory>

#include "view/comp/JustifyTextSprite.h"
#include "view/mainPanel/viewPanel/resourceManagePanel/ResourceRow.h"

namespace quorvia::resourceManagePanel {

// A row of the local list: the item's name with the playing marker after it,
// the course title and the size, and the picture that says a tap opens it.
class LoadedResourcePanel : public ResourceRow {
 public:
  LoadedResourcePanel(int showWidth, int showHeight, std::shared_ptr<Resource> resource);

  std::shared_ptr<rt::TextField> nameText;
  // Shown while the item is the recording the audio player holds.
  std::shared_ptr<rt::Bitmap> horn;
  std::shared_ptr<JustifyTextSprite> courseText;
  std::shared_ptr<rt::Bitmap> enter;

  void changePlayState(bool isPlayed);
};

}  // namespace quorvia::resourceManagePanel
