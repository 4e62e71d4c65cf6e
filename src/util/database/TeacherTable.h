#pragma once

#include <string>

#include "object/SqlObject.h"

namespace quorvia {

class SqlRunner;
class Teacher;

// The statements of teacherTable: teachers and whether their portrait is downloaded.
class TeacherTable {
 public:
  // Rows (0 or 1): teacherId.
  void selectTeacherId(int teacherId, ResultFunction resultFunction = {},
                       CancelFunction cancelFunction = {});
  // Updates name and iconUrl, isLoadComplete false.
  void updateTeacher(const Teacher& teacher, ResultFunction resultFunction = {},
                     CancelFunction cancelFunction = {});
  // Inserts id, name, iconUrl, isLoadComplete 0.
  void insertTeacher(const Teacher& teacher, ResultFunction resultFunction = {},
                     CancelFunction cancelFunction = {});
  // Rows (0 or 1): name, iconUrl, isLoadComplete.
  void selectTeacher(int teacherId, ResultFunction resultFunction = {},
                     CancelFunction cancelFunction = {});
  // isLoadComplete true.
  void updateTeacherLoadComplete(int teacherId, ResultFunction resultFunction = {},
                                 CancelFunction cancelFunction = {});

 protected:
  explicit TeacherTable(SqlRunner& runner) : runner_(runner) {}

 private:
  SqlRunner& runner_;
};

}  // namespace quorvia
