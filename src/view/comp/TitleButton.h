#pragma once

#include <functional>
#include <vector>

#include "object/AssetsManager.h"
#include "object/InputLock.h"
#include "runtime/event/Connection.h"
#include "view/comp/ShowStatusFixSprite.h"

namespace quorvia {

// A push button of a title bar (back, sign-out, edit, cancel): its normal
// and pressed pictures with their press look, and its action on a tap while
// the input lock is free. The tap takes the lock and the button keeps the
// token (`busy`) while the change that the action starts runs; that change's
// end releases the lock.
class TitleButton : public ShowStatusFixSprite {
 public:
  TitleButton(const PictureClass& normal, const PictureClass& pressed, InputLock& lock,
              std::function<void()> action);

  // Stands `inset` in from the left (or the right) end of a bar `barWidth`
  // x `barHeight`, centred on its height.
  void placeOnBar(bool right, double inset, double barWidth, double barHeight);

  InputLock::Token busy;

 private:
  InputLock& lock_;
  std::vector<rt::Connection> connections_;
};

}  // namespace quorvia
