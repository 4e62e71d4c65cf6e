/*
 * Runs the root of the display. On being added to the stage it lays the content layer, then shows
 * the introduction on a first run or else builds the controllers and panels at once. To change
 * panels, the caller sets activity.panelOrder; panelChange compares it with lastPanelOrder to pick
 * the panel that moves and the one beneath, panelChangeStart starts the slide, and
 * panelTweenMotionFinish hides covered panels, records the new order and frees the input lock. The
 * Back key takes the same path, while the update check, the sync and the reminders arrive as
 * callbacks and events.
 */
#include "QuorviaForAndroid.h"

#include <nlohmann/json.hpp>
#include <pugixml.hpp>

#include <any>
#include <cmath>
#include <cstdlib>

#include "object/Activity.h"
#include "object/AssetsManager.h"
#include "object/BitmapScale9Grid.h"
#include "object/EventManager.h"
#include "object/GestureTypeManager.h"
#include "object/TweenEvent.h"
#include "object/ViewTypeManager.h"
#include "runtime/app/Application.h"
#include "runtime/display/Stage.h"
#include "runtime/display/TextField.h"
#include "runtime/net/HttpClient.h"
#include "util/CoursewareController.h"
#include "util/DataBaseControl.h"
#include "util/DownLoadControl.h"
#include "util/LessonText.h"
#include "util/OfflineSync.h"
#include "util/Preferences.h"
#include "util/ReminderSchedule.h"
#include "util/SignInController.h"
#include "util/SoundPlayer.h"
#include "util/Tween.h"
#include "view/ClockPanel.h"
#include "view/DetailViewPanel.h"
#include "view/ExitPanel.h"
#include "view/IntroducePanel.h"
#include "view/MainPanel.h"
#include "view/MobileDownloadPanel.h"
#include "view/PdfViewPanel.h"
#include "view/RegisterViewPanel.h"
#include "view/SoundViewPanel.h"
#include "view/UpdatePanel.h"
#include "view/mainPanel/ViewPanel.h"
#include "view/mainPanel/viewPanel/loginPanel/LoginPanel.h"

