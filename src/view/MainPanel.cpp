/*
 * Assembles the main screen and passes events between the view area, the tab bar and the delete
 * bar. A view change runs from setViewUI through the start events to changeView, and the end event
 * then records the new view and gives back the input lock. Edit mode swaps the tab bar for the
 * delete bar, and the sign-in events lead from the login view to the lesson views. The state these
 * steps share, such as viewOrder, isLogined and prepareEdit, lives in the activity and has to be
 * set before the step that reads it.
 */
#include "view/MainPanel.h"

#include <algorithm>
#include <cmath>

#include "object/Activity.h"
#include "object/AssetsManager.h"
#include "object/BitmapScale9Grid.h"
#include "object/EventManager.h"
#include "object/SendEvent.h"
#include "util/CoursewareController.h"
#include "util/OfflineSync.h"
#include "util/SignInController.h"
#include "util/Tween.h"
#include "view/comp/PressLook.h"
#include "view/comp/TitleBar.h"
#include "view/mainPanel/DeletePanel.h"
#include "view/mainPanel/NavigatorPanel.h"
#include "view/mainPanel/ViewPanel.h"

namespace quorvia {

MainPanel::MainPanel(Activity& activity_, CoursewareController& courseware_,
                     SignInController& signInController_, Preferences& preferences_, int width,
                     int height)
    : SlidingPanel(activity_, width, height, false),
      courseware(courseware_),
      signInController(signInController_),
      preferences(preferences_) {
  name = "mainPanel";
  activity.viewOrder = ViewOrder::Login;
  // None marks that no view has been shown yet; navigatorTabbedChangeStart relies on it to let the
  // first start event through alone.
  activity.lastViewOrder = ViewOrder::None;
  activity.panelOrder = PanelOrder::Main;
  activity.lastPanelOrder = PanelOrder::Main;
  mask = rt::Rect{0, 0, static_cast<double>(width), static_cast<double>(height)};

  // Bottom to top: colour strip, tab bar, view area, delete bar.
  colorLine = rt::make<BitmapScale9Grid>(AssetsManager::colorLineClass(), 1, 5, 1, 639);
  colorLine->name = "colorLine";
  colorLine->setWidth(width);
  colorLine->setHeight(6);
  colorLine->y = height - 6;
  addChild(colorLine);

  navigatorPanel = rt::make<NavigatorPanel>(activity, width);
  // Placed just below the screen; slideNavigator brings it up once a view other than login is
  // shown.
  navigatorPanel->y = height;
  addChild(navigatorPanel);

  viewPanel = rt::make<ViewPanel>(activity, courseware, signInController, preferences, width,
                                  height - navigatorPanel->showHeight, navigatorPanel->showHeight);
  addChild(viewPanel);

  // Given the tab bar's height, so that it fills the same place when it slides up.
  deletePanel = rt::make<DeletePanel>(activity, courseware, width, navigatorPanel->showHeight);
  deletePanel->y = height;
  addChild(deletePanel);

  offlineBanner = rt::make<rt::Sprite>();
  offlineBanner->name = "offlineBanner";
  // Hanging from the title bar in the middle, clear of the title, of the
  // buttons at its right and of the controls below it at either side.
  offlineBanner->y = TitleBar::barHeight - offlineBannerHeight + 14;
  offlineBanner->visible = false;
  offlineBannerText = rt::make<rt::TextField>();
  offlineBannerText->format.size = 20;
  offlineBannerText->format.color = 0xFFFFFF;
  offlineBannerText->autoSize = rt::AutoSize::Left;
  offlineBannerText->mouseEnabled = false;
  offlineBanner->addChild(offlineBannerText);
  addChild(offlineBanner);

  auto& c = connections;
  c.push_back(activity.offlineChanged.connect([this] { showOfflineBanner(); }));
  c.push_back(offlineBanner->on(rt::EventType::Tap, [this](rt::Event&) { offlineBannerClick(); }));
  if (signInController.offlineSync) {
    // Back online: every list shows the new lessons, the view stays.
    c.push_back(signInController.offlineSync->synced.connect([this] {
      viewPanel->refreshLists();
      deletePanel->setCount();
    }));
  }
  // The stored handler holds its own copy of fn, so nothing it uses refers to this constructor's
  // locals after the return.
  auto onView = [&](const char* type, auto fn) {
    c.push_back(viewPanel->on(type, [fn](rt::Event&) { fn(); }));
  };
  onView(EventManager::NavigatorTabbedChange, [this] { viewPanel->setViewUI(); });
  onView(EventManager::NavigatorTabbedChangeStart, [this] { navigatorTabbedChangeStart(); });
  onView(EventManager::NavigatorTabbedChangeEnd, [this] {
    // Updated only when the switch is over: until then lastViewOrder still names the view being
    // left. The lock may have come from a tab, the sign-in or the banner, so both tokens are
    // dropped along with it.
    activity.lastViewOrder = activity.viewOrder;
    entrance.release();
    bannerBusy_.release();
    activity.nowBusy.release();
  });
  onView(EventManager::LoginStart, [this] {
    // The sign-in's lock is taken over before the lesson views are set up, so input stays locked
    // until their entrance ends.
    entrance = signInController.handOverLock();
    viewPanel->firstSetUI();
  });
  onView(EventManager::LoginEnd, [this] { loginEnd(); });
  onView(EventManager::ResourceEditChange, [this] { viewPanelResourceEditChange(); });
  onView(EventManager::ResourcePanelChange, [this] { viewPanelResourcePanelChange(); });
  onView(EventManager::ResourceSelectedChange, [this] { deletePanel->setCount(); });
  onView(EventManager::ResourceRefresh, [this] {
    viewPanel->resourceRefresh();
    deletePanel->setCount();
  });
  c.push_back(navigatorPanel->on(EventManager::NavigatorTabbedChange,
                                 [this](rt::Event&) { viewPanel->setViewUI(); }));
  PressLook::attach(
      *deletePanel, [this](int pressed) { deletePanel->changeState(pressed); },
      [this] { deletePanelClick(); }, c);

  // The login view; it sends its start event once the panel is on screen.
  viewPanel->setViewUI();
}

MainPanel::~MainPanel() = default;

void MainPanel::showOfflineBanner() {
  // A refused password outranks plain offline use, here in the text and in offlineBannerClick in
  // the action.
  const bool shown = activity.offline || activity.offlinePasswordChanged;
  offlineBanner->visible = shown;
  if (!shown) return;
  offlineBannerText->text = activity.offlinePasswordChanged ? passwordChangedText : offlineText;
  // A pill of 36 over the title bar's lower edge; the hit area is 44 high,
  // reaching up into the title.
  const double w = std::round(offlineBannerText->width() + 2 * 18), pill = 36;
  // The pill starts at 44 - 36 = 8, which leaves 8 units of invisible hit area above it.
  const double top = offlineBannerHeight - pill;
  offlineBanner->graphics.clear();
  offlineBanner->graphics.beginFill(0xE08A2E, 0);
  offlineBanner->graphics.drawRect(0, 0, w, offlineBannerHeight);
  offlineBanner->graphics.beginFill(0xE08A2E, 0.96);
  offlineBanner->graphics.drawRoundRect(0, top, w, pill, pill / 2);
  // Centred when that clears the buttons at the title's right edge, else
  // just left of them.
  const double buttonsLeft = showWidth - 20 - AssetsManager::editMouseUpClass().width() - 8;
  // With a panel width of 640 and a button 60 wide, buttonsLeft is 552. A pill of 300 is centred
  // at 170; one of 480 would be centred at 80 but moves to 72 to end at 552. One of 560 would need
  // -8, and there the left margin of 8 wins.
  offlineBanner->x = std::round(std::max(8.0, std::min((showWidth - w) / 2, buttonsLeft - w)));
  offlineBannerText->x = 18;
  offlineBannerText->y = std::round(top + (pill - offlineBannerText->height()) / 2);
  setChildIndex(offlineBanner.get(), numChildren() - 1);
}

void MainPanel::offlineBannerClick() {
  if (activity.nowBusy || activity.viewOrder == ViewOrder::Login) return;
  if (!activity.offlinePasswordChanged) {
    if (signInController.offlineSync) signInController.offlineSync->retryNow();
    return;
  }
  // The stored password is no longer the account's: back to the login view,
  // as the sign-out button goes.
  bannerBusy_ = activity.nowBusy.take();
  // Both values must be set before setViewUI: viewOrder names the view to switch to, and a false
  // isLogined makes navigatorTabbedChangeStart send LoginOut.
  activity.isLogined = false;
  activity.viewOrder = ViewOrder::Login;
  viewPanel->setViewUI();
}

int MainPanel::viewPanelHeight() const { return viewPanel->showHeight; }

// A switch involves two views, and each reports when it is ready. The first report is only
// counted; the second resets the counter and plays the switch, so neither view moves before the
// other is prepared.
void MainPanel::navigatorTabbedChangeStart() {
  ++preparedViewCount;
  // The first switch after start-up involves the login view alone.
  if (preparedViewCount < 2 && activity.lastViewOrder != ViewOrder::None) return;
  preparedViewCount = 0;
  // The sign-out is announced before the views change.
  if (!activity.isLogined) sendLoginOut();
  changeView();
}

void MainPanel::loginEnd() {
  // The first of the two events is only counted. The second moves on to the next view, and the
  // reset readies the counter for another sign-in.
  if (++loginEndCount < 2) return;
  loginEndCount = 0;
  viewPanel->setViewUI();
  viewPanel->hideLoadingIndicator();
}

void MainPanel::changeView() {
  viewPanel->changePartView();
  navigatorPanel->changePartView();
  bool shown = activity.viewOrder != ViewOrder::Login;
  // The tab bar slides only when it has to appear or go away; a switch between two lesson views
  // leaves it where it is.
  if (shown != activity.showNavigator) {
    activity.showNavigator = shown;
    slideNavigator(shown);
  }
}

void MainPanel::sendLoginOut() {
  SendEvent e(EventManager::LoginOut, false);
  dispatchEvent(e);
}

void MainPanel::slideNavigator(bool shown) {
  // On a screen 1136 high with a bar of 100, the bar rests at 1036 when shown and at 1136, just
  // off screen, when hidden. Starting from the current y lets a slide that reverses midway
  // continue without a jump.
  double to = shown ? viewPanelHeight() : showHeight;
  navigatorPanelTween = std::make_shared<Tween>(TweenObject(navigatorPanel), "y", &Tween::linear,
                                                navigatorPanel->y, to, activity.fastTween, false);
}

void MainPanel::slideDeletePanel(bool up) {
  double to = up ? viewPanelHeight() : showHeight;
  deletePanelTween = std::make_shared<Tween>(TweenObject(deletePanel), "y", &Tween::linear,
                                             deletePanel->y, to, activity.fastTween, false);
}

void MainPanel::startMaskEffect(bool isShow) {
  maskShown = isShow;
  // The mask is a rectangle of this panel and no display object, so the tween moves it through a
  // setter. Moving it left cuts the panel from the right: at x = -160 a mask 640 wide leaves 0 to
  // 480 visible.
  auto setter = TweenObject::Setter([this](const std::string&, double v) {
    if (mask) mask->x = v;
  });
  maskTween = std::make_shared<Tween>(TweenObject(setter), "x", &Tween::linear, mask ? mask->x : 0,
                                      isShow ? 0.0 : -static_cast<double>(showWidth),
                                      activity.fastTween, false);
  if (isShow) viewPanel->checkListener();
}

// prepareEdit already holds the new mode. The tab bar's mask runs opposite to the delete bar, so
// one goes as the other comes.
void MainPanel::viewPanelResourceEditChange() {
  if (activity.prepareEdit) {
    slideDeletePanel(true);
  } else {
    slideDeletePanel(false);
    deletePanel->setCount();
  }
  viewPanel->resourceEditChange();
  navigatorPanel->startMaskEffect(!activity.prepareEdit);
}

void MainPanel::viewPanelResourcePanelChange() {
  viewPanel->resourcePanelChange();
  navigatorPanel->startMaskEffect(!activity.prepareEdit);
  // The delete bar goes down whatever the mode, unlike in viewPanelResourceEditChange.
  slideDeletePanel(false);
  deletePanel->setCount();
}

void MainPanel::deletePanelClick() {
  if (activity.nowBusy) return;
  busy = activity.nowBusy.take();
  // The flag is changed here directly, so the rest of this method carries out the steps of leaving
  // edit mode itself, with the deletion placed before them.
  activity.prepareEdit = false;
  deletePanel->deleteSelectedResources();
  deletePanel->setCount();
  // The manager leaves edit mode and releases the lock when its list has moved.
  viewPanel->resourceEditChange();
  navigatorPanel->startMaskEffect(true);
  slideDeletePanel(false);
}

}  // namespace quorvia
