/*
 * Pairs fixed SQL on teacherTable with the values for its placeholders. The single operations hand
 * both to the shared runner_ together with a result and a cancel callback; the upsert pair instead
 * prepares a statement once and runs it directly for each teacher. Writing a teacher's name and
 * icon leaves isLoadComplete false on every path here, and only updateTeacherLoadComplete turns it
 * true.
 */
#include "util/database/TeacherTable.h"

#include "object/activity/Teacher.h"
#include "util/database/SqlRunner.h"

namespace quorvia {
namespace {

namespace sql {
constexpr const char* selectTeacherId = "SELECT teacherId FROM teacherTable WHERE teacherId = ?";
constexpr const char* updateTeacher =
    "UPDATE teacherTable SET name = ?, iconUrl = ?, isLoadComplete = ? WHERE teacherId = ?";
constexpr const char* insertTeacher =
    "INSERT INTO teacherTable (teacherId, name, iconUrl, isLoadComplete) VALUES (?, ?, ?, ?)";
// In the conflict branch, excluded names the row the insert tried to add, so the new values are
// bound once and serve both outcomes.
constexpr const char* upsertTeacher =
    "INSERT INTO teacherTable (teacherId, name, iconUrl, isLoadComplete) VALUES (?, ?, ?, ?) "
    "ON CONFLICT (teacherId) DO UPDATE SET name = excluded.name, iconUrl = excluded.iconUrl, "
    "isLoadComplete = excluded.isLoadComplete";
constexpr const char* selectTeacher =
    "SELECT name, iconUrl, isLoadComplete FROM teacherTable WHERE teacherId = ?";
constexpr const char* updateTeacherLoadComplete =
    "UPDATE teacherTable SET isLoadComplete = ? WHERE teacherId = ?";
}  // namespace sql

}  // namespace

void TeacherTable::selectTeacherId(int teacherId, ResultFunction r, CancelFunction c) {
  runner_.addSql(sql::selectTeacherId, {teacherId}, std::move(r), std::move(c));
}

void TeacherTable::updateTeacher(const Teacher& teacher, ResultFunction r, CancelFunction c) {
  // The id is bound last because its placeholder sits in the WHERE clause; an id that isn't stored
  // changes no row.
  runner_.addSql(sql::updateTeacher, {teacher.name, teacher.iconUrl, false, teacher.id},
                 std::move(r), std::move(c));
}

void TeacherTable::insertTeacher(const Teacher& teacher, ResultFunction r, CancelFunction c) {
  runner_.addSql(sql::insertTeacher, {teacher.id, teacher.name, teacher.iconUrl, 0}, std::move(r),
                 std::move(c));
}

SqlRunner::Statement TeacherTable::prepareUpsertTeacher() {
  return runner_.prepareStatement(sql::upsertTeacher);
}

// Needs the statement from prepareUpsertTeacher, whose placeholders take these four values in this
// order.
bool TeacherTable::upsertTeacher(SqlRunner::Statement& statement, const Teacher& teacher) {
  return statement.run({teacher.id, teacher.name, teacher.iconUrl, false});
}

void TeacherTable::selectTeacher(int teacherId, ResultFunction r, CancelFunction c) {
  runner_.addSql(sql::selectTeacher, {teacherId}, std::move(r), std::move(c));
}

void TeacherTable::updateTeacherLoadComplete(int teacherId, ResultFunction r, CancelFunction c) {
  runner_.addSql(sql::updateTeacherLoadComplete, {true, teacherId}, std::move(r), std::move(c));
}

}  // namespace quorvia
