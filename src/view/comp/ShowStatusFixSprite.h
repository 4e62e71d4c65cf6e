#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "object/AssetsManager.h"
#include "runtime/display/Bitmap.h"
#include "runtime/display/BitmapData.h"
#include "runtime/display/Graphics.h"
#include "runtime/display/TextField.h"

namespace quorvia {

// Shows one picture out of a list, chosen by a state index, with an optional
// live text label. Buttons, toggles, tab icons and badges are made of it;
// the owner decides when the state changes and what a tap does.
//
// Every picture exists at all times: the ones not shown are fully
// transparent, so the widget answers touches over the largest of them (and
// over its label) in every state. The widget itself is the target of every
// touch inside it.
class ShowStatusFixSprite : public rt::Sprite {
 public:
  // Picture i is the picture of state i. With both sizes non-zero every
  // picture is stretched to that size (fixed-size mode); otherwise the size is
  // that of the largest picture or label.
  explicit ShowStatusFixSprite(std::vector<std::shared_ptr<rt::BitmapData>> images,
                               int showWidth = 0, int showHeight = 0,
                               std::optional<std::string> text = std::nullopt, uint32_t color = 0,
                               int size = 12);
  // The same with catalogue entries.
  explicit ShowStatusFixSprite(const std::vector<PictureClass>& images, int showWidth = 0,
                               int showHeight = 0, std::optional<std::string> text = std::nullopt,
                               uint32_t color = 0, int size = 12);

  // The pixels of each state's picture.
  std::vector<std::shared_ptr<rt::BitmapData>> images;
  int showWidth = 0, showHeight = 0;
  // The state last shown.
  int showState = 0;
  bool fix = false;
  std::optional<std::string> text;
  uint32_t color = 0;
  int size = 12;

  // One instance per entry of images, stacked in list order.
  std::vector<std::shared_ptr<rt::Bitmap>> pictures;
  // The label's field; null without a label.
  std::shared_ptr<rt::TextField> textField;

  // Shows picture `order` and makes every other one transparent; an index
  // without a picture shows none.
  void changeShowState(int order);
  // The pixels of catalogue entries, in order.
  static std::vector<std::shared_ptr<rt::BitmapData>> pixelsOf(
      const std::vector<PictureClass>& entries);

  // Replaces the label's text (widgets built with a label only). A label
  // wider than the first picture widens (or narrows) the widget to it.
  virtual void changeText(const std::string& text);

 protected:
  struct RenderedLabel {};
  ShowStatusFixSprite(RenderedLabel, std::vector<std::shared_ptr<rt::BitmapData>> images,
                      int showWidth, int showHeight, std::optional<std::string> text,
                      uint32_t color, int size);
  double firstPictureWidth() const;
  void centrePicturesHorizontally();

 private:
  // showField: the label is a live text field rather than a rendered picture.
  ShowStatusFixSprite(bool showField, std::vector<std::shared_ptr<rt::BitmapData>> images,
                      int showWidth, int showHeight, std::optional<std::string> text,
                      uint32_t color, int size);
  void build(bool showField);
};

// A ShowStatusFixSprite whose label is rendered once per text into a smoothed
// picture, and which answers touches over its whole showWidth x showHeight
// rectangle.
class ShowStatusBitmapTextFixSprite : public ShowStatusFixSprite {
 public:
  explicit ShowStatusBitmapTextFixSprite(std::vector<std::shared_ptr<rt::BitmapData>> images,
                                         int showWidth = 0, int showHeight = 0,
                                         std::optional<std::string> text = std::nullopt,
                                         uint32_t color = 0, int size = 12);
  explicit ShowStatusBitmapTextFixSprite(const std::vector<PictureClass>& images, int showWidth = 0,
                                         int showHeight = 0,
                                         std::optional<std::string> text = std::nullopt,
                                         uint32_t color = 0, int size = 12);

  // The rendered label; null without a label.
  std::shared_ptr<rt::Bitmap> labelBitmap;

  // Renders the new text (nothing happens when it is the current one).
  void changeText(const std::string& text) override;

 private:
  std::shared_ptr<rt::Bitmap> renderLabel();
  void placeLabel();
};

}  // namespace quorvia
