#pragma once

#include <memory>
#include <string>
#include <vector>

#include "object/activity/Lesson.h"
#include "object/activity/Teacher.h"
#include "object/activity/User.h"
#include "object/activity/lesson/Course.h"
#include "object/activity/lesson/course/Resource.h"
#include "object/activity/lesson/course/resource/Image.h"

namespace quorvia {

class QuorviaForAndroid;

// The process-wide state of the application. Every panel and service reads and
// writes these members directly on the user-interface thread; nothing observes
// them, views that follow a change poll the members they need each frame.
// Unset texts are empty.
class Activity {
 public:
  Activity() = delete;

  // Version of the application.
  static std::string version;
  // Storage folder below the documents directory: the database and every downloaded file.
  static std::string basePath;

  // Current main view: -1 login, 0 upcoming lessons, 1 lesson review,
  // 2 courseware manager, 3 settings. The main panel sets -1 when it is built.
  static int viewOrder;
  // Main view that was current when the last view switch ended; -2 until the
  // first view has appeared (set when the main panel is built).
  static int lastViewOrder;
  // The tab bar is shown (exactly while viewOrder > -1).
  static bool showNavigator;

  // Panel on top, or about to be: 0 main panel, 1 lesson detail, 2 page viewer,
  // 3 audio player, 4 registration.
  static int panelOrder;
  // Panel that was on top when the last slide ended.
  static int lastPanelOrder;
  // Panel to return to from panels 2 to 4: 1 when opened from the lesson detail, else 0.
  static int fromPanelOrder;

  // Lesson the detail panel shows, courseware item that panel 2 or 3 opens.
  static std::shared_ptr<Lesson> selectedLesson;
  static std::shared_ptr<Resource> selectedResource;

  // Courseware manager: 0 the prepare list, 1 the local list; select-to-delete mode.
  static int listOrder;
  static bool prepareEdit;

  // Animation lengths in display frames.
  static int fastTween;
  static int slowTween;

  // View that has the user's attention (ViewTypeManager); empty until the login view exists.
  static std::string viewName;
  // Gesture in progress (GestureTypeManager); empty until the root panel builds its panels.
  static std::string gestureName;

  // A user is signed in.
  static bool isLogined;
  // The input lock: a control that starts an animated change, a request or an
  // overlay acts only while it is clear and sets it; whoever completes the change clears it.
  static bool nowBusy;
  // Recording that the audio player is playing.
  static std::shared_ptr<Resource> soundResource;
  // Active network (NetworkTypeManager), empty when none was active at start-up.
  static std::string networkType;
  // The last sign-in attempt used the guest account.
  static bool probation;
  // The root panel (owned by the stage).
  static QuorviaForAndroid* quorviaForAndroid;
  // The current user and that user's preferences.
  static std::shared_ptr<User> user;

  // Upcoming lessons, earliest first; past lessons, latest first.
  static std::vector<std::shared_ptr<Lesson>> arrangementLessons;
  static std::vector<std::shared_ptr<Lesson>> reviewLessons;
  // The prepare list (not downloaded: waiting, downloading or stopped) and the
  // local list (downloaded), newest first.
  static std::vector<std::shared_ptr<Resource>> prepareResources;
  static std::vector<std::shared_ptr<Resource>> localResources;
  // Upcoming lessons whose hour-before reminder, and (not today) whose
  // day-before reminder, is still due.
  static std::vector<std::shared_ptr<Lesson>> hourLessons;
  static std::vector<std::shared_ptr<Lesson>> dateLessons;
  // Records loaded so far, searched by id so that lessons share one per id.
  static std::vector<std::shared_ptr<Teacher>> teachers;
  static std::vector<std::shared_ptr<Course>> courses;

  // Puts every member back to its initial value (a fresh start, and between tests).
  static void reset();
};

}  // namespace quorvia
