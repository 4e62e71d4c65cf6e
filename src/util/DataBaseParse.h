#pragma once

#include <memory>
#include <optional>
#include <vector>

#include "object/SqlObject.h"
#include "runtime/app/Clock.h"

namespace quorvia {

class Lesson;
class Teacher;
class Course;
class Resource;

// Rebuilds every list of Activity from the database for the signed-in account:
// upcoming and past lessons with their teachers, courses, decks, pages and
// recordings, the prepare and local lists, and the two reminder lists. On the
// way it hands courseware to the download manager by the auto-download rule and
// starts the teachers' portrait fetches. Make a new one for each load.
//
// Each read's callback runs at once, inside the read, and finds its context in
// nowLesson and nowPdfResource.
class DataBaseParse {
 public:
  // Runs the whole load; when it returns, every list is complete.
  void parseDataBase();

  void selectLessonTable(const SqlResult& result);
  void selectTeacherTable(const SqlResult& result);
  void selectCourseTitle(const SqlResult& result);
  void selectPdfResourceTable(const SqlResult& result);
  void selectImageTable(const SqlResult& result);
  void selectAudioResourceTable(const SqlResult& result);

  // The loaded record with that id, or none.
  static std::shared_ptr<Teacher> getTeacher(int teacherId);
  static std::shared_ptr<Course> getCourse(int courseId);
  // Inserts the item before the first element whose dateDate is strictly
  // earlier (newest first, equal times in insertion order); an item without a
  // time goes to the end.
  static void sortOn(std::vector<std::shared_ptr<Resource>>& list,
                     const std::shared_ptr<Resource>& resource);

  // The list lesson rows go to: arrangementLessons, then reviewLessons.
  std::vector<std::shared_ptr<Lesson>>* nowLessons = nullptr;
  // 0 while upcoming lessons are read, 1 while past ones are.
  int step = 0;
  // When the load started; every reminder test uses it.
  rt::LocalDateTime nowDate;
  // A deck has been handed to the download manager during this load.
  bool loaded = false;
  std::shared_ptr<Lesson> nowLesson;
  std::shared_ptr<Resource> nowPdfResource;

 private:
  void handleLesson(const SqlRow& row);
  void handleDeck(const SqlRow& row);
  void handleRecording(const SqlRow& row);
  // Courseware is handed to the download manager on Wi-Fi with auto-download on.
  static bool autoDownload();
};

}  // namespace quorvia
