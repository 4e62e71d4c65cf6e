#pragma once

#include <memory>
#include <string>
#include <vector>

#include "object/Activity.h"
#include "object/Orders.h"
#include "runtime/display/Graphics.h"
#include "runtime/event/Connection.h"

namespace rt {
class HttpTransfer;
}

namespace quorvia {

class ClockPanel;
class CoursewareController;
class DownLoadControl;
class SignInController;
class DetailViewPanel;
class ExitPanel;
class MobileDownloadPanel;
class IntroducePanel;
class MainPanel;
class Preferences;
class OfflineSync;
class PdfViewPanel;
class RegisterViewPanel;
class ReminderSchedule;
class ScaleBitmap;
class SoundViewPanel;
class SoundPlayer;
class Tween;
class UpdatePanel;
struct UpdateInfo;

// The root panel: starts the application, keeps the stack of panels that
// slide in from the right over the main panel, and handles the Back key. It
// holds the application state and owns the download manager, and hands them
// to the panels it builds.
class QuorviaForAndroid : public rt::Sprite {
  // The state when the root owns it (declared first: the reference below is bound to it).
  std::unique_ptr<Activity> ownActivity_;

 public:
  // The root with a state of its own (the program).
  QuorviaForAndroid();
  // The root on a state that the caller owns and keeps beyond the root (tests
  // that look at the state before and after the root).
  explicit QuorviaForAndroid(Activity& activity);
  ~QuorviaForAndroid() override;

  // The application state.
  Activity& activity;
  // The download manager; made when the panels are built (it detects the
  // network then), unset before.
  DownLoadControl* downLoadControl() const { return downLoadControl_.get(); }
  // The sign-in; made with the download manager.
  SignInController* signInController() const { return signInController_.get(); }
  // What the views need of the courseware; made with the download manager.
  CoursewareController* courseware() const { return courseware_.get(); }
  // The first-run record and the user's preferences.
  Preferences& preferences() const { return *preferences_; }
  // The reminder schedule; made with the download manager.
  ReminderSchedule* reminderSchedule() const { return reminderSchedule_.get(); }
  OfflineSync* offlineSync() const { return offlineSync_.get(); }

 private:
  // Declared before the panels, which hold references to them.
  std::unique_ptr<Preferences> preferences_;
  std::unique_ptr<DownLoadControl> downLoadControl_;
  std::unique_ptr<SignInController> signInController_;
  std::unique_ptr<CoursewareController> courseware_;
  // Offline use beside the sign-in; made with it.
  std::unique_ptr<OfflineSync> offlineSync_;
  // The audio player: what plays, beyond the player panel.
  std::unique_ptr<SoundPlayer> soundPlayer_;
  // What reminders are due; the reminder overlay shows them.
  std::unique_ptr<ReminderSchedule> reminderSchedule_;

 public:
  bool effectMode = false;
  PanelOrder overOrder = PanelOrder::Main;
  PanelOrder underOrder = PanelOrder::Main;
  int targetX = 0;

  std::shared_ptr<rt::Sprite> contentLayer;
  std::shared_ptr<rt::Node> appBackground;
  std::shared_ptr<IntroducePanel> introducePanel;
  std::shared_ptr<MainPanel> mainPanel;
  std::shared_ptr<DetailViewPanel> detailViewPanel;
  std::shared_ptr<PdfViewPanel> pdfViewPanel;
  std::shared_ptr<SoundViewPanel> soundViewPanel;
  std::shared_ptr<RegisterViewPanel> registerViewPanel;
  std::shared_ptr<ClockPanel> clockPanel;
  std::shared_ptr<ExitPanel> exitPanel;
  std::shared_ptr<MobileDownloadPanel> mobileDownloadPanel;
  std::shared_ptr<UpdatePanel> updatePanel;
  std::shared_ptr<Tween> panelTween;
  std::shared_ptr<Tween> introducePanelTween;

  int showWidth = 0;
  int showHeight = 0;

  // Handlers (public so the panels' tests can drive them as the events do).
  void panelChange();
  void panelChangeStart();
  void panelTweenMotionFinish();
  void loginOut();
  // The lists were loaded again in place (offline use's sync): an open lesson
  // detail shows its lesson as it now stands.
  void lessonsReloaded();
  void clockPanelClockStart();
  void introduceEnd();
  void introducePanelTweenFinish();
  void backKey(rt::Event& e);
  void getVersionURLLoaderComplete(const std::string& answer);
  void getVersionURLLoaderIoError(const std::string& reason);
  // The start-up usage record.
  void sendLog();

  // Whether the panels have been built (start-up step 5).
  bool panelsBuilt() const { return panelsBuilt_; }

 private:
  void start();
  void onAddedToStage();
  void buildPanels();
  rt::Node* panelOf(PanelOrder order) const;
  void startMaskEffectOf(PanelOrder order, bool isShow);
  void listenSlidingPanel(rt::Node& panel);
  // The panel kept from an earlier visit is shown again and refreshed;
  // otherwise it is made, kept and slid in.
  template <class Panel, class Make, class Refresh>
  void reuseOrMake(std::shared_ptr<Panel>& kept, Make make, Refresh refresh);
  void addSlidingPanel(const std::shared_ptr<rt::Node>& panel);
  std::vector<rt::Connection> connections_;
  // "网络连接失败" for a moment, when offline use refused what needs the service.
  std::shared_ptr<rt::Sprite> serviceNotice_;
  rt::Connection serviceNoticeTimer_;
  std::vector<rt::Connection> tweenConnections_;
  // The update check while it runs; dropped with the panel, which cancels it.
  std::shared_ptr<rt::HttpTransfer> updateRequest_;
  bool panelsBuilt_ = false;
  // A sign-in has imported a feed that is still in the database's log.
  bool feedToCopy_ = false;
  // The input lock taken by a Back key press, until its change ends.
  InputLock::Token backBusy_;
};

}  // namespace quorvia
