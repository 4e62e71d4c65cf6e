/*
 * Shows one of the manager's two lists as a scrolling column of rows, building row objects only
 * around the visible part. changeData copies the controller's list into resources, and the scroll
 * control calls updateVisibleRows as the content moves, which creates rows through makeRow and
 * drops distant ones. Later, resources is compared with the live list: a difference means the rows
 * are stale, and the list sends ResourceRefresh instead of rebuilding itself on the spot. Taps go
 * through rowTap, which selects, stops or restarts, or opens an item. Edit mode slides the clip
 * rectangle, not the rows.
 */
#include "view/mainPanel/viewPanel/resourceManagePanel/ListPanel.h"

#include <algorithm>
#include <cmath>

#include "object/Activity.h"
#include "object/AssetsManager.h"
#include "object/DownLoadTypeManager.h"
#include "object/EventManager.h"
#include "object/GestureTypeManager.h"
#include "object/ResourceTypeManager.h"
#include "object/SendEvent.h"
#include "object/TweenEvent.h"
#include "object/ViewTypeManager.h"
#include "util/CoursewareController.h"
#include "view/MobileDownloadPanel.h"
#include "view/comp/PressLook.h"
#include "view/mainPanel/viewPanel/resourceManagePanel/LoadedResourcePanel.h"
#include "view/mainPanel/viewPanel/resourceManagePanel/LoadingResourcePanel.h"

