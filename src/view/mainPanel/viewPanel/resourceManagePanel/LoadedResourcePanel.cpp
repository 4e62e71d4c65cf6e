/*
 * Lays out a row of the local list at fixed positions, shortening a name that is too long, and
 * toggles the playing marker when ListPanel asks. The constructor reads the resource, so it must
 * not be null.
 */
#include "view/mainPanel/viewPanel/resourceManagePanel/LoadedResourcePanel.h"

#include "object/AssetsManager.h"
#include "util/Convert.h"

namespace quorvia::resourceManagePanel {

LoadedResourcePanel::LoadedResourcePanel(int showWidth_, int showHeight_,
                                         std::shared_ptr<Resource> resource_)
    : ResourceRow(showWidth_, showHeight_, std::move(resource_)) {
  std::string name = resourceName(*resource);
  nameText = add(makeText(name, textFormat(26, InkColor)));
  if (nameText->boxWidth > textWidth()) {
    // Cut after the characters that fit in the text area less room for the dots.
    int index = nameText->getCharIndexAtPoint(textWidth() - 50, 10);
    nameText->text = index > 0 ? Convert::firstCharacters(name, index) + "..." : "...";
    // The box is measured again after the cut because the horn is placed from its right edge; the
    // old width would leave it far to the right.
    nameText->boxWidth = nameText->textWidth() + 10;
  }
  nameText->x = TextLeft;
  nameText->y = 58 - nameText->boxHeight;

  horn = add(AssetsManager::hornClass().create());
  horn->x = TextLeft + nameText->boxWidth + 4;
  horn->y = nameText->y + (nameText->boxHeight - horn->height()) / 2;
  // Hidden until changePlayState is called, which ListPanel does for each row it makes.
  horn->visible = false;

  courseText = add(std::make_shared<JustifyTextSprite>(textWidth(), courseTitle(*resource),
                                                       sizeText(*resource),
                                                       textFormat(24, MutedColor), MutedColor));
  courseText->x = TextLeft;
  courseText->y = 96 - courseText->showHeight / 2.0;

  enter = add(AssetsManager::resourceEnterClass().create());
  enter->x = layoutWidth() - TextRightMargin / 2.0 - enter->width() / 2;
  enter->y = (RowHeight - enter->height()) / 2;

  // Comes last so that the tap area lies above the texts and pictures.
  finishLayout();
}

void LoadedResourcePanel::changePlayState(bool isPlayed) { horn->visible = isPlayed; }

}  // namespace quorvia::resourceManagePanel
