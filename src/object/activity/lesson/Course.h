#pragma once

#include <memory>
#include <string>
#include <vector>

namespace quorvia {

class Lesson;
class Resource;

// A course; lessons with the same course id share one record.
class Course {
 public:
  explicit Course(const std::shared_ptr<Lesson>& lesson_ = {}) : lesson(lesson_) {}

  int id = 0;
  std::string courseTitle;
  // Words separated by single spaces; the first two name the unit, the rest the material.
  std::string classTitle;
  // The course's slide decks (type "pdf").
  std::vector<std::shared_ptr<Resource>> resources;
  // The lesson for which the record was created (the lesson owns the course,
  // so this link does not).
  std::weak_ptr<Lesson> lesson;
};

}  // namespace quorvia
