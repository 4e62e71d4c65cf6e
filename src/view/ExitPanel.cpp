/*
 * Asks whether to quit and ends the application once the fade-out is over. Either button takes the
 * input lock and starts the fade to hidden; the end of the fade releases the lock, hides the panel
 * and quits if confirm was pressed.
 */
#include "view/ExitPanel.h"

#include "object/Activity.h"
#include "runtime/app/Application.h"
#include "view/comp/PressLook.h"

namespace quorvia {

ExitPanel::ExitPanel(Activity& activity_, int width, int height)
    : DialogPanel(activity_, width, height, "退出", AssetsManager::exitCancelClass(),
                  AssetsManager::exitCancelHoverClass(), AssetsManager::exitConfirmClass(),
                  AssetsManager::exitConfirmHoverClass()) {
  name = "exitPanel";
  leftButton->name = "exitCancel";
  rightButton->name = "exitConfirm";
  questionField = addQuestion("您是否要退出岚栖语坊？");

  PressLook::attach(
      *leftButton,
      [this] {
        if (activity.nowBusy) return;
        busy = activity.nowBusy.take();
        changeState(0);
      },
      connections);
  PressLook::attach(
      *rightButton,
      [this] {
        if (activity.nowBusy) return;
        busy = activity.nowBusy.take();
        close = true;
        changeState(0);
      },
      connections);
}

void ExitPanel::changeState(int s) {
  // No fade will run here, so the lock has to be released now.
  if (s == showState) {
    activity.nowBusy.release();
    return;
  }
  showState = s;
  visible = true;
  fadeTo(s == 1 ? 1.0 : 0.0, [this] { fadeEnd(); });
}

void ExitPanel::fadeEnd() {
  activity.nowBusy.release();
  // A finished fade-in needs only the release above; hiding and quitting belong to the fade-out.
  if (showState != 0) return;
  visible = false;
  if (close && rt::Application::exists()) rt::Application::current().quit();
}

}  // namespace quorvia
