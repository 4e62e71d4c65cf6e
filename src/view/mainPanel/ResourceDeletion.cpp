/*
 * Takes selected courseware out of the list in front and clears what belongs to it. deleteSelected
 * finds the items, deleteResource detaches each from downloads, player, list and database in turn,
 * and removeFiles clears the disk last, when nothing of these refers to the item as downloaded any
 * more.
 */
#include "view/mainPanel/ResourceDeletion.h"

#include "object/Activity.h"
#include "object/ResourceTypeManager.h"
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
  // Asked before anything is removed, as afterwards the path would be empty either way.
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

std::vector<std::shared_ptr<Resource>> ResourceDeletion::deleteSelected() {
  auto& list = activity.shownResources();
  std::vector<std::shared_ptr<Resource>> deleted;
  // Backwards, because an erase shifts only the items behind it, which are already done. From A,
  // B, C with B and C selected, index 2 goes first, then 1, and the result is C, B.
  for (size_t i = list.size(); i-- > 0;) {
    auto item = list[i];
    if (!item || !item->selected) continue;
    deleteResource(list, i);
    deleted.push_back(item);
  }
  return deleted;
}

// An index past the end is ignored, but the entry itself must not be null; deleteSelected checks
// that beforehand.
void ResourceDeletion::deleteResource(std::vector<std::shared_ptr<Resource>>& list, size_t index) {
  if (index >= list.size()) return;
  // A shared pointer of its own, not a reference into the list: the item is still needed after the
  // erase below.
  auto item = list[index];
  item->selected = false;
  // Taken off the downloads before loadState is reset, since that state tells whether there is a
  // download to stop.
  if (item->loadState == LoadState::Waiting || item->loadState == LoadState::Loading) {
    downLoadControl.deleteResource(item);
  }
  if (item->type == ResourceTypeManager::Audio) {
    // The audio player lets go of a recording that is about to lose its file.
    activity.resourceDeleting.emit(*item);
    if (activity.soundResource == item) activity.soundResource.reset();
  }
  item->loadState = LoadState::NotLoaded;
  list.erase(list.begin() + static_cast<std::ptrdiff_t>(index));
  DataBaseControl::getInstance().resetResourceLoadState(item->name);
  removeFiles(*item);
}

// Counts files, not pages: a deck of three pages with two on disk gives 2. Null pages, missing
// addresses and failed removals add nothing, and without a running application the result is 0.
int ResourceDeletion::removeFiles(const Resource& resource) {
  if (!rt::Application::exists()) return 0;
  int removed = 0;
  if (resource.type == ResourceTypeManager::Audio) {
    if (resource.url && removeStored(*resource.url)) ++removed;
    return removed;
  }
  if (!resource.images) return 0;
  for (const auto& page : *resource.images) {
    if (page && removeStored(page->url)) ++removed;
  }
  return removed;
}

}  // namespace quorvia
