#pragma once

#include <memory>

#include "object/activity/lesson/course/Resource.h"
#include "view/SlidingPanel.h"

namespace quorvia {

class SoundViewPanel : public SlidingPanel {
 public:
  SoundViewPanel(std::shared_ptr<Resource> resource, int width, int height);
  // Shows another item in place and announces that it is ready to slide in.
  void changeResource(std::shared_ptr<Resource> resource);
  // Stops playback when the user signs out.
  void stopAudio();

  std::shared_ptr<Resource> resource;
};

}  // namespace quorvia
