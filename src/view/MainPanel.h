#pragma once

#include <memory>

#include "runtime/display/TextField.h"
#include "view/SlidingPanel.h"

namespace quorvia {

class Activity;
class CoursewareController;
class Preferences;
class SignInController;

class BitmapScale9Grid;
class DeletePanel;
class NavigatorPanel;
class Tween;
class ViewPanel;

// The bottom panel of the stack: the view area with one main view, the tab
// bar along the bottom edge, the delete bar that takes the tab bar's place in
// the courseware manager's edit mode, and the colour strip that shows while
// the tab bar is away. Runs the switch between main views: counts the start
// events of the two views of a switch, then plays it; releases the input lock
// when the animating view reports its end. Shows the login view as soon as
// it is on the display.
class MainPanel : public SlidingPanel {
 public:
  CoursewareController& courseware;
  SignInController& signInController;
  Preferences& preferences;
  MainPanel(Activity& activity, CoursewareController& courseware,
            SignInController& signInController, Preferences& preferences, int width, int height);
  ~MainPanel() override;

  // Counters of "loginEnd" and "navigatorTabbedChangeStart", reset each time they trigger.
  int loginEndCount = 0;
  int preparedViewCount = 0;

  std::shared_ptr<BitmapScale9Grid> colorLine;
  std::shared_ptr<NavigatorPanel> navigatorPanel;
  std::shared_ptr<ViewPanel> viewPanel;
  std::shared_ptr<DeletePanel> deletePanel;
  std::shared_ptr<Tween> maskTween;
  std::shared_ptr<Tween> navigatorPanelTween;
  std::shared_ptr<Tween> deletePanelTween;

  // false: a panel slides in over it and it is cut back from its right edge;
  // true: the panel above slides away and it comes back.
  void startMaskEffect(bool isShow);
  // Whether the last startMaskEffect showed the panel.
  bool maskShown = true;
  // The courseware manager's edit mode went on or off (prepareEdit).
  void viewPanelResourceEditChange();
  void viewPanelResourcePanelChange();
  // A tap on the delete bar: deletes the selected courseware and leaves edit mode.
  void deletePanelClick();

  // The thin bar at the top while the app is used offline: "离线模式"
  // (a tap tries the sign-in again), or "密码已变更，请重新登录" once the
  // service has refused the stored password (a tap signs out).
  std::shared_ptr<rt::Sprite> offlineBanner;
  std::shared_ptr<rt::TextField> offlineBannerText;
  static constexpr const char* offlineText = "离线模式";
  static constexpr const char* passwordChangedText = "密码已变更，请重新登录";
  static constexpr int offlineBannerHeight = 44;

  // Height of the view area: the screen less the tab bar.
  int viewPanelHeight() const;

  // The input lock of the sign-in, handed over to the lesson views' entrance,
  // which ends it.
  InputLock::Token entrance;

 private:
  void navigatorTabbedChangeStart();
  void loginEnd();
  void changeView();
  void slideNavigator(bool shown);
  void slideDeletePanel(bool up);
  void sendLoginOut();
  void showOfflineBanner();
  void offlineBannerClick();
  // The input lock of a sign-out from the banner.
  InputLock::Token bannerBusy_;
};

}  // namespace quorvia
