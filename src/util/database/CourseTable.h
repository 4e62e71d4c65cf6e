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
  // The number of stored courses (of every account), or -1 when it cannot be read.
  int64_t courseCount();
  // The loader's reads, each row handed to `row` as it is read; columns
  // courseId, courseTitle, classTitle. Of the courses whose ids `ids` lists (a
  // JSON array of numbers), one look-up each:
  bool eachCourseOf(const std::string& ids, const SqlRunner::RowFunction& row);
  // of every stored course, in one pass over the table (for a list of most of them).
  bool eachCourse(const SqlRunner::RowFunction& row);

 protected:
  explicit CourseTable(SqlRunner& runner) : runner_(runner) {}

 private:
  SqlRunner& runner_;
};

}  // namespace quorvia
