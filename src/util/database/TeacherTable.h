#pragma once

#include <string>

#include "object/SqlObject.h"
#include "util/database/SqlRunner.h"

namespace quorvia {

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
  // The feed import's write, prepared once per import: inserts the teacher or,
  // when its id is stored, updates name and iconUrl; either way isLoadComplete
  // becomes false, so the portrait is fetched again at the next load.
  SqlRunner::Statement prepareUpsertTeacher();
  static bool upsertTeacher(SqlRunner::Statement& statement, const Teacher& teacher);
  // isLoadComplete true.
  void updateTeacherLoadComplete(int teacherId, ResultFunction resultFunction = {},
                                 CancelFunction cancelFunction = {});

 protected:
  explicit TeacherTable(SqlRunner& runner) : runner_(runner) {}

 private:
  SqlRunner& runner_;
};

}  // namespace quorvia
