/*
 * Builds a stack of state pictures with an optional label and switches between them by alpha. The
 * public and protected constructors end in one private constructor, whose build settles the size,
 * places the children and shows state 0. The derived class lets the base measure the label in a
 * text field that is not a child, then draws that field into a bitmap and adds the bitmap instead.
 * Both changeText methods measure the field again and may change showWidth.
 */
#include "view/comp/ShowStatusFixSprite.h"

#include <algorithm>
#include <cmath>

#include "runtime/app/Application.h"
#include "util/Convert.h"

namespace quorvia {

namespace {

// The box is measured after the format and text are set, because both decide the text's size; 10
// units of width are added to it.
std::shared_ptr<rt::TextField> makeLabel(const std::string& text, uint32_t color, int size) {
  auto field = std::make_shared<rt::TextField>();
  field->format.font = "微软雅黑";
  field->format.size = size;
  field->format.kerning = true;
  field->format.leading = 2;
  field->format.color = color;
  field->mouseEnabled = true;
  field->text = text;
  field->boxWidth = field->textWidth() + 10;
  field->boxHeight = field->textHeight();
  return field;
}

}  // namespace

ShowStatusFixSprite::ShowStatusFixSprite(std::vector<std::shared_ptr<rt::BitmapData>> images_,
                                         int showWidth_, int showHeight_,
                                         std::optional<std::string> text_, uint32_t color_,
                                         int size_)
    : ShowStatusFixSprite(true, std::move(images_), showWidth_, showHeight_, std::move(text_),
                          color_, size_) {}

// The empty tag type only selects this overload. It passes false, so the label field is created
// and measured but not added as a child.
ShowStatusFixSprite::ShowStatusFixSprite(RenderedLabel,
                                         std::vector<std::shared_ptr<rt::BitmapData>> images_,
                                         int showWidth_, int showHeight_,
                                         std::optional<std::string> text_, uint32_t color_,
                                         int size_)
    : ShowStatusFixSprite(false, std::move(images_), showWidth_, showHeight_, std::move(text_),
                          color_, size_) {}

ShowStatusFixSprite::ShowStatusFixSprite(bool showField,
                                         std::vector<std::shared_ptr<rt::BitmapData>> images_,
                                         int showWidth_, int showHeight_,
                                         std::optional<std::string> text_, uint32_t color_,
                                         int size_)
    : images(std::move(images_)),
      showWidth(showWidth_),
      showHeight(showHeight_),
      text(std::move(text_)),
      color(color_),
      size(size_) {
  build(showField);
}

ShowStatusFixSprite::ShowStatusFixSprite(const std::vector<PictureClass>& entries, int showWidth_,
                                         int showHeight_, std::optional<std::string> text_,
                                         uint32_t color_, int size_)
    : ShowStatusFixSprite(pixelsOf(entries), showWidth_, showHeight_, std::move(text_), color_,
                          size_) {}

std::vector<std::shared_ptr<rt::BitmapData>> ShowStatusFixSprite::pixelsOf(
    const std::vector<PictureClass>& entries) {
  std::vector<std::shared_ptr<rt::BitmapData>> out;
  out.reserve(entries.size());
  for (const auto& e : entries) out.push_back(e.bitmapData());
  return out;
}

void ShowStatusFixSprite::build(bool showField) {
  // The widget is the target of every touch inside it.
  mouseChildren = false;
  // One zero is enough to leave fixed-size mode, and then the other size is discarded too: 80 x 0
  // starts as 0 x 0 and grows with the contents.
  fix = showWidth != 0 && showHeight != 0;
  if (!fix) showWidth = showHeight = 0;
  for (const auto& data : images) {
    if (!data) rt::trace("ShowStatusFixSprite: a state picture is missing");
    // A null entry still gets its bitmap, so that the index of a picture stays equal to its state.
    auto pic = std::make_shared<rt::Bitmap>(data);
    double w = data ? data->unitWidth() : 0, h = data ? data->unitHeight() : 0;
    if (fix) {
      if (w > 0) pic->scaleX = showWidth / w;
      if (h > 0) pic->scaleY = showHeight / h;
    } else {
      // The cast drops fractions: a picture 30.7 wide counts as 30.
      showWidth = std::max(showWidth, static_cast<int>(w));
      showHeight = std::max(showHeight, static_cast<int>(h));
    }
    pictures.push_back(pic);
  }
  if (text) {
    textField = makeLabel(*text, color, size);
    if (!fix) {
      showWidth = std::max(showWidth, static_cast<int>(textField->boxWidth));
      showHeight = std::max(showHeight, static_cast<int>(textField->boxHeight));
    }
  }
  // Centring waits until all pictures and the label have been measured, since each of them can
  // still enlarge the widget outside fixed-size mode.
  for (auto& pic : pictures) {
    pic->x = (showWidth - pic->width()) / 2;
    pic->y = (showHeight - pic->height()) / 2;
    addChild(pic);
  }
  changeShowState(0);
  if (textField && showField) {
    textField->x = (showWidth - textField->boxWidth) / 2;
    // Dividing by 2.5 sets the label a little above the middle: a label 20 high in a widget 40
    // high stands at y = 8, not 10.
    textField->y = (showHeight - textField->boxHeight) / 2.5;
    addChild(textField);
  }
}

void ShowStatusFixSprite::changeShowState(int order) {
  // The index is compared as an int, so a negative order matches no picture. showState records the
  // order even then.
  for (size_t i = 0; i < pictures.size(); ++i)
    pictures[i]->alpha = static_cast<int>(i) == order ? 1 : 0;
  showState = order;
}

double ShowStatusFixSprite::firstPictureWidth() const {
  return pictures.empty() ? 0 : pictures.front()->width();
}

void ShowStatusFixSprite::centrePicturesHorizontally() {
  for (auto& pic : pictures) pic->x = (showWidth - pic->width()) / 2;
}

void ShowStatusFixSprite::changeText(const std::string& text_) {
  if (!textField) {
    rt::trace("ShowStatusFixSprite: changeText on a widget without a label");
    return;
  }
  text = text_;
  textField->text = text_;
  textField->boxWidth = textField->textWidth() + 4;
  textField->boxHeight = textField->textHeight();
  // The comparison is with the first picture, not with showWidth. With a first picture 60 wide and
  // a label 90 wide, showWidth becomes 90 and that picture moves to x = 15.
  if (textField->boxWidth > firstPictureWidth()) {
    showWidth = static_cast<int>(textField->boxWidth);
    centrePicturesHorizontally();
  }
  // Comes after the width check, because showWidth may just have changed.
  textField->x = (showWidth - textField->boxWidth) / 2;
}

ShowStatusBitmapTextFixSprite::ShowStatusBitmapTextFixSprite(
    std::vector<std::shared_ptr<rt::BitmapData>> images_, int showWidth_, int showHeight_,
    std::optional<std::string> text_, uint32_t color_, int size_)
    : ShowStatusFixSprite(RenderedLabel{}, std::move(images_), showWidth_, showHeight_,
                          std::move(text_), color_, size_) {
  // The base constructor has already sized the field and added the pictures, so the rendered label
  // lands on top of them.
  if (textField) {
    labelBitmap = renderLabel();
    placeLabel();
    addChild(labelBitmap);
  }
  // Runs after the base constructor, when showWidth and showHeight hold the size build arrived at
  // rather than the arguments, which may be 0.
  Convert::addButtonEffect(*this, showWidth, showHeight);
}

ShowStatusBitmapTextFixSprite::ShowStatusBitmapTextFixSprite(
    const std::vector<PictureClass>& entries, int showWidth_, int showHeight_,
    std::optional<std::string> text_, uint32_t color_, int size_)
    : ShowStatusBitmapTextFixSprite(pixelsOf(entries), showWidth_, showHeight_, std::move(text_),
                                    color_, size_) {}

std::shared_ptr<rt::Bitmap> ShowStatusBitmapTextFixSprite::renderLabel() {
  // Rasterised at the screen's device pixels, never a 1x picture scaled up.
  const double d = rt::Application::exists() ? rt::Application::current().density() : 1;
  // Rounding up keeps a partly covered last pixel, and the minimum of 1 avoids an empty bitmap for
  // an empty box. A box 50.5 x 16 at density 2 gives 101 x 32 pixels.
  int w = std::max(1, static_cast<int>(std::ceil(textField->boxWidth * d)));
  int h = std::max(1, static_cast<int>(std::ceil(textField->boxHeight * d)));
  auto data = std::make_shared<rt::BitmapData>(w, h, 0);
  // The matrix enlarges the field by the density while drawing, and setScale gives the data the
  // same factor.
  data->draw(*textField, rt::Matrix{d, 0, 0, d, 0, 0});
  data->setScale(d);
  return std::make_shared<rt::Bitmap>(data, true);
}

// Uses the formulas of build, so a rendered label stands where a live one would. It reads the
// field's box, which must be measured beforehand.
void ShowStatusBitmapTextFixSprite::placeLabel() {
  labelBitmap->x = (showWidth - textField->boxWidth) / 2;
  labelBitmap->y = (showHeight - textField->boxHeight) / 2.5;
}

void ShowStatusBitmapTextFixSprite::changeText(const std::string& text_) {
  if (!textField) {
    rt::trace("ShowStatusBitmapTextFixSprite: changeText on a widget without a label");
    return;
  }
  // Returning here saves a new rendering, and the label node stays the same object.
  if (textField->text == text_) return;
  text = text_;
  textField->text = text_;
  textField->boxWidth = textField->textWidth() + 10;
  textField->boxHeight = textField->textHeight();
  auto fresh = renderLabel();
  // The index is read before the removal, so the new bitmap takes the old one's depth among the
  // children. A negative index means the old one was not a child, and the new one goes on top.
  int at = getChildIndex(labelBitmap.get());
  removeChild(labelBitmap.get());
  labelBitmap = fresh;
  placeLabel();
  if (at >= 0)
    addChildAt(labelBitmap, at);
  else
    addChild(labelBitmap);
  if (textField->boxWidth > firstPictureWidth()) {
    showWidth = static_cast<int>(textField->boxWidth);
    centrePicturesHorizontally();
  }
}

}  // namespace quorvia
