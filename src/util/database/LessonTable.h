#pragma once

#include <string>

#include "object/SqlObject.h"
#include "util/database/SqlRunner.h"

namespace quorvia {

class Lesson;

// The statements of lessonTable. Lesson times are stored as the Julian day
// number of their local wall-clock time. A lesson is upcoming when it starts at
// or after now (local time), past when before; a lesson without a start is
// neither.
class LessonTable {
 public:
  // The statement texts the database benchmark runs on its own connection.
  static const char* const selectLessonIdSql;
  static const char* const insertLessonSql;

  // Rows: lessonId, lastUpdateTime; upcoming earliest first, at most `count`.
  void selectUpcomingLessonKeys(const std::string& userName, int count,
                                ResultFunction resultFunction = {},
                                CancelFunction cancelFunction = {});
  // Rows: lessonId, lastUpdateTime; past latest first, at most `count`.
  void selectPastLessonKeys(const std::string& userName, int count,
                            ResultFunction resultFunction = {}, CancelFunction cancelFunction = {});
  // Rows (0 or 1): lessonId.
  void selectLessonId(int lessonId, ResultFunction resultFunction = {},
                      CancelFunction cancelFunction = {});
  // Updates duration, dateDate, state, remark, userName, courseId (course->id),
  // teacherId (teacher->id) and lastUpdateTime of the row with lesson.id.
  void updateLesson(const Lesson& lesson, const std::string& userName,
                    ResultFunction resultFunction = {}, CancelFunction cancelFunction = {});
  // Inserts all eleven columns, dateClock and hourClock false.
  void insertLesson(const Lesson& lesson, const std::string& userName,
                    ResultFunction resultFunction = {}, CancelFunction cancelFunction = {});
  // The feed import's writes, prepared once per import: insert the lesson (all
  // eleven columns, dateClock and hourClock false) or, when its id is stored,
  // update the columns that updateLesson writes, leaving both reminder flags.
  SqlRunner::Statement prepareUpsertLesson();
  static bool upsertLesson(SqlRunner::Statement& statement, const Lesson& lesson,
                           const std::string& userName);
  SqlRunner::Statement prepareDeleteLesson();
  void deleteLesson(int lessonId, ResultFunction resultFunction = {},
                    CancelFunction cancelFunction = {});
  // Rows: lessonId, duration, dateDate, state, remark, dateClock, hourClock,
  // courseId, teacherId; upcoming earliest first, at most `count`.
  void selectUpcomingLessons(const std::string& userName, int count,
                             ResultFunction resultFunction = {},
                             CancelFunction cancelFunction = {});
  // The same nine columns; past latest first, at most `count`.
  void selectPastLessons(const std::string& userName, int count, ResultFunction resultFunction = {},
                         CancelFunction cancelFunction = {});
  // The loader's reads, the same lessons in the same order (equal start times
  // by lessonId, for the past ones reversed), each row handed to `row` as it is read. Columns:
  // the nine above, then whether the teacher row exists and its name, iconUrl and isLoadComplete.
  bool eachUpcomingLesson(const std::string& userName, int count,
                          const SqlRunner::RowFunction& row);
  bool eachPastLesson(const std::string& userName, int count, const SqlRunner::RowFunction& row);
  // Marks the hour-before / day-before reminder as dismissed.
  void updateLessonHourClock(int lessonId, ResultFunction resultFunction = {},
                             CancelFunction cancelFunction = {});
  void updateLessonDateClock(int lessonId, ResultFunction resultFunction = {},
                             CancelFunction cancelFunction = {});

 protected:
  explicit LessonTable(SqlRunner& runner) : runner_(runner) {}

 private:
  SqlRunner& runner_;
};

}  // namespace quorvia
