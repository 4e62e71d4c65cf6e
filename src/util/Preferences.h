#pragma once

namespace quorvia {

class Activity;

// What the student chooses, kept apart from the views that offer it: the
// first-run record of this version on the device (the introduction is shown
// until it is stored), and the signed-in user's preferences (the Wi-Fi switch
// of automatic downloads, how many lessons each list holds, offline use), kept in
// `activity.user` and written to that user's row at every change.
class Preferences {
 public:
  explicit Preferences(Activity& activity);
  Preferences(const Preferences&) = delete;
  Preferences& operator=(const Preferences&) = delete;

  Activity& activity;

  // This version has started here before (its first-run record is stored).
  bool firstRunDone() const;
  // Stores the first-run record of this version.
  void storeFirstRun();

  // The user's choices, each written at once, also when the value stayed.
  void setAutoDownUnderWifi(bool on);
  // Offline use of the stored lessons ("允许离线使用").
  void setAllowOffline(bool on);
  void setLessonArrangementCount(int count);
  void setLessonReviewCount(int count);
};

}  // namespace quorvia
