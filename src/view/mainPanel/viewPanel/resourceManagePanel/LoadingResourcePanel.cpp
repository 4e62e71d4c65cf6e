/*
 * Builds every part of a prepare list row up front and then only switches their visibility as the
 * item's load state moves. ListPanel calls changeLoadShowState on each signal for the item;
 * loadShowState and waitShown remember what is displayed, so repeated calls touch little more than
 * the progress.
 */
#include "view/mainPanel/viewPanel/resourceManagePanel/LoadingResourcePanel.h"

#include "object/AssetsManager.h"
#include "object/EventManager.h"
#include "object/SendEvent.h"

namespace quorvia::resourceManagePanel {

LoadingResourcePanel::LoadingResourcePanel(int showWidth_, int showHeight_,
                                           std::shared_ptr<Resource> resource_)
    : ResourceRow(showWidth_, showHeight_, std::move(resource_)) {
  statePicture = add(std::make_shared<ShowStatusFixSprite>(std::vector<PictureClass>{
      AssetsManager::loadingState1Class(), AssetsManager::loadingState2Class(),
      AssetsManager::loadingState3Class()}));
  statePicture->x = layoutWidth() - TextRightMargin / 2.0 - statePicture->width() / 2;
  statePicture->y = (RowHeight - statePicture->height()) / 2;

  titleText = add(std::make_shared<JustifyTextSprite>(textWidth(), resourceName(*resource),
                                                      sizeText(*resource), textFormat(26, InkColor),
                                                      InkColor));
  titleText->x = TextLeft;
  titleText->y = 58 - titleText->showHeight;

  progressBar = add(std::make_shared<comp::ProgressBarSprite>(textWidth()));
  progressBar->x = TextLeft;
  progressBar->y = 90;
  progressBar->visible = false;

  reloadText = add(makeText("请点击重新下载", textFormat(24, ReloadColor)));
  reloadText->x = TextLeft;
  reloadText->y = 95 - reloadText->boxHeight / 2;
  reloadText->visible = false;

  waitText = add(makeText("等待网络...", textFormat(24, MutedColor)));
  waitText->x = TextLeft;
  waitText->y = 95 - waitText->boxHeight / 2;
  waitText->visible = false;

  finishLayout();
  // Needs the parts created above, and gives the row its first real state.
  changeLoadShowState();
}

// Can be called any number of times. A state that has no case, such as NotLoaded, leaves the row
// as it is.
void LoadingResourcePanel::changeLoadShowState() {
  if (!resource) return;
  const LoadState state = resource->loadState;
  switch (state) {
    case LoadState::Waiting:
    case LoadState::Loading:
      if (loadShowState != state) {
        statePicture->changeShowState(state == LoadState::Waiting ? 0 : 1);
        progressBar->visible = true;
        reloadText->visible = false;
        if (state == LoadState::Waiting) progressBar->setProgress(0);
      }
      // Outside the state comparison, because progress advances while the state stays at Loading.
      if (state == LoadState::Loading) progressBar->setProgress(resource->progress);
      loadShowState = state;
      {
        // Only a running transfer can show the waiting text; going back to Waiting makes this
        // false and brings the progress bar back.
        bool waiting = state == LoadState::Loading && resource->waitingForNetwork;
        if (waiting != waitShown) {
          waitShown = waiting;
          waitText->visible = waiting;
          progressBar->visible = !waiting;
        }
      }
      break;
    case LoadState::Stopped:
      if (loadShowState != state) {
        statePicture->changeShowState(2);
        progressBar->visible = false;
        reloadText->visible = true;
        // waitShown is reset with the text. Otherwise a restarted download that stalls again would
        // look unchanged and the text would stay hidden.
        waitText->visible = waitShown = false;
      }
      loadShowState = state;
      break;
    case LoadState::Loaded:
      if (loadShowState != state) {
        // Recorded before the event is sent, so a call that comes back in during the refresh does
        // not ask for another one.
        loadShowState = state;
        dispatchEvent(SendEvent(EventManager::ResourceRefresh, true));
      }
      break;
    default:
      break;
  }
}

}  // namespace quorvia::resourceManagePanel
