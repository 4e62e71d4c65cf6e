#pragma once

#include <memory>
#include <vector>

#include "object/activity/lesson/course/Resource.h"

namespace quorvia {

class Activity;
class DownLoadControl;

// The deletion of the courseware selected in the manager's edit mode: each
// selected item of the list in front is stopped if it is queued or
// downloading, marked as not downloaded in memory and in the database, taken
// out of the list, and its downloaded files are removed. Files are only ever
// removed at the storage path of their address, so nothing outside the
// storage folder is touched. A recording that the audio player holds is
// stopped there first.
class ResourceDeletion {
 public:
  ResourceDeletion(Activity& activity, DownLoadControl& downLoadControl)
      : activity(activity), downLoadControl(downLoadControl) {}
  Activity& activity;
  DownLoadControl& downLoadControl;

  // Walks the list in front (listOrder of Activity) from its last item to its
  // first and deletes every selected item; returns them in the order deleted.
  std::vector<std::shared_ptr<Resource>> deleteSelected();
  // Deletes one item from `list` (where it is taken out of).
  void deleteResource(std::vector<std::shared_ptr<Resource>>& list, size_t index);
  // Removes the item's downloaded files (a recording's file, a deck's pages)
  // that exist at their storage paths; returns how many were removed.
  static int removeFiles(const Resource& resource);
};

}  // namespace quorvia
