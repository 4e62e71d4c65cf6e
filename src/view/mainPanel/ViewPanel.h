#pragma once

#include <chrono>
#include <memory>
#include <vector>

#include "runtime/display/Graphics.h"
#include "runtime/event/Connection.h"

namespace quorvia {

class Activity;
class CoursewareController;
class Preferences;
class SignInController;

class LessonArrangementPanel;
class LessonReviewPanel;
class LoginPanel;
class MainView;
class MorePanel;
class ResourceManagePanel;

// The view area of the main panel: shows one of the five main views at a
// time and prepares the two views of a switch. Views are made on first need
// and kept; a view that is not current stays out of sight (above its clip or
// clipped away). The main panel counts the views' start events and then asks
// for changePartView().
class ViewPanel : public rt::Sprite {
 public:
  Activity& activity;
  CoursewareController& courseware;
  SignInController& signInController;
  Preferences& preferences;
  // `showHeight` is the view area's height (the screen less the tab bar).
  ViewPanel(Activity& activity, CoursewareController& courseware,
            SignInController& signInController, Preferences& preferences, int showWidth,
            int showHeight, int navigatorPanelShowHeight);
  ~ViewPanel() override;

  int showWidth = 0;
  int showHeight = 0;
  int navigatorPanelShowHeight = 0;
  // The switch in progress goes to a higher viewOrder.
  bool effectMode = true;

  std::shared_ptr<LoginPanel> loginPanel;
  std::shared_ptr<LessonArrangementPanel> lessonArrangementPanel;
  std::shared_ptr<LessonReviewPanel> lessonReviewPanel;
  std::shared_ptr<ResourceManagePanel> resourceManagePanel;
  std::shared_ptr<MorePanel> morePanel;

  // Prepares a switch from lastViewOrder to viewOrder: the view prepared
  // second lies on top (the new one going forward, the old one going back).
  void setViewUI();
  // Prepares the two lesson views after a sign-in. Their first build is
  // spread over display frames (see buildLessonViews).
  void firstSetUI();
  // The first build of the lesson views is under way.
  bool buildingLessonViews() const { return building_.connected(); }
  // Starts the animating view: forward the new one enters, backward the old one leaves.
  void changePartView();
  void resourceEditChange();
  void resourcePanelChange();
  void resourceRefresh();
  // The lists were loaded again: each view shows them where it stands.
  void refreshLists();
  void hideLoadingIndicator();
  void checkListener();

  // The view of a viewOrder, when it exists.
  MainView* viewOf(int order) const;

 private:
  void prepare(int order, bool isNew);
  void create(int order);
  void adopt(const std::shared_ptr<MainView>& view);
  void sendStart(const char* type);
  void maskChange();
  // The first build of the two lesson views, a part a frame, so that no frame
  // of the sign-in stalls: their pictures decoded off this thread (waited
  // for), the upcoming view, its cards, the review view, its cards; then both
  // are added, which starts their entrance ("loginEnd").
  void buildLessonViews();
  void buildNextPart();
  int buildPart_ = 0;
  bool artworkIn_ = false;
  std::chrono::steady_clock::time_point artworkAsked_;
  std::vector<rt::Connection> artwork_;
  rt::Connection building_;
  std::vector<rt::Connection> connections_;
};

}  // namespace quorvia
