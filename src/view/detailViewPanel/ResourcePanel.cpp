/*
 * Draws one resource as a row and translates its load state into a button picture, a notice and
 * the visibility of a playing marker. The constructor builds the parts in the row's own units,
 * scales the whole and then calls changeLoadShowState for the first time. The resource is shared
 * and changes elsewhere, so the row remembers what it last showed and redraws only on a
 * difference. Press look and playing marker are set from outside through their own methods.
 */
#include "view/detailViewPanel/ResourcePanel.h"

#include <algorithm>
#include <cmath>

#include "object/AssetsManager.h"
#include "object/ResourceTypeManager.h"
#include "object/activity/lesson/Course.h"
#include "util/Convert.h"
#include "util/CoursewareController.h"
#include "util/LessonText.h"

namespace quorvia::detailViewPanel {

namespace {

constexpr int kTextX = 110;
constexpr int kButtonCentreFromRight = 50;

}  // namespace

std::string ResourcePanel::resourceName(const Resource& r, const Lesson& lesson) {
  if (r.type == ResourceTypeManager::Audio) return LessonText::recordingName(r, lesson);
  // A lesson without a course passes an empty title on.
  return Convert::getResourceName(lesson.course ? lesson.course->classTitle : std::string());
}

ResourcePanel::ResourcePanel(std::shared_ptr<Resource> resource_,
                             const std::shared_ptr<Lesson>& lesson, int width)
    : resource(std::move(resource_)) {
  name = "resourcePanel";
  // A column 448 wide is laid out at 560 and scaled by 448 / 560 = 0.8; one 700 wide is laid out
  // at 700 with scale 1. The children below use showWidth, so it is set first.
  showWidth = std::max(width, referenceWidth);
  scale = width < referenceWidth ? static_cast<double>(width) / referenceWidth : 1.0;

  background =
      rt::make<BitmapScale9Grid>(AssetsManager::detailResourceBackgroundClass(), 10, 140, 15, 625);
  selectedBackground = rt::make<BitmapScale9Grid>(
      AssetsManager::detailResourceBackgroundSelectedClass(), 10, 140, 15, 625);
  for (auto* b : {&background, &selectedBackground}) {
    (*b)->setWidth(showWidth);
    (*b)->setHeight(showHeight);
    (*b)->mouseEnabled = false;  // the row is the target, whichever background shows
    addChild(*b);
  }
  selectedBackground->visible = false;

  const bool audio = resource->type == ResourceTypeManager::Audio;
  const PictureClass iconClass =
      audio ? AssetsManager::soundIconClass() : AssetsManager::pdfIconClass();
  icon = iconClass.create();
  icon->x = 24;
  icon->y = std::round((showHeight - iconClass.height()) / 2.0);
  addChild(icon);

  stateButton = rt::make<ShowStatusFixSprite>(std::vector<PictureClass>{
      AssetsManager::resourceEnterClass(), AssetsManager::resourceStateMouseUpClass(),
      AssetsManager::resourceStateInvalidClass()});
  stateButton->name = "resourceStateButton";
  stateButton->mouseEnabled = false;
  stateButton->mouseChildren = false;
  // Placed by its centre, 50 units from the right edge: in a row 560 wide, a button 60 wide starts
  // at 560 - 50 - 30 = 480. The name may then be 480 - 20 - 110 = 350 wide.
  stateButton->x = showWidth - kButtonCentreFromRight - stateButton->showWidth / 2.0;
  stateButton->y = std::round((showHeight - stateButton->showHeight) / 2.0);
  addChild(stateButton);

  // Without a lesson to build a name from, the record's own name is shown.
  nameLabel = rt::make<TextLabel>(lesson ? resourceName(*resource, *lesson) : resource->name, 28,
                                  0x2E3A48, true);
  nameLabel->name = "resourceName";
  nameLabel->limitWidth(stateButton->x - 20 - kTextX, 50);
  nameLabel->x = kTextX;
  nameLabel->y = std::round(55 - nameLabel->boxH() / 2);
  addChild(nameLabel);

  sizeLabel = rt::make<TextLabel>(std::to_string(resource->size) + "kb", 22, 0x95A1AE);
  sizeLabel->name = "resourceSize";
  sizeLabel->x = kTextX;
  sizeLabel->y = std::round(98 - sizeLabel->boxH() / 2);
  addChild(sizeLabel);

  // The notice keeps 20 units clear of the size text but never starts left of 210: a size text 90
  // wide gives 110 + 110 = 220, a 40 wide one gives 210.
  const double noticeX = kTextX + std::max(100.0, sizeLabel->boxW() + 20);
  stateLabel = rt::make<TextLabel>("正在下载中...", 22, 0x3D8BDA);
  stateLabel->name = "resourceState";
  stateLabel->x = noticeX;
  stateLabel->y = sizeLabel->y;
  stateLabel->visible = false;
  addChild(stateLabel);

  playMarker = AssetsManager::hornClass().create();
  playMarker->name = "playMarker";
  playMarker->x = noticeX;
  playMarker->y = std::round(98 - AssetsManager::hornClass().height() / 2.0);
  playMarker->visible = false;
  addChild(playMarker);

  Convert::addButtonEffect(*this, showWidth, showHeight);
  scaleX = scaleY = scale;
  // Comes last because it touches the button, the notice and the marker. loadShowState is still
  // empty and equals no state, so this call gets past the early return.
  changeLoadShowState();
}

void ResourcePanel::changeLoadShowState() {
  const bool waiting =
      CoursewareController::shownState(*resource) == CoursewareController::Shown::WaitingForNetwork;
  // Both values are compared, because a running download can begin or stop waiting for the network
  // while its load state stays the same.
  if (loadShowState == resource->loadState && waitShown == waiting) return;
  loadShowState = resource->loadState;
  waitShown = waiting;
  switch (*loadShowState) {
    case LoadState::NotLoaded:
      stateButton->changeShowState(1);
      stateLabel->visible = false;
      break;
    case LoadState::Loaded:
      stateButton->changeShowState(0);
      stateLabel->visible = false;
      break;
    case LoadState::Stopped:
      // Stopped or failed: it waits for a tap, which queues it again.
      stateButton->changeShowState(2);
      stateLabel->setText("请点击重新下载");
      stateLabel->format.color = 0xE0606A;
      stateLabel->visible = true;
      break;
    default:  // queued or running; running with nothing arriving for a while
      stateButton->changeShowState(2);
      stateLabel->setText(waiting ? "等待网络..." : "正在下载中...");
      stateLabel->format.color = 0x3D8BDA;
      stateLabel->visible = true;
      break;
  }
  // The notice and the marker share their place; the notice wins.
  if (stateLabel->visible) playMarker->visible = false;
}

void ResourcePanel::changeShowState(bool selected) {
  // The two backgrounds are switched as a pair, so exactly one is visible.
  selectedBackground->visible = selected;
  background->visible = !selected;
}

void ResourcePanel::changePlayState(bool isPlayed) {
  // A true argument leaves the marker hidden while a notice holds the place.
  playMarker->visible = isPlayed && !stateLabel->visible;
}

}  // namespace quorvia::detailViewPanel
