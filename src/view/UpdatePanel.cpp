/*
 * Shows the new-version notice and opens the installer's address when the user agrees. changeState
 * takes the input lock, or waits for it while another party holds it, and then apply sets the
 * message and fades the dialog in or out; fadeEnd gives the lock back. After a wait, lockFreed
 * checks in a frame callback that the lock is still free before it takes it.
 */
#include "view/UpdatePanel.h"

#include <algorithm>
#include <cctype>

#include "object/Activity.h"
#include "runtime/app/Application.h"
#include "view/comp/PressLook.h"

namespace quorvia {

namespace {

bool startsWithNoCase(const std::string& s, const std::string& prefix) {
  if (s.size() < prefix.size()) return false;
  for (size_t i = 0; i < prefix.size(); ++i) {
    if (std::tolower(static_cast<unsigned char>(s[i])) != prefix[i]) return false;
  }
  return true;
}

}  // namespace

UpdatePanel::UpdatePanel(Activity& activity_, int width, int height)
    : DialogPanel(activity_, width, height, "更新提示", AssetsManager::noClass(),
                  AssetsManager::noHoverClass(), AssetsManager::yesClass(),
                  AssetsManager::yesHoverClass()) {
  name = "updatePanel";
  leftButton->name = "updateNo";
  rightButton->name = "updateYes";
  messageField = makeText(24, true);
  messageField->name = "message";
  messageField->x = 25;
  messageField->boxWidth = dialogWidth() - 50;
  dialog->addChild(messageField);

  PressLook::attach(
      *leftButton, [this] { onButton(false); }, connections);
  PressLook::attach(
      *rightButton, [this] { onButton(true); }, connections);
}

std::string UpdatePanel::messageFor(const std::string& v) {
  return "岚栖语坊" + v + "版发布了，\n请点击下载，开始下载安装包！";
}

std::string UpdatePanel::openableUrl(const std::string& raw) {
  const auto space = [](unsigned char c) { return std::isspace(c) != 0; };
  auto b = std::find_if_not(raw.begin(), raw.end(), space);
  auto e = std::find_if_not(raw.rbegin(), raw.rend(), space).base();
  // Text of spaces only, or none, leaves b at the end and e at the beginning, hence no address.
  if (b >= e) return {};
  std::string u(b, e);
  for (const char* scheme : {"http://", "https://"}) {
    const std::string p = scheme;
    if (startsWithNoCase(u, p) && u.size() > p.size()) return u;
  }
  return {};
}

void UpdatePanel::changeState(int s, const UpdateInfo& a) {
  answer = a;
  url = a.url;
  version = a.version;
  changeState(s);
}

void UpdatePanel::changeState(int s) {
  if (activity.nowBusy && !busy.holds()) {
    // Someone else's change is under way: wait for it to finish.
    pendingState_ = s;
    // The latest request wins: 1 and then 0 during one wait applies only 0, through the same
    // subscription.
    if (!waitForLock_.connected()) waitForLock_ = activity.nowBusy.onFreed([this] { lockFreed(); });
    return;
  }
  if (!activity.nowBusy) busy = activity.nowBusy.take();
  apply(s);
}

void UpdatePanel::lockFreed() {
  // Looked at once the change that released the lock is over: a change that
  // follows at once (released and taken in one frame) is not broken into.
  if (lockFreeThisFrame_.connected() || !rt::Application::exists()) return;
  lockFreeThisFrame_ = rt::Application::current().onFrame([this] {
    lockFreeThisFrame_.disconnect();
    // Taken again in the meantime: waitForLock_ stays connected, so the next release looks again.
    if (activity.nowBusy) return;
    waitForLock_.disconnect();
    const int want = pendingState_;
    pendingState_ = -1;
    busy = activity.nowBusy.take();
    apply(want);
  });
}

void UpdatePanel::apply(int s) {
  if (s == showState) {
    // No new fade starts, so the lock is given back here instead of in fadeEnd.
    busy.release();
    return;
  }
  showState = s;
  visible = true;
  messageField->text = messageFor(version);
  // Centred between 100 below the box's top and the buttons.
  const double top = 100;
  const double bottom = leftButton->y;
  // With the buttons at 400 and a message 80 high, y is 210; a message taller than the room starts
  // at 100.
  messageField->y = top + std::max(0.0, (bottom - top - messageField->height()) / 2);
  fadeTo(s == 1 ? 1.0 : 0.0, [this] { fadeEnd(); });
}

void UpdatePanel::fadeEnd() {
  busy.release();
  if (showState == 0) visible = false;
}

void UpdatePanel::onButton(bool open) {
  if (activity.nowBusy || showState != 1) return;
  busy = activity.nowBusy.take();
  // The notice closes whichever button was tapped and whether or not the address can be opened.
  apply(0);
  if (!open) return;
  const std::string address = openableUrl(url);
  if (address.empty()) {
    rt::trace("update: the announced address is not an http or https address; not opened");
    return;
  }
  if (rt::Application::exists()) rt::Application::current().openUrl(address);
}

}  // namespace quorvia
