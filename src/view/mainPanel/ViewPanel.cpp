/*
 * Makes the five main views on first need and steers the hand-over between two of them. setViewUI
 * picks the direction and prepares both views, changePartView starts one of them, and a view's
 * MaskChange event brings in the other through maskChange. These steps share effectMode, which
 * must be set before a view is created or started. After a sign-in firstSetUI takes its own path
 * and, when neither lesson view exists, builds both piece by piece from a frame callback before
 * adding them.
 */
#include "view/mainPanel/ViewPanel.h"

#include "object/Activity.h"
#include "object/AssetsManager.h"
#include "object/EventManager.h"
#include "object/SendEvent.h"
#include "object/ViewTypeManager.h"
#include "runtime/app/Application.h"
#include "util/CoursewareController.h"
#include "util/SignInController.h"
#include "view/mainPanel/viewPanel/lessonArrangementPanel/LessonArrangementPanel.h"
#include "view/mainPanel/viewPanel/lessonReviewPanel/LessonReviewPanel.h"
#include "view/mainPanel/viewPanel/loginPanel/LoginPanel.h"
#include "view/mainPanel/viewPanel/morePanel/MorePanel.h"
#include "view/mainPanel/viewPanel/resourceManagePanel/ResourceManagePanel.h"

namespace quorvia {

ViewPanel::ViewPanel(Activity& activity_, CoursewareController& courseware_,
                     SignInController& signInController_, Preferences& preferences_, int showWidth_,
                     int showHeight_, int navigatorPanelShowHeight_)
    : activity(activity_),
      courseware(courseware_),
      signInController(signInController_),
      preferences(preferences_),
      showWidth(showWidth_),
      showHeight(showHeight_),
      navigatorPanelShowHeight(navigatorPanelShowHeight_) {
  name = "viewPanel";
}

ViewPanel::~ViewPanel() = default;

// The numbers are those of orderIndex and must agree with the switches in create and prepare. Null
// means either that the view is not made yet or that the order is outside -1 to 3.
MainView* ViewPanel::viewOf(int order) const {
  switch (order) {
    case -1:
      return loginPanel.get();
    case 0:
      return lessonArrangementPanel.get();
    case 1:
      return lessonReviewPanel.get();
    case 2:
      return resourceManagePanel.get();
    case 3:
      return morePanel.get();
    default:
      return nullptr;
  }
}

void ViewPanel::adopt(const std::shared_ptr<MainView>& view) {
  connections_.push_back(view->on(EventManager::MaskChange, [this](rt::Event& e) {
    // Only the view's own event counts; one that bubbles up from something inside it has another
    // target.
    if (e.target == e.currentTarget) maskChange();
  }));
  // On top; once on screen it sends its start event itself.
  addChild(view);
}

// Replaces whatever the member held, so callers first check that the view does not exist.
void ViewPanel::create(int order) {
  const int h = showHeight;
  switch (order) {
    case -1:
      // The login view has no tab bar: it takes the whole screen.
      loginPanel = rt::make<LoginPanel>(activity, signInController, showWidth,
                                        h + navigatorPanelShowHeight, effectMode);
      adopt(loginPanel);
      break;
    case 0:
      lessonArrangementPanel = rt::make<LessonArrangementPanel>(activity, showWidth, h, effectMode);
      adopt(lessonArrangementPanel);
      break;
    case 1:
      lessonReviewPanel = rt::make<LessonReviewPanel>(activity, showWidth, h, effectMode);
      adopt(lessonReviewPanel);
      break;
    case 2:
      resourceManagePanel =
          rt::make<ResourceManagePanel>(activity, courseware, showWidth, h, effectMode);
      adopt(resourceManagePanel);
      break;
    case 3:
      morePanel = rt::make<MorePanel>(activity, preferences, showWidth, h, effectMode);
      adopt(morePanel);
      break;
    default:
      break;
  }
}

void ViewPanel::sendStart(const char* type) {
  SendEvent e(type, false);
  dispatchEvent(e);
}

// Brings one view to the top of the area. A missing view is created and sends its start event
// itself; an existing one is made visible and added again, and its start event is sent from here.
// Either way the main panel has one start to count for each view. Orders outside -1 to 3 are
// ignored.
void ViewPanel::prepare(int order, bool isNew) {
  if (order < -1 || order > 3) return;
  MainView* view = viewOf(order);
  if (!view) {
    create(order);
    return;
  }
  // Only the view being entered is refreshed; the one being left keeps its content as it stands
  // while it moves away.
  if (isNew) {
    switch (order) {
      case -1:
        // Back at the login view: nothing downloads for a signed-out account.
        courseware.stopDownloads();
        loginPanel->setUI();
        break;
      case 0:
        lessonArrangementPanel->enterUI();
        break;
      case 1:
        lessonReviewPanel->enterUI();
        break;
      case 2:
        resourceManagePanel->setUI();
        break;
      case 3:
        morePanel->setUI();
        break;
      default:
        break;
    }
  }
  view->visible = true;
  addChild(view->shared_from_this());
  sendStart(EventManager::NavigatorTabbedChangeStart);
}

// The order of the two calls decides which view lies on top. From 0 to 2 view 0 is prepared first
// and 2 covers it; from 2 to 0 view 0 is again first and 2, now the old one, covers it. effectMode
// comes before both because create hands it to a new view.
void ViewPanel::setViewUI() {
  effectMode = orderIndex(activity.viewOrder) > orderIndex(activity.lastViewOrder);
  if (effectMode) {
    prepare(orderIndex(activity.lastViewOrder), false);
    prepare(orderIndex(activity.viewOrder), true);
  } else {
    prepare(orderIndex(activity.viewOrder), true);
    prepare(orderIndex(activity.lastViewOrder), false);
  }
}

// Resets the part counter and the artwork flag before the decoding is asked for, so that an early
// answer is not overwritten. The work then runs in buildNextPart, once a frame, while building_ is
// connected.
void ViewPanel::buildLessonViews() {
  buildPart_ = 0;
  artworkIn_ = false;
  artworkAsked_ = std::chrono::steady_clock::now();
  auto pictures = LessonArrangementPanel::artwork(activity);
  for (const auto& p : LessonReviewPanel::artwork(activity)) pictures.push_back(p);
  artwork_ = AssetsManager::decodeAhead(pictures, [this] { artworkIn_ = true; });
  building_ = rt::Application::current().onFrame([this] { buildNextPart(); });
}

// One step of the build for each frame, with buildPart_ as its place. Leaving before the increment
// at the end repeats the same part on the next frame, which is how the wait for pictures and the
// slices of cards work. If the cards of part 1 need three slices, part 2 starts on the fourth
// frame after part 1 began.
void ViewPanel::buildNextPart() {
  // A decode worker that does not answer delays the views by a second at
  // most; what is missing is then decoded as the views are built.
  constexpr auto artworkWait = std::chrono::seconds(1);
  // Cards are built for about this much work a frame (the first of a list
  // alone also lays out its text styles for the first time).
  constexpr double cardsSliceMs = 8;
  switch (buildPart_) {
    case 0:
      if (!artworkIn_ && std::chrono::steady_clock::now() - artworkAsked_ < artworkWait) return;
      artwork_.clear();
      lessonArrangementPanel =
          rt::make<LessonArrangementPanel>(activity, showWidth, showHeight, effectMode, true);
      break;
    case 1:
      if (!lessonArrangementPanel->content->showCards(cardsSliceMs)) return;
      break;
    case 2:
      lessonReviewPanel =
          rt::make<LessonReviewPanel>(activity, showWidth, showHeight, effectMode, true);
      break;
    case 3:
      if (!lessonReviewPanel->content->showCards(cardsSliceMs)) return;
      break;
    default:
      // Disconnected first, so that no further frame adds the views again and buildingLessonViews
      // is already false when they come on screen.
      building_.disconnect();
      // Neither view was added while it was being built, so both enter together and complete.
      adopt(lessonArrangementPanel);
      adopt(lessonReviewPanel);
      return;
  }
  ++buildPart_;
}

// With neither lesson view present the build is spread over frames and this returns before they
// exist. Otherwise each is handled alone: a missing one is created at once, a kept one is
// refreshed and its LoginEnd sent from here. The kept upcoming view is shown, the kept review view
// stays hidden.
void ViewPanel::firstSetUI() {
  if (!lessonArrangementPanel && !lessonReviewPanel) {
    buildLessonViews();
    return;
  }
  if (!lessonArrangementPanel) {
    create(0);
  } else {
    lessonArrangementPanel->setUI();
    lessonArrangementPanel->visible = true;
    addChild(lessonArrangementPanel);
    sendStart(EventManager::LoginEnd);
  }
  if (!lessonReviewPanel) {
    create(1);
  } else {
    lessonReviewPanel->setUI();
    lessonReviewPanel->visible = false;
    addChild(lessonReviewPanel);
    sendStart(EventManager::LoginEnd);
  }
}

// Starts only one of the two views; the other joins in maskChange. Going from 0 to 2, view 2
// starts entering here and view 0 is wiped away there. Going back, view 2 starts leaving here and
// view 0 is revealed there.
void ViewPanel::changePartView() {
  if (effectMode) {
    if (MainView* v = viewOf(orderIndex(activity.viewOrder))) v->startEffect(true);
  } else {
    if (MainView* v = viewOf(orderIndex(activity.lastViewOrder))) v->startEffect(false);
  }
}

void ViewPanel::maskChange() {
  // Forward the old view is wiped away while the new content drops over it;
  // backward the new view is revealed while the old content rises away.
  if (effectMode) {
    if (MainView* v = viewOf(orderIndex(activity.lastViewOrder))) v->startMaskEffect(false);
  } else {
    if (MainView* v = viewOf(orderIndex(activity.viewOrder))) v->startMaskEffect(true);
  }
}

void ViewPanel::resourceEditChange() {
  if (resourceManagePanel)
    resourceManagePanel->resourceEditChange();
  else
    activity.nowBusy.release();  // nothing will move, so nobody else would release it
}

void ViewPanel::resourcePanelChange() {
  if (resourceManagePanel) resourceManagePanel->resourcePanelChange();
}

// Touches only views that exist and creates none, so it can be called whichever views have been
// opened so far.
void ViewPanel::refreshLists() {
  if (lessonArrangementPanel) lessonArrangementPanel->setUI();
  if (lessonReviewPanel) lessonReviewPanel->setUI();
  resourceRefresh();
}

void ViewPanel::resourceRefresh() {
  if (resourceManagePanel) resourceManagePanel->resourceRefresh();
}

void ViewPanel::hideLoadingIndicator() {
  if (loginPanel) loginPanel->hideLoadingIndicator();
}

// Does nothing unless the courseware manager is both the current view and already made.
void ViewPanel::checkListener() {
  if (activity.viewName == ViewTypeManager::ResourceManage && resourceManagePanel)
    resourceManagePanel->checkListener();
}

}  // namespace quorvia
