/*
 * Reads and writes lessonTable through a SqlRunner held by reference, splitting a user's lessons
 * into upcoming and past around the current local time. Dates go in as text and are turned into
 * Julian days by the SQL itself; the reads turn them back into text to compare them with now.
 * Single statements go through addSql with callbacks, the import reuses prepared statements, and
 * the loader's reads also join the teacher. The two reminder flags start false on insert, and the
 * lesson updates leave them alone, so a repeated import does not bring a dismissed reminder back.
 */
#include "util/database/LessonTable.h"

#include "object/activity/Lesson.h"
#include "object/activity/Teacher.h"
#include "object/activity/lesson/Course.h"
#include "util/database/SqlRunner.h"

namespace quorvia {
namespace {

// "Now" is datetime('now', 'localtime'); lesson times are stored as the Julian
// day number of their local wall-clock text.
namespace sql {
// Both sides of the comparison are passed through datetime(), as the stored day number cannot be
// compared with a date text directly: 2460311.0 becomes '2024-01-01 12:00:00', and texts of this
// form sort by time, to the second. A NULL dateDate makes the condition NULL, which drops the row.
// A count of 0 gives no rows, and SQLite takes a negative LIMIT as no limit.
constexpr const char* selectUpcomingLessonKeys =
    "SELECT lessonId, lastUpdateTime FROM lessonTable WHERE userName = ? AND "
    "datetime(dateDate) >= datetime('now', 'localtime') ORDER BY dateDate ASC LIMIT ?";
// The strict < is the counterpart of >= in the upcoming query, so a lesson that starts in the
// current second counts as upcoming and not also as past. Descending order makes the LIMIT keep
// the most recent lessons.
constexpr const char* selectPastLessonKeys =
    "SELECT lessonId, lastUpdateTime FROM lessonTable WHERE userName = ? AND "
    "datetime(dateDate) < datetime('now', 'localtime') ORDER BY dateDate DESC LIMIT ?";
constexpr const char* selectLessonId = "SELECT lessonId FROM lessonTable WHERE lessonId = ?";
// strftime('%J', ?) yields NULL for a text SQLite cannot read as a date, and such a lesson then
// drops out of both lists. The id is bound last here but first in the inserts.
constexpr const char* updateLesson =
    "UPDATE lessonTable SET duration = ?, dateDate = strftime('%J', ?), state = ?, remark = ?, "
    "userName = ?, courseId = ?, teacherId = ?, lastUpdateTime = strftime('%J', ?) "
    "WHERE lessonId = ?";
constexpr const char* insertLesson =
    "INSERT INTO lessonTable (lessonId, duration, dateDate, state, remark, userName, dateClock, "
    "hourClock, courseId, teacherId, lastUpdateTime) VALUES (?, ?, strftime('%J', ?), ?, ?, ?, "
    "?, ?, ?, ?, strftime('%J', ?))";
// excluded is the row the insert would have stored, so its dates are already Julian days and must
// not be converted again. dateClock and hourClock are absent from the update list: for a stored
// lesson the two bound flags have no effect.
constexpr const char* upsertLesson =
    "INSERT INTO lessonTable (lessonId, duration, dateDate, state, remark, userName, dateClock, "
    "hourClock, courseId, teacherId, lastUpdateTime) VALUES (?, ?, strftime('%J', ?), ?, ?, ?, "
    "?, ?, ?, ?, strftime('%J', ?)) ON CONFLICT (lessonId) DO UPDATE SET "
    "duration = excluded.duration, dateDate = excluded.dateDate, state = excluded.state, "
    "remark = excluded.remark, userName = excluded.userName, courseId = excluded.courseId, "
    "teacherId = excluded.teacherId, lastUpdateTime = excluded.lastUpdateTime";
constexpr const char* deleteLesson = "DELETE FROM lessonTable WHERE lessonId = ?";
constexpr const char* selectUpcomingLessons =
    "SELECT lessonId, duration, dateDate, state, remark, dateClock, hourClock, courseId, "
    "teacherId FROM lessonTable WHERE userName = ? AND "
    "datetime(dateDate) >= datetime('now', 'localtime') ORDER BY dateDate ASC LIMIT ?";
constexpr const char* selectPastLessons =
    "SELECT lessonId, duration, dateDate, state, remark, dateClock, hourClock, courseId, "
    "teacherId FROM lessonTable WHERE userName = ? AND "
    "datetime(dateDate) < datetime('now', 'localtime') ORDER BY dateDate DESC LIMIT ?";
// The loader's reads: the lessons with their teacher rows, NULL where a row
// is missing. The order is the one of the covering (userName, dateDate,
// lessonId, ...) index, which holds every column read here: the lessons are
// read along it without a look-up in the table per lesson.
constexpr const char* upcomingLessonRows =
    "SELECT l.lessonId, l.duration, l.dateDate, l.state, l.remark, l.dateClock, l.hourClock, "
    "l.courseId, l.teacherId, t.teacherId IS NOT NULL, t.name, t.iconUrl, t.isLoadComplete "
    "FROM lessonTable AS l LEFT JOIN teacherTable AS t ON t.teacherId = l.teacherId "
    "WHERE l.userName = ? AND datetime(l.dateDate) >= datetime('now', 'localtime') "
    "ORDER BY l.dateDate ASC, l.lessonId ASC LIMIT ?";
// Both sort keys are descending, the exact reverse of the upcoming order, so the same index can be
// read backwards. The lessonId key also settles which of several lessons with one start time fit
// under the LIMIT: 4 and 9 come as 9, 4 here and as 4, 9 in the upcoming read. The IS NOT NULL
// column tells a missing teacher row from a teacher whose name is NULL.
constexpr const char* pastLessonRows =
    "SELECT l.lessonId, l.duration, l.dateDate, l.state, l.remark, l.dateClock, l.hourClock, "
    "l.courseId, l.teacherId, t.teacherId IS NOT NULL, t.name, t.iconUrl, t.isLoadComplete "
    "FROM lessonTable AS l LEFT JOIN teacherTable AS t ON t.teacherId = l.teacherId "
    "WHERE l.userName = ? AND datetime(l.dateDate) < datetime('now', 'localtime') "
    "ORDER BY l.dateDate DESC, l.lessonId DESC LIMIT ?";
constexpr const char* updateLessonHourClock =
    "UPDATE lessonTable SET hourClock = ? WHERE lessonId = ?";
constexpr const char* updateLessonDateClock =
    "UPDATE lessonTable SET dateClock = ? WHERE lessonId = ?";
}  // namespace sql

// A lesson without a course or teacher is stored with id 0 rather than NULL, here and in the
// overload below.
int idOf(const std::shared_ptr<Course>& c) { return c ? c->id : 0; }
int idOf(const std::shared_ptr<Teacher>& t) { return t ? t->id : 0; }

}  // namespace

// These point at the very texts the methods below run, so a change to either statement reaches the
// outside user too, who has to bind the eleven insert values in the same order.
const char* const LessonTable::selectLessonIdSql = sql::selectLessonId;
const char* const LessonTable::insertLessonSql = sql::insertLesson;

void LessonTable::selectUpcomingLessonKeys(const std::string& userName, int count, ResultFunction r,
                                           CancelFunction c) {
  runner_.addSql(sql::selectUpcomingLessonKeys, {userName, count}, std::move(r), std::move(c));
}

void LessonTable::selectPastLessonKeys(const std::string& userName, int count, ResultFunction r,
                                       CancelFunction c) {
  runner_.addSql(sql::selectPastLessonKeys, {userName, count}, std::move(r), std::move(c));
}

void LessonTable::selectLessonId(int lessonId, ResultFunction r, CancelFunction c) {
  runner_.addSql(sql::selectLessonId, {lessonId}, std::move(r), std::move(c));
}

void LessonTable::updateLesson(const Lesson& lesson, const std::string& userName, ResultFunction r,
                               CancelFunction c) {
  runner_.addSql(
      sql::updateLesson,
      {lesson.duration, sqlDateText(lesson.dateDate), lesson.state, lesson.remark, userName,
       idOf(lesson.course), idOf(lesson.teacher), sqlDateText(lesson.lastUpdateTime), lesson.id},
      std::move(r), std::move(c));
}

void LessonTable::insertLesson(const Lesson& lesson, const std::string& userName, ResultFunction r,
                               CancelFunction c) {
  runner_.addSql(sql::insertLesson,
                 {lesson.id, lesson.duration, sqlDateText(lesson.dateDate), lesson.state,
                  lesson.remark, userName, false, false, idOf(lesson.course), idOf(lesson.teacher),
                  sqlDateText(lesson.lastUpdateTime)},
                 std::move(r), std::move(c));
}

SqlRunner::Statement LessonTable::prepareUpsertLesson() {
  return runner_.prepareStatement(sql::upsertLesson);
}

// Takes a statement from prepareUpsertLesson, whose eleven placeholders stand in the order of
// insertLesson. The two false values are dateClock and hourClock and count for a new row only.
bool LessonTable::upsertLesson(SqlRunner::Statement& statement, const Lesson& lesson,
                               const std::string& userName) {
  return statement.run({lesson.id, lesson.duration, sqlDateText(lesson.dateDate), lesson.state,
                        lesson.remark, userName, false, false, idOf(lesson.course),
                        idOf(lesson.teacher), sqlDateText(lesson.lastUpdateTime)});
}

// There is no matching run method here: the caller binds the lesson id, the one placeholder,
// itself.
SqlRunner::Statement LessonTable::prepareDeleteLesson() {
  return runner_.prepareStatement(sql::deleteLesson);
}

void LessonTable::deleteLesson(int lessonId, ResultFunction r, CancelFunction c) {
  runner_.addSql(sql::deleteLesson, {lessonId}, std::move(r), std::move(c));
}

void LessonTable::selectUpcomingLessons(const std::string& userName, int count, ResultFunction r,
                                        CancelFunction c) {
  runner_.addSql(sql::selectUpcomingLessons, {userName, count}, std::move(r), std::move(c));
}

void LessonTable::selectPastLessons(const std::string& userName, int count, ResultFunction r,
                                    CancelFunction c) {
  runner_.addSql(sql::selectPastLessons, {userName, count}, std::move(r), std::move(c));
}

bool LessonTable::eachUpcomingLesson(const std::string& userName, int count,
                                     const SqlRunner::RowFunction& row) {
  return runner_.prepareStatement(sql::upcomingLessonRows).each({userName, count}, row);
}

bool LessonTable::eachPastLesson(const std::string& userName, int count,
                                 const SqlRunner::RowFunction& row) {
  return runner_.prepareStatement(sql::pastLessonRows).each({userName, count}, row);
}

// Binds true as the new flag; an id that is not stored changes no row. The updates in this class
// do not set the flag back, but a lesson that is deleted and inserted again starts with false.
void LessonTable::updateLessonHourClock(int lessonId, ResultFunction r, CancelFunction c) {
  runner_.addSql(sql::updateLessonHourClock, {true, lessonId}, std::move(r), std::move(c));
}

void LessonTable::updateLessonDateClock(int lessonId, ResultFunction r, CancelFunction c) {
  runner_.addSql(sql::updateLessonDateClock, {true, lessonId}, std::move(r), std::move(c));
}

}  // namespace quorvia
