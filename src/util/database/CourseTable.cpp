#include "util/database/CourseTable.h"

#include "object/activity/lesson/Course.h"
#include "util/database/SqlRunner.h"

namespace quorvia {
namespace {

namespace sql {
constexpr const char* selectCourseId = "SELECT courseId FROM courseTable WHERE courseId = ?";
constexpr const char* updateCourse =
    "UPDATE courseTable SET courseTitle = ?, classTitle = ? WHERE courseId = ?";
constexpr const char* insertCourse =
    "INSERT INTO courseTable (courseId, courseTitle, classTitle) VALUES (?, ?, ?)";
constexpr const char* upsertCourse =
    "INSERT INTO courseTable (courseId, courseTitle, classTitle) VALUES (?, ?, ?) "
    "ON CONFLICT (courseId) DO UPDATE SET courseTitle = excluded.courseTitle, "
    "classTitle = excluded.classTitle";
constexpr const char* selectCourse =
    "SELECT courseTitle, classTitle FROM courseTable WHERE courseId = ?";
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

bool CourseTable::upsertCourse(SqlRunner::Statement& statement, const Course& course) {
  return statement.run({course.id, course.courseTitle, course.classTitle});
}

void CourseTable::selectCourse(int courseId, ResultFunction r, CancelFunction c) {
  runner_.addSql(sql::selectCourse, {courseId}, std::move(r), std::move(c));
}

}  // namespace quorvia
