#pragma once

#include <memory>
#include <vector>

#include "util/MoveControl.h"
#include "view/SlidingPanel.h"
#include "view/comp/ScaleBitmap.h"
#include "view/comp/ShowStatusFixSprite.h"
#include "view/comp/ShowStatusStretchSprite.h"

namespace quorvia {

class Activity;
class Preferences;

class Tween;

// The first-run introduction: a strip of four slides the user swipes
// through, one slide at a time, the page dots that show where the user is,
// and the start button on the last slide, which stores the first-run record
// of this version (Preferences) and sends "introduceEnd".
//
// The start button acts only when the strip moved 5 units or less since the
// press: a swipe that begins on the button and ends over it does not start
// the application.
class IntroducePanel : public SlidingPanel {
 public:
  static constexpr int SlideCount = 4;
  // How far the strip may move between press and release for a tap.
  static constexpr double TapSlop = 5;

  IntroducePanel(Activity& activity, Preferences& preferences, int width, int height);
  Preferences& preferences;
  ~IntroducePanel() override;

  // The slide the strip rests on or is snapping to, 0 to 3.
  int pagePoint = 0;
  // The strip's x at the last press.
  double lastPoint = 0;
  // The start button has been used.
  bool start = false;

  std::shared_ptr<rt::Sprite> contentSprite;
  std::vector<std::shared_ptr<ScaleBitmap>> slides;
  std::vector<std::shared_ptr<ShowStatusFixSprite>> icons;
  std::shared_ptr<ShowStatusStretchSprite> startButton;
  std::shared_ptr<Tween> tween;

  // The strip's drag controller callbacks: start, move and end.
  void stopAutoMove();
  void adjustIcons(double ratioX, double ratioY);
  void alignContentSprite(double ratioX, double ratioY);
  // The start button's tap.
  void startClick();
  // The dot that is selected.
  int selectedIcon() const;

 private:
  void selectIcon(int index);
  std::unique_ptr<MoveControl> moveControl_;
  std::vector<rt::Connection> tweenConnections_;
};

}  // namespace quorvia
