#pragma once

#include <memory>
#include <optional>
#include <vector>

#include "runtime/app/Clock.h"

namespace quorvia {

class Activity;
class DownLoadControl;
class Lesson;
class Teacher;
class Course;
class Resource;

// Rebuilds every list of the application state from the database for the signed-in account:
// upcoming and past lessons with their teachers, courses, decks, pages and
// recordings, the prepare and local lists, and the two reminder lists. On the
// way it hands courseware to the download manager by the auto-download rule and
// starts the teachers' portrait fetches. Make a new one for each load.
//
// The database is read in a fixed number of statements whatever the size of
// the account: the two lesson lists with their teachers (along the lessons'
// covering index), then their courses, then the decks with their pages and the
// recordings of all of them at once. Courses and courseware are read by key
// when the lists ask for a small part of what is stored (other accounts', or
// lessons beyond the counts), else in one pass over each table matched in
// memory, so that the cost grows with the rows read and not with the depth of
// the tables' trees. The records are then made lesson by lesson in list order,
// so that teachers and courses are shared, portraits fetched and courseware
// queued in the order in which the lessons meet them.
class DataBaseParse {
 public:
  // The lists are rebuilt in `activity`; courseware to fetch goes to `downLoadControl`.
  DataBaseParse(Activity& activity, DownLoadControl& downLoadControl)
      : activity(activity), downLoadControl(downLoadControl) {}

  Activity& activity;
  DownLoadControl& downLoadControl;

  // Runs the whole load; when it returns, every list is complete, and
  // Activity::listsLoaded has told of it.
  void parseDataBase();

  // The loaded record with that id, or none.
  std::shared_ptr<Teacher> getTeacher(int teacherId) const;
  std::shared_ptr<Course> getCourse(int courseId) const;
  // Inserts the item before the first element whose dateDate is strictly
  // earlier (newest first, equal times in insertion order); an item without a
  // time goes to the end.
  static void sortOn(std::vector<std::shared_ptr<Resource>>& list,
                     const std::shared_ptr<Resource>& resource);

  // 0 while upcoming lessons are handled, 1 while past ones are.
  int step = 0;
  // When the load started; every reminder test uses it.
  rt::LocalDateTime nowDate;
  // A deck has been handed to the download manager during this load.
  bool loaded = false;

 private:
  struct Rows;
  struct LessonRow;
  void handleLesson(Rows& rows, LessonRow& row, std::vector<std::shared_ptr<Lesson>>& target);
  void handleDeck(const std::shared_ptr<Course>& course, const std::shared_ptr<Resource>& deck);
  void handleRecording(const std::shared_ptr<Resource>& recording);
  void takeFilesOnDisk(const std::shared_ptr<Resource>& resource);
  // Courseware is handed to the download manager on Wi-Fi with auto-download on.
  bool autoDownload() const;
  // An item stored as waiting was left so by the end of an earlier run (a
  // crash, or the app closed while it waited or ran): queued again when
  // automatic downloads would start it, else stopped (stored), so that its
  // row offers to download it again instead of waiting for ever.
  void placeLeftWaiting(const std::shared_ptr<Resource>& item);

  // The prepare and local lists in the order of placing, sorted at the end
  // (the same order as sortOn one by one gives, at the cost of one sort).
  std::vector<std::shared_ptr<Resource>> prepare_;
  std::vector<std::shared_ptr<Resource>> local_;
};

}  // namespace quorvia
