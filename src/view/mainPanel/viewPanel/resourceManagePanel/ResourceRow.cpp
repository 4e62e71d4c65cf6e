/*
 * Provides what both kinds of row share: the pressed background, the selection marker, the icon,
 * the divider and the text helpers. Derived constructors add their own parts and then call
 * finishLayout, which puts an invisible tap area on top. Positions are in unscaled layout units,
 * and the row as a whole is scaled down on narrow screens.
 */
#include "view/mainPanel/viewPanel/resourceManagePanel/ResourceRow.h"

#include <algorithm>

#include "object/AssetsManager.h"
#include "object/ResourceTypeManager.h"
#include "object/activity/Lesson.h"
#include "object/activity/lesson/Course.h"
#include "util/Convert.h"
#include "view/SoundViewPanel.h"
#include "view/comp/TextLabel.h"

namespace quorvia::resourceManagePanel {

ResourceRow::ResourceRow(int showWidth_, int showHeight_, std::shared_ptr<Resource> resource_)
    : showWidth(showWidth_), showHeight(showHeight_), resource(std::move(resource_)) {
  // Narrow rows are laid out at the full reference width and shrunk: at half of ReferenceWidth the
  // scale is 0.5. Wider rows keep their scale and get the extra width as layout space.
  layoutWidth_ = std::max(showWidth, ReferenceWidth);
  if (showWidth < ReferenceWidth && showWidth > 0) {
    scale = static_cast<double>(showWidth) / ReferenceWidth;
  }
  scaleX = scaleY = scale;

  // Added first so that it lies beneath everything else in the row.
  background = add(std::make_shared<rt::Shape>());
  changeShowState(false);

  marker = add(std::make_shared<ShowStatusFixSprite>(std::vector<PictureClass>{
      AssetsManager::resourceUnSelectedClass(), AssetsManager::resourceSelectedClass()}));
  // Centred in the column left of x = 0, which the list's clip rectangle hides outside edit mode.
  // A marker 35 wide in a column of 75 lands at -55.
  marker->x = -MarkerColumn + (MarkerColumn - marker->width()) / 2;
  marker->y = (RowHeight - marker->height()) / 2;
  changeState();

  bool audio = resource && resource->type == ResourceTypeManager::Audio;
  icon = add((audio ? AssetsManager::soundIconClass() : AssetsManager::pdfIconClass()).create());
  icon->x = 24;
  icon->y = (RowHeight - icon->height()) / 2;

  line = add(std::make_shared<rt::Shape>());
  line->graphics.beginFill(LineColor);
  line->graphics.drawRect(TextLeft, 62, textWidth(), 1);
  line->graphics.endFill();
}

// Must be the last step of a derived constructor: ListPanel attaches its handlers to tapArea, and
// parts added later would cover it.
void ResourceRow::finishLayout() {
  tapArea = add(std::make_shared<rt::Sprite>());
  tapArea->graphics.beginFill(0xFFFFFF, 0);
  tapArea->graphics.drawRect(-MarkerColumn, 0, layoutWidth_ + MarkerColumn, RowHeight);
  tapArea->graphics.endFill();
}

// Redraws the whole background, including the selection column, so the pressed colour also fills
// the part that edit mode uncovers.
void ResourceRow::changeShowState(bool selected) {
  pressed_ = selected;
  background->graphics.clear();
  background->graphics.beginFill(selected ? PressedColor : 0xFFFFFF);
  background->graphics.drawRect(-MarkerColumn, 0, layoutWidth_ + MarkerColumn, RowHeight);
  background->graphics.endFill();
}

void ResourceRow::changeState() {
  if (marker) marker->changeShowState(resource && resource->selected ? 1 : 0);
}

// Recordings get their name from SoundViewPanel. Other items use the class title of their course,
// or their own name once the course is gone.
std::string ResourceRow::resourceName(const Resource& resource) {
  if (resource.type == ResourceTypeManager::Audio) return SoundViewPanel::recordingName(resource);
  if (auto course = resource.course.lock()) return Convert::getResourceName(course->classTitle);
  return resource.name;
}

// Recordings reach the course through their lesson, other items directly. If a link has expired,
// the title is empty.
std::string ResourceRow::courseTitle(const Resource& resource) {
  if (resource.type == ResourceTypeManager::Audio) {
    auto lesson = resource.lesson.lock();
    return lesson && lesson->course ? lesson->course->courseTitle : std::string();
  }
  auto course = resource.course.lock();
  return course ? course->courseTitle : std::string();
}

// The number is printed as stored, without conversion to larger units: 2048 becomes "2048Kb".
std::string ResourceRow::sizeText(const Resource& resource) {
  return std::to_string(resource.size) + "Kb";
}

rt::TextFormat ResourceRow::textFormat(double size, uint32_t color, bool bold) {
  return TextLabel::appFormat(size, color, bold);
}

std::shared_ptr<rt::TextField> ResourceRow::makeText(const std::string& text,
                                                     const rt::TextFormat& format) {
  auto field = std::make_shared<rt::TextField>();
  field->format = format;
  field->text = text;
  // Keeps the text from taking presses meant for the row.
  field->mouseEnabled = false;
  // The box is measured once, here; code that changes the text later has to set boxWidth again, as
  // LoadedResourcePanel does after shortening a name.
  field->boxWidth = field->textWidth() + 10;
  field->boxHeight = field->textHeight() + 4;
  return field;
}

}  // namespace quorvia::resourceManagePanel
