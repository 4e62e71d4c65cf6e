/*
 * Builds lessons that start with their own empty course and teacher.
 */
#include "object/activity/Lesson.h"

#include "object/activity/Teacher.h"
#include "object/activity/lesson/Course.h"
#include "object/activity/lesson/course/Resource.h"

namespace quorvia {

Lesson::Lesson() : course(std::make_shared<Course>()), teacher(std::make_shared<Teacher>()) {}

std::shared_ptr<Lesson> Lesson::create() {
  auto lesson = std::make_shared<Lesson>();
  // Linked here because no shared_ptr to the lesson exists while its constructor runs.
  lesson->course->lesson = lesson;
  return lesson;
}

}  // namespace quorvia
