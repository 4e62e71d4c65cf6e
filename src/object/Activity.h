#pragma once

#include <memory>
#include <string>
#include <vector>

#include "object/GestureTypeManager.h"
#include "object/InputLock.h"
#include "object/NetworkTypeManager.h"
#include "object/Orders.h"
#include "object/ViewTypeManager.h"
#include "object/activity/Lesson.h"
#include "object/activity/Teacher.h"
#include "object/activity/User.h"
#include "object/activity/lesson/Course.h"
#include "object/activity/lesson/course/Resource.h"
#include "object/activity/lesson/course/resource/Image.h"
#include "runtime/event/Announced.h"
#include "runtime/event/Connection.h"

namespace quorvia {

// The storage folder below the documents directory: the database and every
// downloaded file.
inline constexpr const char* StorageFolder = "Quorvia/";

// The state of the application: one object, owned by the root panel and handed
// to the panels, views and controllers that need it. Everything here is read
// and written on the user-interface thread. Unset texts are empty.
class Activity {
 public:
  Activity() = default;
  Activity(const Activity&) = delete;
  Activity& operator=(const Activity&) = delete;

  // Version of the application.
  std::string version = "1.04";
  // Storage folder below the documents directory: the database and every downloaded file.
  std::string basePath = StorageFolder;

  // Current main view. The main panel sets Login when it is built.
  ViewOrder viewOrder = ViewOrder::LessonArrangement;
  // Main view that was current when the last view switch ended; None until the
  // first view has appeared (set when the main panel is built).
  ViewOrder lastViewOrder = ViewOrder::LessonArrangement;
  // The tab bar is shown (exactly while a view after Login is current).
  bool showNavigator = false;

  // Panel on top, or about to be.
  PanelOrder panelOrder = PanelOrder::Main;
  // Panel that was on top when the last slide ended.
  PanelOrder lastPanelOrder = PanelOrder::Main;
  // Panel to return to from the viewer, the player and the registration:
  // DetailView when opened from the lesson detail, else Main.
  PanelOrder fromPanelOrder = PanelOrder::Main;

  // Lesson the detail panel shows, courseware item that the viewer or the player opens.
  std::shared_ptr<Lesson> selectedLesson;
  std::shared_ptr<Resource> selectedResource;

  // Courseware manager: the list shown; select-to-delete mode.
  ListOrder listOrder = ListOrder::Prepare;
  bool prepareEdit = false;

  // Animation lengths in display frames.
  int fastTween = 4;
  int slowTween = 10;

  // View that has the user's attention; None until the login view exists.
  // Announces each change (viewName.changed).
  rt::Announced<ViewTypeManager> viewName = ViewTypeManager::None;
  // Gesture in progress; Unset until the root panel builds its panels.
  GestureTypeManager gestureName = GestureTypeManager::Unset;

  // A user is signed in.
  bool isLogined = false;
  // The input lock (see InputLock). Held from the start until the first view
  // is on screen: startUp is that hold.
  InputLock nowBusy;
  InputLock::Token startUp = nowBusy.take();
  // Recording that the audio player is playing, none when empty. Announces
  // each change (soundResource.changed): the playing markers follow.
  rt::Announced<std::shared_ptr<Resource>> soundResource;
  // Active network, Unknown when none was active at start-up. Announces each
  // change (networkType.changed).
  rt::Announced<NetworkTypeManager> networkType = NetworkTypeManager::Unknown;
  // The last sign-in attempt used the guest account.
  bool probation = false;
  // Signed in from the stored account without the service (offline use), and
  // whether the service has since refused the stored password; each change
  // of the two is announced.
  bool offline = false;
  bool offlinePasswordChanged = false;
  rt::Signal<> offlineChanged;
  // Offline, the student asked for what needs the service (a download): it
  // was refused and changed nothing.
  rt::Signal<> needsService;
  // The current user and that user's preferences.
  std::shared_ptr<User> user = std::make_shared<User>();

  // Upcoming lessons, earliest first; past lessons, latest first.
  std::vector<std::shared_ptr<Lesson>> arrangementLessons;
  std::vector<std::shared_ptr<Lesson>> reviewLessons;
  // The prepare list (not downloaded: waiting, downloading or stopped) and the
  // local list (downloaded), newest first.
  std::vector<std::shared_ptr<Resource>> prepareResources;
  std::vector<std::shared_ptr<Resource>> localResources;
  // Upcoming lessons whose hour-before reminder, and (not today) whose
  // day-before reminder, is still due.
  std::vector<std::shared_ptr<Lesson>> hourLessons;
  std::vector<std::shared_ptr<Lesson>> dateLessons;
  // Records loaded so far, searched by id so that lessons share one per id.
  std::vector<std::shared_ptr<Teacher>> teachers;
  std::vector<std::shared_ptr<Course>> courses;

  // A courseware item is about to lose its files (its deletion): whoever
  // plays or shows it lets go of it.
  rt::Signal<const Resource&> resourceDeleting;
  // Every list above was loaded again from the database (a sign-in, offline
  // use's sync): its records are new ones, also for the lessons and items
  // that were listed before. Whoever keeps a record from before beyond the
  // lists takes the new one of the same item, or knows it is no longer listed.
  rt::Signal<> listsLoaded;

  // The courseware list that listOrder selects.
  std::vector<std::shared_ptr<Resource>>& shownResources() {
    return listOrder == ListOrder::Local ? localResources : prepareResources;
  }
};

}  // namespace quorvia
