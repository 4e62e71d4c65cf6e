/*
 * Holds the SQL of courseTable and binds a course's fields to it by position. Calls that take a
 * result and a cancel function queue their text and values on the runner through addSql(), while
 * the others prepare a statement and use it directly, returning its outcome or the count. The
 * order of the values in each call must match the question marks of its statement.
 */
#include "util/database/CourseTable.h"

#include "object/activity/lesson/Course.h"
#include "util/database/SqlRunner.h"

namespace quorvia {
namespace {

namespace sql {
constexpr const char* selectCourseId = "SELECT courseId FROM courseTable WHERE courseId = ?";
// The id is the last parameter here but the first in the inserts.
constexpr const char* updateCourse =
    "UPDATE courseTable SET courseTitle = ?, classTitle = ? WHERE courseId = ?";
constexpr const char* insertCourse =
    "INSERT INTO courseTable (courseId, courseTitle, classTitle) VALUES (?, ?, ?)";
// "excluded" is the row that the insert tried to add, so a stored course takes both new titles.
constexpr const char* upsertCourse =
    "INSERT INTO courseTable (courseId, courseTitle, classTitle) VALUES (?, ?, ?) "
    "ON CONFLICT (courseId) DO UPDATE SET courseTitle = excluded.courseTitle, "
    "classTitle = excluded.classTitle";
constexpr const char* selectCourse =
    "SELECT courseTitle, classTitle FROM courseTable WHERE courseId = ?";
constexpr const char* courseCount = "SELECT count(*) FROM courseTable";
// SQLite keeps the left table of a CROSS JOIN as the outer loop, so the list drives the read and
// each id is looked up by primary key. For "[3,7]" that is two look-ups; an id that is not stored
// yields no row.
constexpr const char* selectCoursesOf =
    "SELECT c.courseId, c.courseTitle, c.classTitle FROM json_each(?) AS k "
    "CROSS JOIN courseTable AS c WHERE c.courseId = k.value";
constexpr const char* selectCourses = "SELECT courseId, courseTitle, classTitle FROM courseTable";
}  // namespace sql

}  // namespace

void CourseTable::selectCourseId(int courseId, ResultFunction r, CancelFunction c) {
  runner_.addSql(sql::selectCourseId, {courseId}, std::move(r), std::move(c));
}

void CourseTable::updateCourse(const Course& course, ResultFunction r, CancelFunction c) {
  runner_.addSql(sql::updateCourse, {course.courseTitle, course.classTitle, course.id},
                 std::move(r), std::move(c));
}

void CourseTable::insertCourse(const Course& course, ResultFunction r, CancelFunction c) {
  runner_.addSql(sql::insertCourse, {course.id, course.courseTitle, course.classTitle},
                 std::move(r), std::move(c));
}

SqlRunner::Statement CourseTable::prepareUpsertCourse() {
  return runner_.prepareStatement(sql::upsertCourse);
}

// Static, as it needs only the statement, which must come from prepareUpsertCourse() for the three
// values to fit.
bool CourseTable::upsertCourse(SqlRunner::Statement& statement, const Course& course) {
  return statement.run({course.id, course.courseTitle, course.classTitle});
}

void CourseTable::selectCourse(int courseId, ResultFunction r, CancelFunction c) {
  runner_.addSql(sql::selectCourse, {courseId}, std::move(r), std::move(c));
}

int64_t CourseTable::courseCount() {
  // An empty table still yields one row holding 0, so -1 remains only when no row was read.
  int64_t count = -1;
  runner_.prepareStatement(sql::courseCount).each({}, [&count](const SqlCursor& c) {
    count = c.getInt(0);
  });
  return count;
}

bool CourseTable::eachCourseOf(const std::string& ids, const SqlRunner::RowFunction& row) {
  return runner_.prepareStatement(sql::selectCoursesOf).each({ids}, row);
}

bool CourseTable::eachCourse(const SqlRunner::RowFunction& row) {
  return runner_.prepareStatement(sql::selectCourses).each({}, row);
}

}  // namespace quorvia
