#pragma once

#include <memory>
#include <string>
#include <vector>

#include "object/InputLock.h"
#include "object/activity/lesson/course/Resource.h"
#include "runtime/display/Bitmap.h"
#include "runtime/display/Graphics.h"
#include "runtime/event/Connection.h"
#include "util/ScrollControl.h"
#include "util/Tween.h"
#include "view/mainPanel/viewPanel/resourceManagePanel/ResourceRow.h"

namespace quorvia {
class Activity;
class CoursewareController;
}  // namespace quorvia

namespace quorvia::resourceManagePanel {

// One list of the courseware manager: the prepare list ("downing") or the
// local list ("downed"), scrolled vertically and shifted right by the
// selection column in edit mode. Rows exist only for the items near the part
// in view.
//
// While the manager is current and the list in front, it follows the
// courseware controller's signals: the prepare list's rows show their items'
// downloads as they change, and a list whose items changed asks to be rebuilt
// ("resourceRefresh"), so that a finished item leaves the prepare list and
// lands at the top of the local list at once. The local list's playing
// markers follow the player while the manager is current. Changes while a
// viewer is in front are taken up on the way back (catchUp, checkListener).
class ListPanel : public rt::Sprite {
 public:
  Activity& activity;
  // The input lock while a change that this view started runs.
  InputLock::Token busy;
  CoursewareController& courseware;
  static constexpr uint32_t BackgroundColor = 0xEDF1F5;

  ListPanel(Activity& activity, CoursewareController& courseware, int showWidth, int showHeight,
            std::string type);
  ~ListPanel() override;

  int showWidth;
  int showHeight;
  // "downing" or "downed" (DownLoadTypeManager).
  std::string type;
  // The list of Activity the rows show, as taken at the last build.
  std::vector<std::shared_ptr<Resource>> resources;
  // The rows that exist, in list order.
  std::vector<std::shared_ptr<ResourceRow>> resourcePanels;
  // The scrolling group: the rows or the empty-list picture, over a hit area.
  std::shared_ptr<rt::Sprite> content;
  std::shared_ptr<rt::Bitmap> noResource;
  std::unique_ptr<ScrollControl> scrollControl;

  // Rebuilds the rows and puts the content back at its top.
  void changeData();
  // Rebuilds.
  void resourceRefresh();
  // The playing markers take up the player's recording.
  void checkListener();
  // Takes up what changed while the list was not in front (back from a
  // viewer): asks to be rebuilt when its items changed, brings the rows up to
  // their items' states otherwise.
  void catchUp();
  // Enters or leaves edit mode (prepareEdit of Activity), with the shift over
  // fastTween frames when isTween is true, at once otherwise.
  void changeEditState(bool isTween = false);

  // The rows' scale, and the width of their selection column on screen (the
  // clip window's shift in edit mode, 75 px at the reference width).
  double rowScale() const;
  double editShift() const;
  // The horizontal offset of the clip window: 0, or minus the selection column in edit mode.
  double clipOffset() const { return scrollRect ? scrollRect->x : 0; }
  // Builds the rows that came near the part in view and drops those far from it.
  void updateVisibleRows();

 private:
  const std::vector<std::shared_ptr<Resource>>& source() const;
  void addRowHandlers(size_t index, const std::shared_ptr<ResourceRow>& row);
  std::shared_ptr<ResourceRow> makeRow(size_t index);
  double rowStep() const;
  void rowTap(ResourceRow& row);
  // The manager is current and this list is the one chosen.
  bool inFront() const;
  void itemChanged(const Resource& item);
  void listsChanged();
  void refreshPlayState();
  void setClipOffset(double x);
  void sendRefresh();

  // By item index; empty where the row does not exist.
  std::vector<std::shared_ptr<ResourceRow>> rows_;
  std::vector<std::vector<rt::Connection>> rowConnections_;
  rt::Connection itemWatch_, listsWatch_, markerWatch_;
  std::shared_ptr<Tween> editTween_;
  rt::Connection editTweenFinish_;
};

}  // namespace quorvia::resourceManagePanel
