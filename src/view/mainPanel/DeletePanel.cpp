/*
 * Draws the delete bar and keeps its count, colours and pressed look in step with the activity's
 * list. setCount and changeState both end in layoutLabel, which centres icon and text again from
 * their current sizes and the pressed state. The deletion itself is handed to the courseware
 * controller.
 */
#include "view/mainPanel/DeletePanel.h"

#include <algorithm>

#include "object/Activity.h"
#include "object/AssetsManager.h"
#include "util/Convert.h"
#include "util/CoursewareController.h"

namespace quorvia {

DeletePanel::DeletePanel(Activity& activity_, CoursewareController& courseware_, int showWidth_,
                         int showHeight_)
    : activity(activity_), courseware(courseware_), showWidth(showWidth_), showHeight(showHeight_) {
  name = "deletePanel";
  graphics.beginFill(BarColor);
  graphics.drawRect(0, 0, showWidth, showHeight);
  graphics.endFill();

  const double faceY = (showHeight - FaceHeight) / 2.0;
  // The face keeps 20 free on both sides, so a 640 wide bar gets a 600 wide face; a bar under 40
  // wide gets 0 instead of a negative width.
  const double faceWidth = std::max(0, showWidth - 2 * FaceInset);
  upFace = add(std::make_shared<BitmapScale9Grid>(AssetsManager::deleteBackgroundMouseUpClass(), 15,
                                                  66, 15, 585));
  downFace = add(std::make_shared<BitmapScale9Grid>(AssetsManager::deleteBackgroundMouseDownClass(),
                                                    15, 66, 15, 585));
  for (auto* face : {upFace.get(), downFace.get()}) {
    face->x = FaceInset;
    face->y = faceY;
    face->setWidth(faceWidth);
    face->setHeight(FaceHeight);
  }
  downFace->visible = false;

  icon = add(std::make_shared<ShowStatusFixSprite>(std::vector<PictureClass>{
      AssetsManager::deleteIconInvalidClass(), AssetsManager::deleteIconClass()}));
  label = add(std::make_shared<rt::TextField>());
  label->format.font = "微软雅黑";
  label->format.size = 30;
  label->format.bold = true;
  label->format.kerning = true;
  label->format.leading = 2;
  label->mouseEnabled = false;
  icon->mouseEnabled = false;

  // Added last, so it lies over the faces, icon and label and takes the touches for the whole bar.
  tapArea = add(std::make_shared<rt::Sprite>());
  Convert::addButtonEffect(*tapArea, showWidth, showHeight);
  setCount();
}

// Counts from scratch and skips null entries. Nothing here watches the list, so it has to be
// called again after a selection changes or another list comes to the front.
void DeletePanel::setCount() {
  const auto& list = activity.shownResources();
  count = static_cast<int>(
      std::count_if(list.begin(), list.end(), [](const auto& r) { return r && r->selected; }));
  label->text = "删除(" + std::to_string(count) + ")";
  label->format.color = count > 0 ? CountColor : EmptyColor;
  icon->changeShowState(count > 0 ? 1 : 0);
  layoutLabel();
}

void DeletePanel::deleteSelectedResources() { courseware.deleteSelected(); }

// Centres icon, gap and label as one group. With a 640 wide bar, a 40 wide icon and a 160 wide box
// the total is 220, so the icon starts at 210 and the label at 270. Pressed, both sink by 1.
void DeletePanel::layoutLabel() {
  label->boxWidth = label->textWidth() + 10;
  label->boxHeight = label->textHeight() + 4;
  const double total = icon->width() + IconGap + label->boxWidth;
  const double left = (showWidth - total) / 2;
  const double sink = state == 1 ? 1 : 0;
  icon->x = left;
  icon->y = (showHeight - icon->height()) / 2 + sink;
  label->x = left + icon->width() + IconGap;
  label->y = (showHeight - label->boxHeight) / 2 + sink;
}

// The new state is stored before layoutLabel runs, because the sink is read from it.
void DeletePanel::changeState(int state_) {
  if (state_ == state) return;
  state = state_;
  upFace->visible = state == 0;
  downFace->visible = state == 1;
  layoutLabel();
}

}  // namespace quorvia
