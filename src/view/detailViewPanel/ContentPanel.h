#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "object/BitmapScale9Grid.h"
#include "object/InputLock.h"
#include "object/activity/Lesson.h"
#include "runtime/display/Bitmap.h"
#include "runtime/display/Geometry.h"
#include "runtime/display/Graphics.h"
#include "runtime/event/Connection.h"
#include "util/ScrollControl.h"
#include "view/comp/ShowStatusFixSprite.h"
#include "view/comp/TextLabel.h"
#include "view/detailViewPanel/ResourcePanel.h"

namespace quorvia {
class Activity;
class CoursewareController;
}  // namespace quorvia

namespace quorvia::detailViewPanel {

// The lesson detail below its title bar: the introduction card (class title,
// date and time span, teacher with portrait, duration) and under it the
// scrolling column of courseware rows and the teacher's remark.
//
// While the detail has the user's attention (the view name is the detail's)
// its rows follow the courseware controller's signals: a row shows its item's
// download state as it changes, and a recording's row the playing marker
// while the audio player holds it. Changes while a viewer is in front are
// taken up when the detail shows again (checkListener). The portrait appears
// when it is stored.
class ContentPanel : public rt::Sprite {
 public:
  Activity& activity;
  // The input lock while a change that this view started runs.
  InputLock::Token busy;
  CoursewareController& courseware;
  static constexpr int cardReferenceWidth = 596;
  static constexpr int cardHeight = 300;

  ContentPanel(Activity& activity, CoursewareController& courseware, std::shared_ptr<Lesson> lesson,
               int showWidth, int showHeight);

  std::shared_ptr<Lesson> lesson;
  int showWidth = 0;
  int showHeight = 0;

  // The card, scaled as a whole below 596 units, over a backdrop that hides
  // the column passing beneath it.
  std::shared_ptr<rt::Node> cardLayer;
  std::shared_ptr<rt::Node> introduceCard;
  double cardScale = 1;
  std::shared_ptr<TextLabel> classTitleLabel, dateLabel, timeLabel, teacherTitleLabel,
      teacherNameLabel;
  std::shared_ptr<rt::Bitmap> teacherFrame;
  std::shared_ptr<ShowStatusFixSprite> durationBadge;
  // The portrait, once loaded.
  std::shared_ptr<rt::Bitmap> teacherPic;

  // The column: headers, rows and text blocks; resourcePanels in display order.
  std::shared_ptr<rt::Sprite> resourceColumn;
  std::vector<std::shared_ptr<ResourcePanel>> resourcePanels;
  std::unique_ptr<ScrollControl> scrollControl;
  rt::Rect scrollBounds;

  // Shows another lesson: texts, rows and portrait; the column back at its top.
  void changeContent(std::shared_ptr<Lesson> lesson);
  // The same lesson as loaded again: texts, rows (on the new records) and
  // portrait rebuilt, the column left where the student had it as far as
  // the new one reaches.
  void reload(std::shared_ptr<Lesson> lesson);
  // Brings every row up to its item's state and the playing marker up to the
  // player (the detail shows again).
  void checkListener();

 private:
  void buildCard();
  void buildColumn();
  void rowTap(ResourcePanel& row);
  // The detail has the user's attention.
  bool attentive() const;
  void itemChanged(const Resource& item);
  void refreshMarkers();
  void startPortrait();
  void loadTeacherPic();
  void showTeacherPic(std::shared_ptr<rt::BitmapData> pixels);

  rt::Connection itemWatch_, markerWatch_, portraitWatch_;
  // The portrait's decode: a new lesson or the panel's end cancels it.
  rt::Connection portraitDecode_;
  std::vector<rt::Connection> rowConnections_;
};

}  // namespace quorvia::detailViewPanel
