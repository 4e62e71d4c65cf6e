#pragma once

#include <cstdint>
#include <memory>

#include "object/BitmapScale9Grid.h"
#include "runtime/display/Graphics.h"
#include "runtime/display/TextField.h"
#include "view/comp/ShowStatusFixSprite.h"

namespace quorvia {

class Activity;
class CoursewareController;

// The delete bar of the courseware manager's edit mode: as wide as the screen
// and as tall as the tab bar, a button face with the delete icon and "删除(n)",
// n the number of selected items of the list in front. The main panel hosts it
// above the view area and moves it: it rests at y = screen height (out of
// sight) and slides up to the view area's height while editing, covering the
// tab bar's place. The main panel calls changeState(1 / 0) on press / release
// and roll-out and runs the deletion on a tap.
class DeletePanel : public rt::Sprite {
 public:
  Activity& activity;
  CoursewareController& courseware;
  static constexpr uint32_t BarColor = 0x4A5663;
  static constexpr uint32_t CountColor = 0xE0606A;
  static constexpr uint32_t EmptyColor = 0x95A1AE;
  static constexpr int FaceInset = 20;
  static constexpr int FaceHeight = 81;
  static constexpr int IconGap = 20;

  DeletePanel(Activity& activity, CoursewareController& courseware, int showWidth, int showHeight);

  int showWidth;
  int showHeight;
  // 0 at rest, 1 pressed.
  int state = 0;
  // The count last shown.
  int count = 0;

  std::shared_ptr<BitmapScale9Grid> upFace;
  std::shared_ptr<BitmapScale9Grid> downFace;
  // Picture 0 nothing selected, 1 something selected.
  std::shared_ptr<ShowStatusFixSprite> icon;
  std::shared_ptr<rt::TextField> label;
  std::shared_ptr<rt::Sprite> tapArea;

  // Recounts the selected items of the list in front and redraws label and icon.
  void setCount();
  // Rest (0) or pressed (1) look; nothing when `state` is already that.
  void changeState(int state);
  // Deletes the selected items of the list in front (their downloads, rows and
  // files). The main panel calls it on a tap, with the input lock set and edit
  // mode already left, and then lets the manager leave edit mode.
  void deleteSelectedResources();

 private:
  void layoutLabel();
  double restY_ = 0;
};

}  // namespace quorvia
