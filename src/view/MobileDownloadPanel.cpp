/*
 * Puts a question between a tap and its download when the network is mobile data. The request
 * travels as an event with a shared payload; the panel that receives the start action runs it at
 * once if continue was chosen before, or keeps it until a button answers.
 */
#include "view/MobileDownloadPanel.h"

#include <utility>

#include "object/Activity.h"
#include "object/NetworkTypeManager.h"
#include "object/SendEvent.h"
#include "view/comp/PressLook.h"

namespace quorvia {

void MobileDownloadPanel::startDownload(const Activity& activity, rt::Node& from,
                                        std::function<void()> start) {
  if (activity.networkType != NetworkTypeManager::Mobile) {
    start();
    return;
  }
  auto ask = std::make_shared<Ask>();
  ask->start = std::move(start);
  SendEvent e(AskEvent, ask, true);
  from.dispatchEvent(e);
  // A taker has to set `taken` during the dispatch, or the download starts here as well.
  if (!ask->taken && ask->start) ask->start();
}

MobileDownloadPanel::MobileDownloadPanel(Activity& activity_, int width, int height)
    : DialogPanel(activity_, width, height, "下载", AssetsManager::exitCancelClass(),
                  AssetsManager::exitCancelHoverClass(), AssetsManager::continueClass(),
                  AssetsManager::continueHoverClass()) {
  name = "mobileDownloadPanel";
  leftButton->name = "mobileCancel";
  rightButton->name = "mobileContinue";
  questionField = addQuestion(Question);
  PressLook::attach(
      *leftButton, [this] { answer(false); }, connections);
  PressLook::attach(
      *rightButton, [this] { answer(true); }, connections);
}

void MobileDownloadPanel::ask(std::function<void()> start) {
  if (confirmed) {
    if (start) start();
    return;
  }
  // With a question already open, the newer action replaces the waiting one, which is dropped
  // without being run.
  pending_ = std::move(start);
  if (showState == 1) return;
  showState = 1;
  visible = true;
  fadeTo(1, nullptr);
}

void MobileDownloadPanel::answer(bool go) {
  // Only the question on screen is answered, once.
  if (showState != 1) return;
  showState = 0;
  // Emptied before the action runs, so an answer uses it once and a cancel discards it.
  auto start = std::exchange(pending_, nullptr);
  fadeTo(0, [this] {
    if (showState == 0) visible = false;
  });
  if (!go) return;
  confirmed = true;
  if (start) start();
}

}  // namespace quorvia
