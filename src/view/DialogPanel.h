#pragma once

#include <functional>
#include <memory>
#include <string>

#include "object/AssetsManager.h"
#include "object/BitmapScale9Grid.h"
#include "runtime/display/Graphics.h"
#include "runtime/display/TextField.h"
#include "view/SlidingPanel.h"
#include "view/comp/ShowStatusFixSprite.h"

namespace quorvia {

class Activity;

class Tween;

// Common ground of the two modal dialogs (exit confirmation, update notice):
// a black veil at 50 % over the whole screen that takes every touch while
// the overlay is visible, and a dialog box (exitBackgroundClass as a nine-slice
// picture, 80 units narrower than the layout width, at its natural height)
// with a title at the top left and two push buttons 30 units above its bottom
// edge, the box's width less the buttons' widths split into three equal gaps.
//
// The box is laid out for a width of at least 640 and, on a narrower screen,
// scaled down as a whole, so its two buttons never overlap. The overlay
// starts hidden and fully transparent.
class DialogPanel : public SlidingPanel {
 public:
  // The layout width the dialogs are designed for.
  static constexpr int ReferenceWidth = 640;

  DialogPanel(Activity& activity, int width, int height, const std::string& title,
              PictureClass left, PictureClass leftPressed, PictureClass right,
              PictureClass rightPressed);
  ~DialogPanel() override;

  // 0 hidden, 1 shown.
  int showState = 0;
  // Width the box is laid out for, and the factor it is drawn at.
  int layoutWidth = 0;
  double layoutScale = 1;

  // The box's contents, in layout units, drawn at layoutScale over the box.
  std::shared_ptr<rt::Sprite> dialog;
  // The box, stretched to its drawn size.
  std::shared_ptr<BitmapScale9Grid> background;
  std::shared_ptr<rt::TextField> titleField;
  std::shared_ptr<ShowStatusFixSprite> leftButton;
  std::shared_ptr<ShowStatusFixSprite> rightButton;
  // The fade in progress, if any.
  std::shared_ptr<Tween> tween;

 protected:
  // Fades the whole overlay to `alpha` over fastTween frames, linearly, after
  // stopping a fade in progress; `done` runs when it has finished.
  void fadeTo(double alpha, std::function<void()> done);
  // A white text in the dialog's font.
  static std::shared_ptr<rt::TextField> makeText(double size, bool wrap);
  // The dialog's question below its title.
  std::shared_ptr<rt::TextField> addQuestion(const std::string& text);
  // Size of the box in the dialog's own (layout) units.
  double dialogHeight() const;
  double dialogWidth() const;

 private:
  std::vector<rt::Connection> fadeConnections_;
  double boxWidth_ = 0, boxHeight_ = 0;
};

}  // namespace quorvia
