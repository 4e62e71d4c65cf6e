#pragma once

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "runtime/app/Clock.h"

namespace quorvia {

class Course;
class Teacher;
class Resource;

// One lesson of the signed-in user.
class Lesson {
 public:
  // A lesson with an empty course and an empty teacher. Use create() to get a
  // shared lesson whose course already names it.
  Lesson();
  static std::shared_ptr<Lesson> create();

  int id = 0;
  // Start, local wall-clock time; unset when unknown.
  std::optional<rt::LocalDateTime> dateDate;
  // Length in minutes; the end is dateDate plus duration.
  int duration = 0;
  // Attendance: 1, 2 not yet recorded, 3 attended, 4 absent.
  int state = 0;
  std::string remark;
  // The day-before and hour-before reminders were dismissed with their cancel button.
  bool dateClock = false;
  bool hourClock = false;
  std::shared_ptr<Course> course;
  std::shared_ptr<Teacher> teacher;
  // The lesson's recordings (type "audio").
  std::vector<std::shared_ptr<Resource>> resources;
  // When the server last changed the lesson.
  std::optional<rt::LocalDateTime> lastUpdateTime;
};

}  // namespace quorvia
