#pragma once

#include <memory>
#include <vector>

#include "object/BitmapScale9Grid.h"
#include "object/InputLock.h"
#include "object/Orders.h"
#include "runtime/display/Bitmap.h"
#include "runtime/display/Graphics.h"
#include "runtime/display/TextField.h"
#include "runtime/event/Connection.h"
#include "util/Tween.h"

namespace quorvia {
class Activity;
}  // namespace quorvia

namespace quorvia::resourceManagePanel {

// The courseware manager's sub-header: "正在下载" (the prepare list) on the
// left half, "下载完成" (the local list) on the right; the chosen half is
// coloured and carries the arrow. A tap on the other half switches lists.
class SubheadPanel : public rt::Sprite {
 public:
  Activity& activity;
  // The input lock while a change that this view started runs.
  InputLock::Token busy;
  static constexpr uint32_t ChosenColor = 0x3D8BDA;
  static constexpr uint32_t OtherColor = 0x95A1AE;

  SubheadPanel(Activity& activity, int showWidth, int showHeight);

  int showWidth;
  int showHeight;
  std::shared_ptr<BitmapScale9Grid> background;
  std::shared_ptr<rt::TextField> downingText;
  std::shared_ptr<rt::TextField> downedText;
  std::shared_ptr<rt::Bitmap> arrow;
  // The two tap targets, left and right.
  std::vector<std::shared_ptr<rt::Sprite>> halves;

  // Back to the prepare list: listOrder 0, the left half marked at once.
  void setUI();
  // Colours the chosen half and slides the arrow into it.
  void changeListOrderState();

 private:
  void halfTap(ListOrder order);
  double arrowX(ListOrder order) const;
  void colour();

  std::vector<rt::Connection> connections_;
  std::shared_ptr<Tween> arrowTween_;
};

}  // namespace quorvia::resourceManagePanel
