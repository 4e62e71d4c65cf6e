#pragma once

#include <memory>

#include "view/comp/JustifyTextSprite.h"
#include "view/comp/ProgressBarSprite.h"
#include "view/mainPanel/viewPanel/resourceManagePanel/ResourceRow.h"

namespace quorvia::resourceManagePanel {

// A row of the prepare list: the item's name and size, its download progress
// (or "等待网络..." while nothing arrives) or the prompt to download it again,
// and a picture of its load state.
class LoadingResourcePanel : public ResourceRow {
 public:
  static constexpr uint32_t ReloadColor = 0xD27C30;

  LoadingResourcePanel(int showWidth, int showHeight, std::shared_ptr<Resource> resource);

  // The load state the row displays; 0 when built, so the first update applies.
  LoadState loadShowState = LoadState::NotLoaded;
  // Picture 0 waiting, 1 downloading, 2 stopped.
  std::shared_ptr<ShowStatusFixSprite> statePicture;
  std::shared_ptr<JustifyTextSprite> titleText;
  std::shared_ptr<comp::ProgressBarSprite> progressBar;
  std::shared_ptr<rt::TextField> reloadText;
  // In place of the progress bar while the transfer receives nothing.
  std::shared_ptr<rt::TextField> waitText;
  bool waitShown = false;

  // Brings the row up to the item's load state. A downloaded item makes the
  // row ask (once) for the list to be rebuilt without it.
  void changeLoadShowState();
};

}  // namespace quorvia::resourceManagePanel
