#pragma once

#include <memory>
#include <vector>

#include "object/BitmapScale9Grid.h"
#include "object/InputLock.h"
#include "runtime/display/Bitmap.h"
#include "runtime/display/Graphics.h"
#include "runtime/event/Connection.h"

namespace quorvia {

class Activity;

class ShowStatusFixSprite;
class Tween;

// The tab bar: four tabs, one per main view after sign-in, over a sliding
// indicator. A tap on a tab that is not the current one sets viewOrder and
// sends "navigatorTabbedChange" (not bubbling); taps while the input lock is
// set are ignored.
class NavigatorPanel : public rt::Sprite {
 public:
  Activity& activity;
  // The input lock while a change that this view started runs.
  InputLock::Token busy;
  explicit NavigatorPanel(Activity& activity, int showWidth);
  ~NavigatorPanel() override;

  int showWidth = 0;
  // The bar's height, measured after layout.
  int showHeight = 0;
  int restSpace = 0;
  int margin = 0;

  std::shared_ptr<BitmapScale9Grid> background;
  std::shared_ptr<rt::Bitmap> tabbedBackground;
  std::vector<std::shared_ptr<ShowStatusFixSprite>> tabs;
  std::shared_ptr<Tween> tabbedBackgroundTween;
  std::shared_ptr<Tween> maskTween;

  // Shows the current tab selected and swings the indicator to it.
  void changePartView();
  // The bar's clip slides to 0 (true) or up to -showHeight (false).
  void startMaskEffect(bool isShow);
  void tabClick(int index);

 private:
  std::vector<rt::Connection> connections_;
};

}  // namespace quorvia
