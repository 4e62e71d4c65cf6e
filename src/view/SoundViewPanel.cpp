#include "view/SoundViewPanel.h"

#include "object/Activity.h"
#include "object/ViewTypeManager.h"

namespace quorvia {

SoundViewPanel::SoundViewPanel(std::shared_ptr<Resource> r, int width, int height)
    : SlidingPanel(width, height, true), resource(std::move(r)) {
  name = "soundViewPanel";
  graphics.beginFill(0xF3F5F8);
  graphics.drawRect(0, 0, width, height);
  Activity::viewName = ViewTypeManager::SoundView;
}

void SoundViewPanel::changeResource(std::shared_ptr<Resource> r) {
  resource = std::move(r);
  Activity::viewName = ViewTypeManager::SoundView;
  sendPanelChangeStart();
}

void SoundViewPanel::stopAudio() { Activity::soundResource.reset(); }

}  // namespace quorvia
