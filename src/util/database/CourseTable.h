#pragma once

#include <string>

#include "object/SqlObject.h"
#include "util/database/SqlRunner.h"

namespace quorvia {

class Course;

// The statements of courseTable: course and class titles.
class CourseTable {
 public:
  // Rows (0 or 1): courseId.
  void selectCourseId(int courseId, ResultFunction resultFunction = {},
                      CancelFunction cancelFunction = {});
  void updateCourse(const Course& course, ResultFunction resultFunction = {},
                    CancelFunction cancelFunction = {});
  void insertCourse(const Course& course, ResultFunction resultFunction = {},
                    CancelFunction cancelFunction = {});
  // The feed import's write, prepared once per import: inserts the course or,
  // when its id is stored, updates both titles.
  SqlRunner::Statement prepareUpsertCourse();
  static bool upsertCourse(SqlRunner::Statement& statement, const Course& course);
  // Rows (0 or 1): courseTitle, classTitle.
  void selectCourse(int courseId, ResultFunction resultFunction = {},
                    CancelFunction cancelFunction = {});

 protected:
  explicit CourseTable(SqlRunner& runner) : runner_(runner) {}

 private:
  SqlRunner& runner_;
};

}  // namespace quorvia
