#pragma once

#include <memory>
#include <string>
#include <vector>

#include "runtime/display/Graphics.h"
#include "runtime/event/Connection.h"

namespace rt {
class HttpTransfer;
}

namespace quorvia {

class ClockPanel;
class DetailViewPanel;
class ExitPanel;
class IntroducePanel;
class MainPanel;
class PdfViewPanel;
class RegisterViewPanel;
class ScaleBitmap;
class SoundViewPanel;
class Tween;
class UpdatePanel;
struct UpdateInfo;

// The root panel: starts the application, keeps the stack of panels that
// slide in from the right over the main panel, and handles the Back key.
class QuorviaForAndroid : public rt::Sprite {
 public:
  QuorviaForAndroid();
  ~QuorviaForAndroid() override;

  bool effectMode = false;
  int overOrder = 0;
  int underOrder = 0;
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
  void onAddedToStage();
  void buildPanels();
  rt::Node* panelOf(int order) const;
  void startMaskEffectOf(int order, bool isShow);
  void listenSlidingPanel(rt::Node& panel);
  // The panel kept from an earlier visit is shown again and refreshed;
  // otherwise it is made, kept and slid in.
  template <class Panel, class Make, class Refresh>
  void reuseOrMake(std::shared_ptr<Panel>& kept, Make make, Refresh refresh);
  void addSlidingPanel(const std::shared_ptr<rt::Node>& panel);
  std::vector<rt::Connection> connections_;
  std::vector<rt::Connection> tweenConnections_;
  // The update check while it runs; dropped with the panel, which cancels it.
  std::shared_ptr<rt::HttpTransfer> updateRequest_;
  bool panelsBuilt_ = false;
};

}  // namespace quorvia
