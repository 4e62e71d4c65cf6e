/*
 * Runs a title bar with two buttons sharing one place and a network notice that slides over the
 * title. The buttons write the edit mode to the Activity and announce it; changeEditState then
 * shows the matching one. showNotice starts a cycle of slide, timer and two watches, and
 * endNoticeWatch closes it. The connected view watch marks a running cycle, and notice may be
 * null, so code touching it is reached only after a null check or through that watch.
 */
#include "view/mainPanel/viewPanel/resourceManagePanel/TitlePanel.h"

#include <algorithm>

#include "object/Activity.h"
#include "object/AssetsManager.h"
#include "object/EventManager.h"
#include "object/NetworkTypeManager.h"
#include "object/SendEvent.h"
#include "object/ViewTypeManager.h"
#include "runtime/app/Application.h"
#include "runtime/net/NetworkInfo.h"
#include "util/Convert.h"

namespace quorvia::resourceManagePanel {

namespace {
int64_t nowMs() {
  return rt::Application::exists() ? rt::Application::current().clock().nowMs() : 0;
}
}  // namespace

// The order of creation matters: the buttons must exist before changeEditState sets their
// visibility, and the notice must be placed, and so scaled, before its height gives the hidden
// position.
TitlePanel::TitlePanel(Activity& activity_, int showWidth_, int showHeight_)
    : activity(activity_), showWidth(showWidth_), showHeight(showHeight_) {
  bar = add(
      std::make_shared<TitleBar>(showWidth, AssetsManager::titleResourceManageClass(), showHeight));

  // The notice slides over the title but under the buttons, which stay usable.
  if (rt::Application::exists() && rt::Application::current().network().isSupported()) {
    notice = add(std::make_shared<ShowStatusFixSprite>(
        std::vector<PictureClass>{AssetsManager::mobileTipClass(), AssetsManager::wifiTipClass()}));
    placeNotice();
    notice->y = noticeHiddenY();
    nowDownLoadType = activity.networkType;
    notice->changeShowState(noticePicture(nowDownLoadType));
  }

  editButton =
      addButton(AssetsManager::editMouseUpClass(), AssetsManager::editMouseDownClass(), true);
  cancelButton =
      addButton(AssetsManager::cancelMouseUpClass(), AssetsManager::cancelMouseDownClass(), false);
  changeEditState();

  showNotice();
}

// Every type other than Wi-Fi, Unknown included, gets picture 0.
int TitlePanel::noticePicture(NetworkTypeManager type) {
  return type == NetworkTypeManager::Wifi ? 1 : 0;
}

void TitlePanel::placeNotice() {
  // Centred when that clears the buttons at the right edge; otherwise centred
  // in the room left of them, and scaled down (never up) to fit that room.
  const double gap = 8;
  const double buttonLeft = showWidth - 20 - AssetsManager::editMouseUpClass().width();
  const double natural = AssetsManager::wifiTipClass().width();
  // The lower bound of 1 keeps the scale positive on a very narrow bar.
  const double room = std::max(1.0, buttonLeft - 2 * gap);
  const double s = std::min(1.0, room / natural);
  notice->scaleX = notice->scaleY = s;
  const double w = natural * s;
  const double centred = (showWidth - w) / 2;
  // With a bar 640 wide and a button 100 wide, buttonLeft is 520 and room 504. A picture 300 wide
  // stays centred at 170, as it ends at 470, before 512. One 600 wide is scaled by 0.84 to 504 and
  // starts at 8.
  notice->x = centred + w <= buttonLeft - gap ? centred : gap + (room - w) / 2;
}

double TitlePanel::noticeHiddenY() const { return notice ? -notice->height() : 0; }

std::shared_ptr<TitleButton> TitlePanel::addButton(const PictureClass& normal,
                                                   const PictureClass& pressed, bool edit) {
  // Leaving edit mode also drops the selection, and both happen before the event, so listeners see
  // the finished state.
  auto button = add(rt::make<TitleButton>(normal, pressed, activity.nowBusy, [this, edit] {
    activity.prepareEdit = edit;
    if (!edit) {
      Convert::clearSelectedState(activity.shownResources());
    }
    dispatchEvent(SendEvent(EventManager::ResourceEditChange, true));
  }));
  button->placeOnBar(true, 20, showWidth, showHeight);
  return button;
}

void TitlePanel::changeEditState() {
  editButton->visible = !activity.prepareEdit;
  cancelButton->visible = activity.prepareEdit;
}

// Unlike changeEditState, this shows the edit button without looking at prepareEdit.
void TitlePanel::resourcePanelChange() {
  editButton->visible = true;
  cancelButton->visible = false;
}

void TitlePanel::setUI() {
  resourcePanelChange();
  showNotice();
}

// Every move of the notice goes through here, so the title's visibility stays in step with it: the
// title is hidden as soon as the notice's lower edge passes the title's top.
void TitlePanel::setNoticeY(double y) {
  notice->y = y;
  // A notice scaled down for a narrow screen would leave the title peeking out below it.
  bar->title->visible = notice->y + notice->height() <= bar->title->y;
}

// Tweens through a setter instead of the sprite's own y, so that setNoticeY runs at each step.
void TitlePanel::slideNotice(double to) {
  if (noticeTween_) noticeTween_->stop();
  noticeTween_ = std::make_shared<Tween>(
      TweenObject(TweenObject::Setter([this](const std::string&, double v) { setNoticeY(v); })),
      "y", &Tween::linear, notice->y, to, activity.fastTween);
}

void TitlePanel::showNotice() {
  if (!notice) return;
  // Ending an earlier cycle may itself start a slide upwards, so the tween is stopped after this
  // call, not before it.
  endNoticeWatch();
  if (noticeTween_) noticeTween_->stop();
  noticeTween_.reset();
  setNoticeY(noticeHiddenY());
  if (activity.prepareResources.empty()) return;
  // The network may have changed while the notice was not in use.
  nowDownLoadType = activity.networkType;
  notice->changeShowState(noticePicture(nowDownLoadType));
  slideNotice(noticeShownY());
  startNoticeTime();
  viewWatch_ = activity.viewName.changed.connect([this](ViewTypeManager view) {
    if (view != ViewTypeManager::ResourceManage) endNoticeWatch();
  });
  networkWatch_ = activity.networkType.changed.connect(
      [this](NetworkTypeManager type) { networkChanged(type); });
}

// Drops the previous timer first; otherwise its earlier deadline would cut the new showing short.
// A network change after 7 seconds thus keeps the notice until second 17.
void TitlePanel::startNoticeTime() {
  startTime = nowMs();
  noticeTime_.disconnect();
  if (rt::Application::exists())
    noticeTime_ = rt::Application::current().clock().setTimeout(NoticeMs, [this] { hideNotice(); });
}

void TitlePanel::endNoticeWatch() {
  // Makes repeated calls harmless, and also protects hideNotice from a null notice, since the
  // watch is connected only when there is one.
  if (!viewWatch_.connected()) return;
  viewWatch_.disconnect();
  networkWatch_.disconnect();
  noticeTime_.disconnect();
  hideNotice();
}

void TitlePanel::prepareListChanged() {
  if (activity.prepareResources.empty()) endNoticeWatch();
}

// Also the timer's callback, which leaves the watches connected, so a later network change can
// bring the notice back. A slide already heading for the hidden place is left to finish rather
// than restarted.
void TitlePanel::hideNotice() {
  if (notice->y != noticeHiddenY() &&
      !(noticeTween_ && noticeTween_->isPlaying && noticeTween_->finish() == noticeHiddenY())) {
    slideNotice(noticeHiddenY());
  }
}

void TitlePanel::networkChanged(NetworkTypeManager type) {
  if (type == nowDownLoadType) return;
  nowDownLoadType = type;
  notice->changeShowState(noticePicture(nowDownLoadType));
  if (noticeTween_) noticeTween_->stop();
  // Back to the top at once, so the new picture slides in from above even if the old one was still
  // showing.
  setNoticeY(noticeHiddenY());
  slideNotice(noticeShownY());
  startNoticeTime();
}

}  // namespace quorvia::resourceManagePanel
