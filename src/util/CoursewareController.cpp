/*
 * Stands between the views and the download manager, the database and the stored files. The lists
 * belong to the Activity and are changed there in place, while the download manager's signals are
 * passed on as this class's own. A download joins the prepare list before it is handed to the
 * manager. Both ways of deleting go through remove(), which reports the item, and the caller then
 * reports the list, so a batch gives one list signal.
 */
#include "util/CoursewareController.h"

#include <algorithm>

#include "object/Activity.h"
#include "object/ResourceTypeManager.h"
#include "object/activity/Lesson.h"
#include "object/activity/Teacher.h"
#include "object/activity/lesson/Course.h"
#include "object/activity/lesson/course/resource/Image.h"
#include "runtime/app/Application.h"
#include "runtime/io/Files.h"
#include "util/DataBaseControl.h"
#include "util/DownLoadControl.h"

namespace quorvia {

namespace {

// Removes the file stored for an address, never through a link on the way
// and never outside the storage folder; true when a file was there.
bool removeStored(const std::string& url) {
  auto target = DownLoadControl::storageFile(url);
  auto path = DownLoadControl::storagePath(url);
  if (!target || !path) {
    if (!url.empty()) rt::trace("deletion: an address without a storage path is left alone");
    return false;
  }
  // Asked before the removal, since afterwards the file is gone either way; a removal that
  // succeeds with nothing there still returns false.
  bool existed = rt::Application::current().files().exists(*path);
  DownLoadControl::removePartial(url);
  std::string error;
  if (!rt::Files::removeBelow(*target, &error)) {
    rt::trace("deletion: cannot remove " + *path + ": " + error);
    return false;
  }
  return existed;
}

}  // namespace

CoursewareController::CoursewareController(Activity& activity_, DownLoadControl& downloads)
    : activity(activity_), downloads_(downloads) {
  // These handlers capture `this`, so they must not outlive the controller; their connections are
  // kept in a member for that reason.
  relays_.push_back(
      downloads_.itemChanged.connect([this](const Resource& item) { itemChanged.emit(item); }));
  relays_.push_back(downloads_.listsChanged.connect([this] { listsChanged.emit(); }));
  relays_.push_back(downloads_.portraitLoaded.connect(
      [this](const Teacher& teacher) { portraitLoaded.emit(teacher); }));
}

CoursewareController::~CoursewareController() = default;

const std::vector<std::shared_ptr<Resource>>& CoursewareController::downloading() const {
  return activity.prepareResources;
}

const std::vector<std::shared_ptr<Resource>>& CoursewareController::downloaded() const {
  return activity.localResources;
}

bool CoursewareController::downloadsRunning() const {
  return std::any_of(
      activity.prepareResources.begin(), activity.prepareResources.end(), [](const auto& r) {
        // An item that waits for the network is still Loading, so it counts as running here.
        return r && (r->loadState == LoadState::Waiting || r->loadState == LoadState::Loading);
      });
}

CoursewareController::LessonCourseware CoursewareController::coursewareOf(const Lesson& lesson) {
  LessonCourseware out;
  // The lists are copied, so dropping the null entries below leaves the lesson itself unchanged. A
  // lesson without a course has no decks.
  if (lesson.course) out.decks = lesson.course->resources;
  out.recordings = lesson.resources;
  std::erase(out.decks, nullptr);
  std::erase(out.recordings, nullptr);
  return out;
}

CoursewareController::Shown CoursewareController::shownState(const Resource& item) {
  switch (item.loadState) {
    case LoadState::NotLoaded:
      return Shown::NotLoaded;
    case LoadState::Waiting:
      return Shown::Queued;
    case LoadState::Loading:
      // The network flag counts only while loading; in the other states it is ignored.
      return item.waitingForNetwork ? Shown::WaitingForNetwork : Shown::Downloading;
    case LoadState::Stopped:
      return Shown::Stopped;
    case LoadState::Loaded:
      return Shown::Loaded;
  }
  return Shown::NotLoaded;
}

void CoursewareController::download(const std::shared_ptr<Resource>& item) {
  if (!item) return;
  // Offline nothing can come: the item and the lists stay as they are.
  if (activity.offline) {
    activity.needsService.emit();
    return;
  }
  // Queued as the manager queues it: in the prepare list, then handed to the
  // download manager, which marks it waiting at once.
  auto& prepare = activity.prepareResources;
  // Noted before the item is added, because afterwards it would always be found. A restart of a
  // listed item neither duplicates it nor signals the lists.
  const bool joins = std::find(prepare.begin(), prepare.end(), item) == prepare.end();
  if (joins) prepare.push_back(item);
  downloads_.addResource(item);
  // Sent after the hand-over, so listeners that read the item find it already queued.
  if (joins) listsChanged.emit();
}

void CoursewareController::stopDownload(const std::shared_ptr<Resource>& item) {
  if (!item) return;
  downloads_.deleteResource(item);
}

void CoursewareController::stopDownloads() { downloads_.stopDownLoad(); }

std::vector<std::shared_ptr<Resource>> CoursewareController::deleteSelected() {
  auto& list = activity.shownResources();
  std::vector<std::shared_ptr<Resource>> deleted;
  // Walking backwards, an erase shifts only entries already visited. With items 1 and 3 of four
  // selected, 3 goes first, then 1. The test before the decrement also ends the loop at once for
  // an empty list, where an unsigned index must not go below zero.
  for (size_t i = list.size(); i-- > 0;) {
    auto item = list[i];
    if (!item || !item->selected) continue;
    remove(list, i);
    deleted.push_back(item);
  }
  if (!deleted.empty()) listsChanged.emit();
  return deleted;
}

void CoursewareController::deleteResource(std::vector<std::shared_ptr<Resource>>& list,
                                          size_t index) {
  if (index >= list.size()) return;
  remove(list, index);
  listsChanged.emit();
}

void CoursewareController::remove(std::vector<std::shared_ptr<Resource>>& list, size_t index) {
  // A copy of the pointer, not a reference into the list: the erase below may drop the last other
  // owner while the item is still used. The index must be in range and the entry not null.
  auto item = list[index];
  item->selected = false;
  // Has to come before the state is overwritten below, which would hide that a transfer is
  // pending, and before the files are removed.
  if (item->loadState == LoadState::Waiting || item->loadState == LoadState::Loading) {
    downloads_.deleteResource(item);
  }
  if (item->type == ResourceTypeManager::Audio) {
    // The audio player lets go of a recording that is about to lose its file.
    activity.resourceDeleting.emit(*item);
    if (activity.soundResource == item) activity.soundResource = nullptr;
  }
  item->loadState = LoadState::NotLoaded;
  list.erase(list.begin() + static_cast<std::ptrdiff_t>(index));
  DataBaseControl::getInstance().resetResourceLoadState(item->name);
  removeFiles(*item);
  // Comes last, when the item is off the list and its files have been dealt with, so a listener
  // sees the finished deletion.
  itemChanged.emit(*item);
}

int CoursewareController::removeFiles(const Resource& item) {
  // The file access in removeStored goes through the current application, so without one nothing
  // is removed.
  if (!rt::Application::exists()) return 0;
  int removed = 0;
  if (item.type == ResourceTypeManager::Audio) {
    if (item.url && removeStored(*item.url)) ++removed;
    return removed;
  }
  if (!item.images) return 0;
  // Counts only pages whose file was there and could be removed: a deck of three pages with two
  // stored gives 2. A failed page does not stop the rest.
  for (const auto& page : *item.images) {
    if (page && removeStored(page->url)) ++removed;
  }
  return removed;
}

void CoursewareController::loadPortrait(const std::shared_ptr<Teacher>& teacher) {
  downloads_.loadPortrait(teacher);
}

std::string CoursewareController::portraitPath(const Teacher& teacher) {
  return DownLoadControl::portraitPath(teacher);
}

std::optional<std::string> CoursewareController::filePath(const std::string& url) {
  return DownLoadControl::storagePath(url);
}

}  // namespace quorvia