namespace quorvia::resourceManagePanel {

// The order matters: content must exist before the scroll control that moves it, and changeData
// comes last because it uses both.
ListPanel::ListPanel(Activity& activity_, CoursewareController& courseware_, int showWidth_,
                     int showHeight_, std::string type_)
    : activity(activity_),
      courseware(courseware_),
      showWidth(showWidth_),
      showHeight(showHeight_),
      type(std::move(type_)) {
  // The background reaches under the selection column that edit mode uncovers.
  graphics.beginFill(BackgroundColor);
  graphics.drawRect(-ResourceRow::MarkerColumn, 0, showWidth + ResourceRow::MarkerColumn,
                    showHeight);
  graphics.endFill();
  scrollRect = rt::Rect{0, 0, static_cast<double>(showWidth), static_cast<double>(showHeight)};

  content = add(std::make_shared<rt::Sprite>());
  // A press that becomes a scroll loses its pressed look.
  scrollControl =
      std::make_unique<ScrollControl>(activity.gestureName, *this, *content, rt::Rect{}, false,
                                      true, ScrollControl::RatioFunction{}, [this] {
                                        for (const auto& row : resourcePanels) {
                                          row->changeShowState(false);
                                        }
                                      });
  // Without this hook, scrolling would run past the rows built so far into empty background.
  scrollControl->placed = [this] { updateVisibleRows(); };
  itemWatch_ = courseware.itemChanged.connect([this](const Resource& item) { itemChanged(item); });
  listsWatch_ = courseware.listsChanged.connect([this] { listsChanged(); });
  // Only the local list has playing markers. The test is on the view and not on inFront, so the
  // markers stay right even while the prepare list is the chosen one.
  if (type == DownLoadTypeManager::Downed) {
    markerWatch_ = activity.soundResource.changed.connect([this](const std::shared_ptr<Resource>&) {
      if (activity.viewName == ViewTypeManager::ResourceManage) refreshPlayState();
    });
  }
  changeData();
}

ListPanel::~ListPanel() = default;

// Matches the scale that ResourceRow gives itself: a list half as wide as ReferenceWidth yields
// 0.5, and a wider one stays at 1.
double ListPanel::rowScale() const {
  return std::min(1.0, static_cast<double>(showWidth) / ResourceRow::ReferenceWidth);
}

double ListPanel::editShift() const { return ResourceRow::MarkerColumn * rowScale(); }

const std::vector<std::shared_ptr<Resource>>& ListPanel::source() const {
  return type == DownLoadTypeManager::Downing ? courseware.downloading() : courseware.downloaded();
}

// The extra 1 is a gap between rows that does not scale with them, so the background shows through
// as a separator.
double ListPanel::rowStep() const { return ResourceRow::RowHeight * rowScale() + 1; }

// Starts over from the controller's current list. The old rows and their handlers go first, then
// the content is sized, and finally the rows near the top are built.
void ListPanel::changeData() {
  rowConnections_.clear();
  rows_.clear();
  resourcePanels.clear();
  content->removeChildren();
  noResource.reset();

  // A copy, not a reference: the comparisons with source() elsewhere detect changes only because
  // this snapshot stays as it was.
  resources = source();
  double contentHeight = 0;
  if (resources.empty()) {
    noResource = content->add(AssetsManager::noResourceClass().create());
    noResource->x = (showWidth - noResource->width()) / 2;
    noResource->y = (showHeight - noResource->height()) / 2;
    contentHeight = showHeight;
  } else {
    contentHeight = static_cast<double>(resources.size()) * rowStep();
  }
  // One empty slot for each item; updateVisibleRows fills those in range. An empty list leaves no
  // slots, and that method then returns at once.
  rows_.resize(resources.size());
  rowConnections_.resize(resources.size());
  // A drag anywhere on the content scrolls it, also between and below the rows.
  content->graphics.clear();
  content->graphics.beginFill(0xFFFFFF, 0);
  content->graphics.drawRect(-ResourceRow::MarkerColumn, 0, showWidth + ResourceRow::MarkerColumn,
                             std::max<double>(contentHeight, showHeight));
  content->graphics.endFill();

  // Must come before updateVisibleRows, which works out the range from content->y.
  content->y = 0;
  updateVisibleRows();
  if (type == DownLoadTypeManager::Downed) checkListener();

  // The rectangle gives the range of content->y. With 3000 of content in a view of 1000 it runs
  // from -2000 to 0; content that fits gets an empty range.
  if (contentHeight > showHeight) {
    scrollControl->scrollDisplayObjectRectangle =
        rt::Rect{0, showHeight - contentHeight, 0, contentHeight - showHeight};
  } else {
    scrollControl->scrollDisplayObjectRectangle = rt::Rect{};
  }
}

std::shared_ptr<ResourceRow> ListPanel::makeRow(size_t index) {
  std::shared_ptr<ResourceRow> row;
  if (type == DownLoadTypeManager::Downing) {
    row =
        std::make_shared<LoadingResourcePanel>(showWidth, ResourceRow::RowHeight, resources[index]);
  } else {
    auto loaded =
        std::make_shared<LoadedResourcePanel>(showWidth, ResourceRow::RowHeight, resources[index]);
    // Rows are also built while scrolling, long after the last marker update, so a new row has to
    // pick up its playing state here.
    loaded->changePlayState(resources[index] &&
                            resources[index]->type == ResourceTypeManager::Audio &&
                            resources[index] == activity.soundResource);
    row = loaded;
  }
  row->y = static_cast<double>(index) * rowStep();
  addRowHandlers(index, row);
  return row;
}

// Keeps rows_ filled around the view. With a view height of 1000, a step of 100 and content->y at
// -2500, the view spans 2500 to 3500: rows 15 to 44 are built if absent, and existing rows outside
// 5 to 54 are dropped.
void ListPanel::updateVisibleRows() {
  if (rows_.empty()) return;
  // The part in view in the content's coordinates, and one view height around it.
  const double step = rowStep();
  const double viewTop = -content->y, viewBottom = showHeight - content->y;
  const double margin = showHeight;
  auto rowsNear = [&](double m) {
    const double from = std::max(0.0, viewTop - m), to = viewBottom + m;
    const auto first = static_cast<size_t>(std::floor(from / step));
    const auto last = std::min(rows_.size(), static_cast<size_t>(std::ceil(to / step)));
    // The smaller value keeps the range empty, not reversed, when the start lies beyond the last
    // row.
    return std::make_pair(std::min(first, last), last);
  };
  // The keep range is wider than the build range, so small scrolls back and forth do not destroy
  // and recreate the same rows.
  const auto keep = rowsNear(2 * margin);
  const auto want = rowsNear(margin);
  bool changed = false;
  for (size_t i = 0; i < rows_.size(); ++i) {
    if (rows_[i] && (i < keep.first || i >= keep.second)) {
      // The handlers hold a raw pointer to the row, so they are cleared before the row is let go.
      rowConnections_[i].clear();
      content->removeChild(rows_[i].get());
      rows_[i].reset();
      changed = true;
    }
  }
  for (size_t i = want.first; i < want.second; ++i) {
    if (rows_[i]) continue;
    rows_[i] = makeRow(i);
    content->addChild(rows_[i]);
    changed = true;
  }
  // This runs on scroll movements, and most often no row comes or goes; resourcePanels is then
  // still correct.
  if (!changed) return;
  resourcePanels.clear();
  for (const auto& row : rows_) {
    if (row) resourcePanels.push_back(row);
  }
}

void ListPanel::resourceRefresh() { changeData(); }

void ListPanel::addRowHandlers(size_t index, const std::shared_ptr<ResourceRow>& row) {
  ResourceRow* r = row.get();
  auto& connections = rowConnections_[index];
  PressLook::attach(
      *r->tapArea, [r](int pressed) { r->changeShowState(pressed == 1); },
      [this, r] { rowTap(*r); }, connections);
}

// What a tap does depends on the mode: in edit mode it toggles the selection, in the prepare list
// it stops or restarts the download, and in the local list it opens the viewer.
void ListPanel::rowTap(ResourceRow& row) {
  // A tap that ends while a gesture is under way does not count, so scrolling does not trigger a
  // row.
  if (activity.gestureName != GestureTypeManager::None) return;
  auto resource = row.resource;
  if (!resource) return;
  if (activity.prepareEdit) {
    resource->selected = !resource->selected;
    row.changeState();
    dispatchEvent(SendEvent(EventManager::ResourceSelectedChange, true));
    return;
  }
  if (type == DownLoadTypeManager::Downing) {
    // The row follows the controller's signal.
    if (resource->loadState == LoadState::Waiting || resource->loadState == LoadState::Loading) {
      courseware.stopDownload(resource);
    } else if (resource->loadState == LoadState::Stopped) {
      // A restart on mobile data asks first.
      MobileDownloadPanel::startDownload(activity, *this,
                                         [c = &courseware, resource] { c->download(resource); });
    }
    return;
  }
  // Taking the input lock keeps a second tap from opening another item during the panel change;
  // the token stays in busy.
  if (activity.nowBusy) return;
  busy = activity.nowBusy.take();
  // These fields describe the viewer to open and the way back, so they are set before the event
  // goes out.
  activity.panelOrder =
      resource->type == ResourceTypeManager::Audio ? PanelOrder::SoundView : PanelOrder::PdfView;
  activity.fromPanelOrder = PanelOrder::Main;
  activity.selectedResource = resource;
  dispatchEvent(SendEvent(EventManager::PanelChange, true));
}

// Both parts are needed: listOrder keeps its value while another view is current.
bool ListPanel::inFront() const {
  const ListOrder order =
      type == DownLoadTypeManager::Downing ? ListOrder::Prepare : ListOrder::Local;
  return activity.viewName == ViewTypeManager::ResourceManage && activity.listOrder == order;
}

void ListPanel::sendRefresh() { dispatchEvent(SendEvent(EventManager::ResourceRefresh, true)); }

void ListPanel::itemChanged(const Resource& item) {
  if (!inFront() || type != DownLoadTypeManager::Downing) return;
  // Items that joined or left the list are followed by listsChanged, which
  // rebuilds it once (Wi-Fi coming up queues many items in a row).
  if (resources != source()) return;
  // Iterates over a copy, because a row whose item is loaded sends ResourceRefresh, and a rebuild
  // in response clears resourcePanels during the loop.
  auto rows = resourcePanels;
  for (const auto& row : rows) {
    if (row->resource.get() != &item) continue;
    if (auto* loading = dynamic_cast<LoadingResourcePanel*>(row.get())) {
      loading->changeLoadShowState();
    }
  }
}

void ListPanel::listsChanged() {
  if (inFront() && resources != source()) sendRefresh();
}

// Signals that arrive while the list is not in front are ignored by itemChanged and listsChanged,
// so this compares the snapshot again and refreshes the existing rows if the items are the same.
void ListPanel::catchUp() {
  if (!inFront()) return;
  if (resources != source()) {
    sendRefresh();
    return;
  }
  auto rows = resourcePanels;
  for (const auto& row : rows) {
    if (auto* loading = dynamic_cast<LoadingResourcePanel*>(row.get())) {
      loading->changeLoadShowState();
    }
  }
}

void ListPanel::checkListener() {
  if (type == DownLoadTypeManager::Downed) refreshPlayState();
}

// Compares pointers, so only the row holding the very object in soundResource shows the marker.
// Rows outside the built range are handled in makeRow.
void ListPanel::refreshPlayState() {
  for (const auto& row : resourcePanels) {
    if (row->resource && row->resource->type == ResourceTypeManager::Audio) {
      if (auto* loaded = dynamic_cast<LoadedResourcePanel*>(row.get())) {
        loaded->changePlayState(row->resource == activity.soundResource);
      }
    }
  }
}

void ListPanel::setClipOffset(double x) {
  if (scrollRect) scrollRect->x = x;
}

void ListPanel::changeEditState(bool isTween) {
  // The old finish handler goes before its tween is stopped, so it cannot release the lock in the
  // middle of the new change.
  editTweenFinish_.disconnect();
  if (editTween_) editTween_->stop();
  editTween_.reset();
  const double target = activity.prepareEdit ? -editShift() : 0;
  if (activity.prepareEdit || isTween) {
    if (!activity.prepareEdit && resources.size() != source().size()) {
      // Items were deleted: the main panel rebuilds the list first.
      sendRefresh();
    }
    if (isTween) {
      editTween_ = std::make_shared<Tween>(
          TweenObject(
              TweenObject::Setter([this](const std::string&, double v) { setClipOffset(v); })),
          "x", &Tween::linear, clipOffset(), target, activity.fastTween);
      editTweenFinish_ = editTween_->on(TweenEvent::MOTION_FINISH, [this](rt::Event&) {
        activity.nowBusy.release();
        editTweenFinish_.disconnect();
      });
    } else {
      setClipOffset(target);
      activity.nowBusy.release();
    }
    if (activity.prepareEdit) {
      // Updates the rows that exist now; rows built later read their selection in the ResourceRow
      // constructor.
      for (const auto& row : resourcePanels) row->changeState();
    }
    return;
  }
  setClipOffset(0);
  activity.nowBusy.release();
}

}  // namespace quorvia::resourceManagePanel
