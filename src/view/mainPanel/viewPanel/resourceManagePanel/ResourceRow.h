#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "object/activity/lesson/course/Resource.h"
#include "runtime/display/Bitmap.h"
#include "runtime/display/Graphics.h"
#include "runtime/display/TextField.h"
#include "view/comp/ShowStatusFixSprite.h"

namespace quorvia::resourceManagePanel {

// What both kinds of courseware rows share: a white background that also
// covers the selection column left of the row, the selection marker in that
// column, the type icon, the thin line under the first text line and a
// transparent tap area over the whole row. A row narrower than the reference
// width is laid out at the reference width and scaled down as a whole.
class ResourceRow : public rt::Sprite {
 public:
  static constexpr int ReferenceWidth = 560;
  static constexpr int RowHeight = 133;
  // The selection column left of the row's normal area, uncovered in edit mode.
  static constexpr int MarkerColumn = 75;
  // Left edge of the texts and their right margin (where the state picture sits).
  static constexpr int TextLeft = 110;
  static constexpr int TextRightMargin = 90;

  static constexpr uint32_t InkColor = 0x2E3A48;
  static constexpr uint32_t MutedColor = 0x95A1AE;
  static constexpr uint32_t LineColor = 0xE3E8EE;
  static constexpr uint32_t PressedColor = 0xEEF1F5;

  ResourceRow(int showWidth, int showHeight, std::shared_ptr<Resource> resource);

  int showWidth;
  int showHeight;
  double scale = 1;
  std::shared_ptr<Resource> resource;

  std::shared_ptr<rt::Shape> background;
  std::shared_ptr<ShowStatusFixSprite> marker;
  std::shared_ptr<rt::Bitmap> icon;
  std::shared_ptr<rt::Shape> line;
  std::shared_ptr<rt::Sprite> tapArea;

  // The pressed (light grey) or the normal (white) background.
  void changeShowState(bool selected);
  bool showsPressed() const { return pressed_; }
  // The selection marker shows the item's `selected`.
  void changeState();

  // Width the row is laid out at (the reference width or more).
  int layoutWidth() const { return layoutWidth_; }
  // Width of the text area.
  int textWidth() const { return layoutWidth_ - TextLeft - TextRightMargin; }

  // The name a row shows: a deck's class title without the unit words, a
  // recording's lesson date as eight digits followed by "上课录音".
  static std::string resourceName(const Resource& resource);
  // The course title of a deck's course or of a recording's lesson's course.
  static std::string courseTitle(const Resource& resource);
  // The size in kilobytes followed by "Kb".
  static std::string sizeText(const Resource& resource);
  static rt::TextFormat textFormat(double size, uint32_t color, bool bold = false);
  // A single-line text field sized to its text.
  static std::shared_ptr<rt::TextField> makeText(const std::string& text,
                                                 const rt::TextFormat& format);

 protected:
  // Puts the tap area on top of everything the row holds; the rows call it last.
  void finishLayout();

 private:
  int layoutWidth_;
  bool pressed_ = false;
};

}  // namespace quorvia::resourceManagePanel
