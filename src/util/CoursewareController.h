#pragma once

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "object/activity/lesson/course/Resource.h"
#include "runtime/event/Connection.h"

namespace quorvia {

class Activity;
class DownLoadControl;
class Lesson;
class Teacher;

// What the views need of the courseware, behind one face: the lists of the
// courseware manager, a lesson's courseware and its download states, the
// start and stop of a download, the deletion of downloaded or pending items,
// the teachers' portraits and where a downloaded file lies. It holds the
// download manager's and the database's part of these; the views hold none.
//
// A view hears of a change through the signals, never by looking every
// frame: itemChanged for an item's load state, progress or wait for the
// network; listsChanged when an item joined or left the prepare or the local
// list; portraitLoaded when a portrait is stored. (The playing marker follows
// Activity::soundResource.changed.)
class CoursewareController {
 public:
  CoursewareController(Activity& activity, DownLoadControl& downloads);
  ~CoursewareController();
  CoursewareController(const CoursewareController&) = delete;
  CoursewareController& operator=(const CoursewareController&) = delete;

  Activity& activity;

  // The courseware manager's lists: the prepare list (not downloaded: queued,
  // downloading or stopped) and the local list (downloaded), newest first.
  const std::vector<std::shared_ptr<Resource>>& downloading() const;
  const std::vector<std::shared_ptr<Resource>>& downloaded() const;
  // Some item of the prepare list is queued or downloading.
  bool downloadsRunning() const;

  // A lesson's courseware in the order its detail shows it: the decks of its
  // course, then its recordings.
  struct LessonCourseware {
    std::vector<std::shared_ptr<Resource>> decks;
    std::vector<std::shared_ptr<Resource>> recordings;
  };
  static LessonCourseware coursewareOf(const Lesson& lesson);
  // How an item's download shows.
  enum class Shown { NotLoaded, Queued, Downloading, WaitingForNetwork, Stopped, Loaded };
  static Shown shownState(const Resource& item);

  // The student starts (or restarts) a download: the item joins the prepare
  // list when it is not in it and is queued (state 1 before this returns).
  // The question on mobile data is the views' to ask before calling it.
  void download(const std::shared_ptr<Resource>& item);
  // The student stops a queued or running download (state 3, not stored).
  void stopDownload(const std::shared_ptr<Resource>& item);
  // Nobody is signed in any more: the running transfer is abandoned.
  void stopDownloads();

  // Deletes every selected item of the list in front (listOrder), walking it
  // from its last item to its first; returns them in the order deleted. Each
  // is stopped if it is queued or downloading, marked as not downloaded in
  // memory and in the database, taken out of the list, and its downloaded
  // files are removed. Files are only ever removed at the storage path of
  // their address, so nothing outside the storage folder is touched. A
  // recording that the audio player holds is let go of there first.
  std::vector<std::shared_ptr<Resource>> deleteSelected();
  // Deletes one item of `list` (where it is taken out of).
  void deleteResource(std::vector<std::shared_ptr<Resource>>& list, size_t index);
  // Removes the item's downloaded files (a recording's file, a deck's pages)
  // that exist at their storage paths; returns how many were removed.
  static int removeFiles(const Resource& item);

  // Fetches a teacher's portrait unless it is stored already (portraitLoaded
  // then tells of it).
  void loadPortrait(const std::shared_ptr<Teacher>& teacher);
  // The portrait's path below the documents directory ("" when it has none).
  static std::string portraitPath(const Teacher& teacher);
  // Path below the documents directory of the downloaded file of an address;
  // unset when the address has no safe storage path.
  static std::optional<std::string> filePath(const std::string& url);

  rt::Signal<const Resource&> itemChanged;
  rt::Signal<> listsChanged;
  rt::Signal<const Teacher&> portraitLoaded;

 private:
  // The deletion of one item, without the lists' signal.
  void remove(std::vector<std::shared_ptr<Resource>>& list, size_t index);

  DownLoadControl& downloads_;
  std::vector<rt::Connection> relays_;
};

}  // namespace quorvia
