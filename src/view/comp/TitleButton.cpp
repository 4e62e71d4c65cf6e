/*
 * Runs an action on a tap, guarded by an input lock shared with its owner, and places the button
 * on a bar.
 */
#include "view/comp/TitleButton.h"

#include <utility>

#include "view/comp/Layout.h"
#include "view/comp/PressLook.h"

namespace quorvia {

TitleButton::TitleButton(const PictureClass& normal, const PictureClass& pressed, InputLock& lock,
                         std::function<void()> action)
    : ShowStatusFixSprite(std::vector<PictureClass>{normal, pressed}), lock_(lock) {
  PressLook::attach(
      *this,
      [this, action = std::move(action)] {
        if (lock_) return;
        // Taken before the action runs, so the lock is already held for whatever the action
        // starts; the member keeps it held afterwards.
        busy = lock_.take();
        action();
      },
      connections_);
}

void TitleButton::placeOnBar(bool right, double inset, double barWidth, double barHeight) {
  Layout(barWidth, barHeight)
      .place(*this, right ? Layout::Anchor::end(inset) : Layout::Anchor::start(inset),
             Layout::Anchor::centre(), Layout::Rounding::Whole);
}

}  // namespace quorvia