namespace quorvia {

namespace {

rt::Application& app() { return rt::Application::current(); }

// The longest version text and installer address an update answer may give.
constexpr size_t kMaxUpdateVersion = 32;
// Both limits are inclusive: a version of 32 characters is still compared, one of 33 is ignored.
constexpr size_t kMaxUpdateUrl = 2048;

// Versions are decimal numbers: 1.1 is newer than 1.04, 1.10 equals 1.1.
// The application background, stretched to the screen.
std::shared_ptr<rt::Node> makeAppBackground(int width, int height) {
  auto bg =
      rt::make<BitmapScale9Grid>(AssetsManager::appBackgroundClass().create(), 35, 1030, 10, 606);
  bg->name = "appBackground";
  bg->setWidth(width);
  bg->setHeight(height);
  return bg;
}

// Both texts go through strtod, which stops at the first character that cannot belong to the
// number, so "1.2.3" counts as 1.2. An announced text with no number at its start is not newer,
// while an own version without one counts as 0. The 1e-9 margin keeps rounding from making equal
// versions differ.
bool newerVersion(const std::string& announced, const std::string& ours) {
  char* end = nullptr;
  double a = std::strtod(announced.c_str(), &end);
  if (end == announced.c_str()) return false;
  double b = std::strtod(ours.c_str(), nullptr);
  return a > b + 1e-9;
}

}  // namespace

QuorviaForAndroid::QuorviaForAndroid()
    : ownActivity_(std::make_unique<Activity>()), activity(*ownActivity_) {
  start();
}

// ownActivity_ stays empty here, so the caller's state must outlive this root and every panel that
// refers to it.
QuorviaForAndroid::QuorviaForAndroid(Activity& activity_) : activity(activity_) { start(); }

void QuorviaForAndroid::start() {
  name = "quorviaForAndroid";
  preferences_ = std::make_unique<Preferences>(activity);
  // Set-up has to wait for the stage, whose size it needs. The target check ignores an Added event
  // that belongs to some other node.
  connections_.push_back(on(rt::EventType::Added, [this](rt::Event& e) {
    if (e.target == this) onAddedToStage();
  }));
}

// Members are destroyed before the rt::Sprite base, so children still held by the base would
// outlive the controllers they refer to. With the display emptied here, the panel pointers go
// next, being declared after the controllers, and the controllers follow.
QuorviaForAndroid::~QuorviaForAndroid() {
  // The panels on the display go first: they hold references to the state.
  removeChildren();
}

// contentLayer doubles as the "already set up" mark, so adding the root to a stage again changes
// nothing. The stage size is read once, and all panels made later get these same two numbers.
void QuorviaForAndroid::onAddedToStage() {
  if (contentLayer) return;
  rt::Stage* s = stage();
  showWidth = s->stageWidth();
  showHeight = s->stageHeight();

  contentLayer = rt::make<rt::Sprite>();
  contentLayer->name = "contentLayer";
  contentLayer->graphics.beginFill(0x000000);
  contentLayer->graphics.drawRect(0, 0, showWidth, showHeight);
  appBackground = makeAppBackground(showWidth, showHeight);
  contentLayer->addChild(appBackground);
  addChild(contentLayer);

  // On a first run the panels wait for introduceEnd, so downLoadControl() and the other accessors
  // of controllers return null until then.
  if (preferences_->firstRunDone()) {
    buildPanels();
  } else {
    introducePanel = rt::make<IntroducePanel>(activity, *preferences_, showWidth, showHeight);
    connections_.push_back(
        introducePanel->on(EventManager::IntroduceEnd, [this](rt::Event&) { introduceEnd(); }));
    addChild(introducePanel);
  }
}

// Reached from onAddedToStage or from introduceEnd, and works once only. The order matters: the
// download manager comes first because the sign-in, the courseware and the offline sync take
// references to it, and the panels come after the controllers they are given.
void QuorviaForAndroid::buildPanels() {
  if (panelsBuilt_) return;
  panelsBuilt_ = true;
  DataBaseControl::getInstance();
  activity.gestureName = GestureTypeManager::None;
  downLoadControl_ = std::make_unique<DownLoadControl>(activity);  // detects the network
  signInController_ = std::make_unique<SignInController>(activity, *downLoadControl_);
  courseware_ = std::make_unique<CoursewareController>(activity, *downLoadControl_);
  offlineSync_ = std::make_unique<OfflineSync>(activity, *signInController_, *downLoadControl_);
  // The two refer to each other: the sync takes the sign-in in its constructor, so the pointer
  // back can be set only when both exist. It owns nothing.
  signInController_->offlineSync = offlineSync_.get();
  soundPlayer_ = std::make_unique<SoundPlayer>(activity);

  // The question before a tapped download on mobile data, beneath the exit confirmation.
  mobileDownloadPanel = rt::make<MobileDownloadPanel>(activity, showWidth, showHeight);
  addChild(mobileDownloadPanel);
  // The asker shares an Ask through the event. Setting taken lets it see that the question was
  // accepted, and start is moved out, so from then on the mobile-data panel holds the download's
  // continuation.
  connections_.push_back(on(MobileDownloadPanel::AskEvent, [this](rt::Event& e) {
    auto* ask = e.data<std::shared_ptr<MobileDownloadPanel::Ask>>();
    if (!ask || !*ask) return;
    (*ask)->taken = true;
    mobileDownloadPanel->ask(std::move((*ask)->start));
  }));

  // Added after the mobile-data question and so above it. Both are children of the root, not of
  // contentLayer, which keeps them over every sliding panel.
  exitPanel = rt::make<ExitPanel>(activity, showWidth, showHeight);
  addChild(exitPanel);

  mainPanel = rt::make<MainPanel>(activity, *courseware_, *signInController_, *preferences_,
                                  showWidth, showHeight);
  connections_.push_back(
      mainPanel->on(EventManager::PanelChange, [this](rt::Event&) { panelChange(); }));
  connections_.push_back(mainPanel->on(EventManager::LoginOut, [this](rt::Event&) { loginOut(); }));
  connections_.push_back(offlineSync_->synced.connect([this] { lessonsReloaded(); }));
  // Once a sign-in's lesson views stand (their entrance is over), nothing
  // waits for a frame: the imported feed is copied from the database's
  // write-ahead log into its file then, not in a frame of the sign-in.
  connections_.push_back(signInController_->succeeded.connect([this] { feedToCopy_ = true; }));
  connections_.push_back(mainPanel->on(EventManager::NavigatorTabbedChangeEnd, [this](rt::Event&) {
    // The flag is cleared before the copy, so one sign-in leads to one checkpoint and ordinary tab
    // changes cost nothing.
    if (!feedToCopy_) return;
    feedToCopy_ = false;
    DataBaseControl::getInstance().checkpoint();
  }));
  contentLayer->addChild(mainPanel);

  // What needs the service, asked for offline: "网络连接失败" for a moment.
  serviceNotice_ = rt::make<rt::Sprite>();
  serviceNotice_->name = "serviceNotice";
  serviceNotice_->mouseEnabled = false;
  serviceNotice_->visible = false;
  auto noticeText = rt::make<rt::TextField>();
  noticeText->format.size = 26;
  noticeText->format.color = 0xFFFFFF;
  noticeText->autoSize = rt::AutoSize::Left;
  noticeText->mouseEnabled = false;
  noticeText->text = SignInController::networkMessage;
  // Measured after the text and its format are set, since the box is sized from them: 24 on the
  // left and right, 12 above and below. A text 200 wide gives a box of 248, which on a screen 1280
  // wide starts at (1280 - 248) / 2 = 516.
  const double noticeW = noticeText->width() + 48, noticeH = noticeText->height() + 24;
  serviceNotice_->graphics.beginFill(0x2B3440, 0.88);
  serviceNotice_->graphics.drawRoundRect(0, 0, noticeW, noticeH, 12);
  noticeText->x = 24;
  noticeText->y = 12;
  serviceNotice_->addChild(noticeText);
  serviceNotice_->x = std::round((showWidth - noticeW) / 2);
  // The box is centred on 72% of the height: on a screen 800 high, a box of 60 starts at 576 - 30
  // = 546.
  serviceNotice_->y = std::round(showHeight * 0.72 - noticeH / 2);
  connections_.push_back(activity.needsService.connect([this] {
    serviceNotice_->visible = true;
    serviceNoticeTimer_ = rt::Application::current().clock().setTimeout(
        2000, [this] { serviceNotice_->visible = false; });
  }));

  // Made after the main panel: in each frame its check follows the main panel's frame work.
  reminderSchedule_ = std::make_unique<ReminderSchedule>(activity);
  clockPanel = rt::make<ClockPanel>(activity, *reminderSchedule_, showWidth, showHeight);
  connections_.push_back(
      clockPanel->on(EventManager::ClockStart, [this](rt::Event&) { clockPanelClockStart(); }));
  contentLayer->addChild(clockPanel);
  // Over the panels, beneath the two dialogs.
  addChildAt(serviceNotice_, getChildIndex(mobileDownloadPanel.get()));

  // Sliding panels wait at x = showWidth and move in from there; the mask cuts off whatever lies
  // outside the screen.
  contentLayer->mask =
      rt::Rect{0, 0, static_cast<double>(showWidth), static_cast<double>(showHeight)};

  const auto& settings = app().settings();
  updateRequest_ = app().http().post(
      settings.serviceBaseUrl + "/consul/local/updatexml", {},
      {.onComplete =
           [this](std::vector<uint8_t> body) {
             getVersionURLLoaderComplete(std::string(body.begin(), body.end()));
           },
       .onError = [this](std::string reason) { getVersionURLLoaderIoError(reason); }});

  // Listened for on the stage, not on the root. Connected last, when the panels that backKey looks
  // at exist.
  connections_.push_back(
      app().stage().on(rt::EventType::Back, [this](rt::Event& e) { backKey(e); }));
  sendLog();
}

void QuorviaForAndroid::sendLog() {
  nlohmann::json record = {{"user", "0"},
                           {"operation", "start"},
                           {"platform", "android"},
                           {"version", activity.version}};
  // Forgotten once sent: nobody waits for the answer.
  app().http().send(app().settings().startLogUrl, {{"sendObject", record.dump()}});
}

// An answer that is not XML, or lacks the version or url element, is dropped without a word to the
// user. Only a newer version with a non-empty address brings up the notice, whose panel is made at
// that moment.
void QuorviaForAndroid::getVersionURLLoaderComplete(const std::string& answer) {
  updateRequest_.reset();
  pugi::xml_document doc;
  if (!doc.load_string(answer.c_str())) return;
  pugi::xml_node root = doc.document_element();
  pugi::xml_node version = root.child("version");
  pugi::xml_node url = root.child("url");
  if (!version || !url) return;
  UpdateInfo info{version.text().as_string(), url.text().as_string()};
  // A version or an address longer than any real one is no update: it never
  // reaches the comparison or the notice's text.
  if (LessonText::characters(info.version) > kMaxUpdateVersion ||
      LessonText::characters(info.url) > kMaxUpdateUrl) {
    rt::trace("update: the answer's version or address is too long; ignored");
    return;
  }
  if (info.url.empty() || !newerVersion(info.version, activity.version)) return;
  if (!updatePanel) {
    updatePanel = rt::make<UpdatePanel>(activity, showWidth, showHeight);
    // Directly below the top-most layer, and in any case beneath the exit confirmation.
    int index = std::max(0, numChildren() - 1);
    // addChildAt puts the notice at the dialog's index and moves the dialog up one. With the
    // introduction still on top, the children are content, service notice, mobile question, exit
    // dialog, introduction: the index starts as 5 - 1 = 4 and becomes 3, the exit dialog's place.
    if (exitPanel) index = std::min(index, getChildIndex(exitPanel.get()));
    addChildAt(updatePanel, index);
  }
  updatePanel->changeState(1, info);
}

// A failed check is only traced; the application goes on as if there were no update.
void QuorviaForAndroid::getVersionURLLoaderIoError(const std::string& reason) {
  updateRequest_.reset();
  rt::trace("error: update check failed: " + reason);
}

// Null while the panel of that order has not been made, so callers must check. The pointer is
// borrowed; the members keep ownership.
rt::Node* QuorviaForAndroid::panelOf(PanelOrder order) const {
  switch (order) {
    case PanelOrder::Main:
      return mainPanel.get();
    case PanelOrder::DetailView:
      return detailViewPanel.get();
    case PanelOrder::PdfView:
      return pdfViewPanel.get();
    case PanelOrder::SoundView:
      return soundViewPanel.get();
    case PanelOrder::RegisterView:
      return registerViewPanel.get();
  }
  return nullptr;
}

void QuorviaForAndroid::listenSlidingPanel(rt::Node& panel) {
  connections_.push_back(
      panel.on(EventManager::PanelChange, [this](rt::Event&) { panelChange(); }));
  connections_.push_back(
      panel.on(EventManager::PanelChangeStart, [this](rt::Event&) { panelChangeStart(); }));
}

// For a panel's first showing only, since each call adds listeners. They must be connected before
// addChild, because the event that starts the slide is sent while the panel is being added.
void QuorviaForAndroid::addSlidingPanel(const std::shared_ptr<rt::Node>& panel) {
  panel->x = showWidth;
  listenSlidingPanel(*panel);
  connections_.push_back(
      panel->on(registerViewPanel::ContentPanel::RegisteredLogin, [this](rt::Event& e) {
        // The pointer form of any_cast gives null for a payload that is not a string, instead of
        // throwing. The login panel is reached through the main panel, so each step on the way is
        // checked.
        const auto* phone = std::any_cast<std::string>(&e.payload);
        if (phone && mainPanel && mainPanel->viewPanel && mainPanel->viewPanel->loginPanel)
          mainPanel->viewPanel->loginPanel->showRegistered(*phone);
      }));
  panel->visible = true;
  // Adding it announces "panelChangeStart", which starts the slide.
  contentLayer->addChild(panel);
}

template <class Panel, class Make, class Refresh>
void QuorviaForAndroid::reuseOrMake(std::shared_ptr<Panel>& kept, Make make, Refresh refresh) {
  if (kept) {
    kept->visible = true;
    refresh(*kept);
    return;
  }
  // Stored before it is added: adding leads to panelChangeStart, which finds the moving panel
  // through panelOf and would get null if the member were still empty.
  kept = make();
  addSlidingPanel(kept);
}

// The numeric order of PanelOrder decides the direction. From Main to DetailView, DetailView moves
// over Main to x = 0; on the way back DetailView is again the moving one, but heads for showWidth,
// say 1280. An equal order takes the way back. lastPanelOrder is left alone here, as the slide has
// yet to finish.
void QuorviaForAndroid::panelChange() {
  if (activity.panelOrder > activity.lastPanelOrder) {
    effectMode = true;
    overOrder = activity.panelOrder;
    underOrder = activity.lastPanelOrder;
    targetX = 0;
    const auto lesson = activity.selectedLesson;
    const auto resource = activity.selectedResource;
    switch (activity.panelOrder) {
      case PanelOrder::DetailView:
        reuseOrMake(
            detailViewPanel,
            [&] {
              return rt::make<DetailViewPanel>(activity, *courseware_, lesson, showWidth,
                                               showHeight);
            },
            [&](DetailViewPanel& p) { p.changeLesson(lesson); });
        break;
      case PanelOrder::PdfView:
        reuseOrMake(
            pdfViewPanel,
            [&] { return rt::make<PdfViewPanel>(activity, resource, showWidth, showHeight); },
            [&](PdfViewPanel& p) { p.changeResource(resource); });
        break;
      case PanelOrder::SoundView:
        reuseOrMake(
            soundViewPanel,
            [&] {
              return rt::make<SoundViewPanel>(activity, *soundPlayer_, resource, showWidth,
                                              showHeight);
            },
            [&](SoundViewPanel& p) { p.changeResource(resource); });
        break;
      case PanelOrder::RegisterView:
        reuseOrMake(
            registerViewPanel,
            [&] { return rt::make<RegisterViewPanel>(activity, showWidth, showHeight); },
            [](RegisterViewPanel& p) { p.changeRegister(); });
        break;
      case PanelOrder::Main:
        break;
    }
    // Going forward, the slide is not started here: it begins when the panel announces
    // PanelChangeStart. Going back, no panel is added, so the end of this method starts it
    // directly.
    return;
  }
  effectMode = false;
  overOrder = activity.lastPanelOrder;
  underOrder = activity.panelOrder;
  targetX = showWidth;
  // backKey chooses by viewName, so the uncovered view must be named again; otherwise the next
  // Back press would be handled as if the closed panel were still open. If viewOrder has no view
  // name, the old one stays.
  if (activity.panelOrder == PanelOrder::Main) {
    if (ViewTypeManager v = viewNameOf(activity.viewOrder); v != ViewTypeManager::None)
      activity.viewName = v;
  } else if (activity.panelOrder == PanelOrder::DetailView) {
    activity.viewName = ViewTypeManager::DetailView;
  }
  panelChangeStart();
}

// Only the main and detail panels take part in the mask effect; other orders, or a panel not yet
// made, are passed over.
void QuorviaForAndroid::startMaskEffectOf(PanelOrder order, bool isShow) {
  if (order == PanelOrder::Main && mainPanel) mainPanel->startMaskEffect(isShow);
  if (order == PanelOrder::DetailView && detailViewPanel) detailViewPanel->startMaskEffect(isShow);
}

// Relies on overOrder, underOrder, targetX and effectMode, which panelChange must have set first.
// Main never moves: it is the bottom of the stack.
void QuorviaForAndroid::panelChangeStart() {
  rt::Node* moving = panelOf(overOrder);
  if (moving && overOrder != PanelOrder::Main) {
    moving->visible = true;
    tweenConnections_.clear();
    if (panelTween) panelTween->stop();
    auto node = std::static_pointer_cast<rt::Node>(moving->shared_from_this());
    // Starts from the panel's present x, not from a screen edge, so a slide that replaces a
    // running one goes on from where the panel stands.
    panelTween = std::make_shared<Tween>(TweenObject(node), "x", &Tween::linear, moving->x, targetX,
                                         activity.fastTween, false);
    tweenConnections_.push_back(panelTween->on(TweenEvent::MOTION_FINISH,
                                               [this](rt::Event&) { panelTweenMotionFinish(); }));
  }
  if (rt::Node* beneath = panelOf(underOrder)) {
    // The panel beneath was hidden when the last slide over it ended, so it has to be shown before
    // the upper one uncovers it. Its mask effect gets false on the way in and true on the way
    // back.
    beneath->visible = true;
    startMaskEffectOf(underOrder, !effectMode);
  }
}

void QuorviaForAndroid::panelTweenMotionFinish() {
  auto hide = [](const auto& panel) {
    if (panel) panel->visible = false;
  };
  // Chosen by the panel now in front. After a slide to PdfView, for example, the default case
  // hides both the main and the detail panel; after the return to DetailView, the PDF and sound
  // panels are hidden instead.
  switch (activity.panelOrder) {
    case PanelOrder::Main:
      hide(detailViewPanel);
      break;
    case PanelOrder::DetailView:
      hide(mainPanel);
      hide(pdfViewPanel);
      hide(soundViewPanel);
      break;
    default:
      hide(mainPanel);
      hide(detailViewPanel);
      break;
  }
  // Recorded only once the slide is over, so the next panelChange compares with the panel that
  // really came to rest. The input lock is freed after that, so new input finds the order up to
  // date.
  activity.lastPanelOrder = activity.panelOrder;
  activity.nowBusy.release();
}

void QuorviaForAndroid::backKey(rt::Event& e) {
  // The platform never closes the application by itself.
  e.preventDefault();
  // Back on the mobile-data question answers it with cancel.
  if (mobileDownloadPanel && mobileDownloadPanel->showState == 1) {
    mobileDownloadPanel->answer(false);
    return;
  }
  // A press during a slide or other locked work is swallowed, as the default was already
  // prevented. Otherwise the lock is taken here, and for a panel change panelTweenMotionFinish
  // frees it.
  if (activity.nowBusy) return;
  backBusy_ = activity.nowBusy.take();
  const ViewTypeManager v = activity.viewName;
  if (v == ViewTypeManager::PdfView || v == ViewTypeManager::SoundView ||
      v == ViewTypeManager::RegisterView) {
    // Returns to the panel this one was opened from: a PDF opened from the detail panel goes back
    // there, not to Main.
    activity.panelOrder = activity.fromPanelOrder;
    panelChange();
  } else if (v == ViewTypeManager::DetailView) {
    activity.panelOrder = PanelOrder::Main;
    activity.fromPanelOrder = PanelOrder::Main;
    panelChange();
  } else if (v == ViewTypeManager::ResourceManage && activity.prepareEdit) {
    activity.prepareEdit = false;
    // Leaving edit mode also clears the marks, so the shown resources do not stay selected.
    for (auto& r : activity.shownResources()) r->selected = false;
    mainPanel->viewPanelResourceEditChange();
  } else if (exitPanel) {
    exitPanel->changeState(1);
  } else {
    // Nothing was started that could free the lock later, so it is given back at once.
    backBusy_.release();
  }
}

// The sound player belongs to the root and outlives its panel, so audio has to be stopped
// explicitly at sign-out.
void QuorviaForAndroid::loginOut() {
  offlineSync_->end();
  if (soundViewPanel) soundViewPanel->stopAudio();
}

// Reloading the lists makes new Lesson objects, so the open detail is matched by id, not by
// pointer. Both lists are searched to the end and the last match wins: an id found in both gives
// the review lesson.
void QuorviaForAndroid::lessonsReloaded() {
  if (!detailViewPanel || !detailViewPanel->lesson) return;
  const int id = detailViewPanel->lesson->id;
  std::shared_ptr<Lesson> now;
  for (const auto* list : {&activity.arrangementLessons, &activity.reviewLessons}) {
    for (const auto& l : *list) {
      if (l && l->id == id) now = l;
    }
  }
  // A lesson that is no longer in the lists (the feed removed it) stays
  // shown as it was until the student goes back.
  if (!now) return;
  // The selection moves to the new object only if it is this same lesson; another selected lesson
  // is left alone.
  if (activity.selectedLesson && activity.selectedLesson->id == id) activity.selectedLesson = now;
  detailViewPanel->reload(now);
}

// Panels that slide in are added above the reminder overlay, so it is raised to the last index,
// the top of contentLayer, whenever a reminder starts.
void QuorviaForAndroid::clockPanelClockStart() {
  if (clockPanel) contentLayer->setChildIndex(clockPanel.get(), contentLayer->numChildren() - 1);
}

// The introduction leaves to the left, ending at -showWidth, while the real panels are built
// beneath it.
void QuorviaForAndroid::introduceEnd() {
  if (!introducePanel) return;
  introducePanelTween =
      std::make_shared<Tween>(TweenObject(introducePanel), "x", &Tween::linear, introducePanel->x,
                              -showWidth, activity.slowTween, false);
  tweenConnections_.push_back(introducePanelTween->on(
      TweenEvent::MOTION_FINISH, [this](rt::Event&) { introducePanelTweenFinish(); }));
  buildPanels();
  // The introduction stays on top while it slides away.
  setChildIndex(introducePanel.get(), numChildren() - 1);
}

// Once the slide is over the introduction is taken off the display and its member emptied; a
// repeated call then returns at the first check.
void QuorviaForAndroid::introducePanelTweenFinish() {
  if (!introducePanel) return;
  introducePanel->visible = false;
  removeChild(introducePanel.get());
  introducePanel.reset();
}

}  // namespace quorvia
