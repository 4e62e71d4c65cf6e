/*
 * Stores decks and recordings in one table and tracks their load state, running its SQL through a
 * SqlRunner held by reference. An item's type decides which columns an update touches: a recording
 * carries its own url, while a deck is stored with an empty one. Single statements go through
 * addSql with callbacks; the import prepares one upsert per type and runs it item by item. For
 * bulk reading there is a look-up by owner ids and a pass over the whole table, with
 * resourceRowBound giving an upper estimate of the table's size.
 */
#include "util/database/ResourceTable.h"

#include "object/ResourceTypeManager.h"
#include "object/activity/lesson/course/Resource.h"
#include "util/database/SqlRunner.h"

namespace quorvia {
namespace {

namespace sql {
constexpr const char* selectResourceLoadState =
    "SELECT loadState FROM resourceTable WHERE resourceName = ?";
constexpr const char* updateDeck =
    "UPDATE resourceTable SET size = ?, foreignKey = ? WHERE resourceName = ?";
constexpr const char* updateRecording =
    "UPDATE resourceTable SET size = ?, url = ?, foreignKey = ? WHERE resourceName = ?";
constexpr const char* insertResource =
    "INSERT INTO resourceTable (resourceName, type, size, url, loadState, dateDate, foreignKey) "
    "VALUES (?, ?, ?, ?, ?, datetime('now', 'localtime'), ?)";
// The conflict target needs resourceName to be unique. The datetime value counts for a new row
// only, as dateDate is not in the update list.
constexpr const char* upsertDeck =
    "INSERT INTO resourceTable (resourceName, type, size, url, loadState, dateDate, foreignKey) "
    "VALUES (?, ?, ?, ?, ?, datetime('now', 'localtime'), ?) ON CONFLICT (resourceName) "
    "DO UPDATE SET size = excluded.size, foreignKey = excluded.foreignKey";
constexpr const char* upsertRecording =
    "INSERT INTO resourceTable (resourceName, type, size, url, loadState, dateDate, foreignKey) "
    "VALUES (?, ?, ?, ?, ?, datetime('now', 'localtime'), ?) ON CONFLICT (resourceName) "
    "DO UPDATE SET size = excluded.size, url = excluded.url, foreignKey = excluded.foreignKey";
// Storage order is insertion order: rows are never replaced, so rowid follows it.
constexpr const char* selectOwnedResources =
    "SELECT resourceName, size, url, loadState, dateDate FROM resourceTable "
    "WHERE foreignKey = ? AND type = ? ORDER BY rowid";
// The list drives the read: one index search per id, no set of the ids built first.
constexpr const char* selectResourcesOf =
    "SELECT r.foreignKey, r.resourceName, r.size, r.url, r.loadState, r.dateDate "
    "FROM json_each(?2) AS k CROSS JOIN resourceTable AS r "
    "WHERE r.foreignKey = k.value AND r.type = ?1";
// The type column is read as well because this pass mixes decks and recordings, and foreignKey
// alone does not tell a course from a lesson.
constexpr const char* selectResources =
    "SELECT foreignKey, resourceName, size, url, loadState, dateDate, type FROM resourceTable "
    "ORDER BY rowid";
// max(rowid) is found at the end of the table without counting rows. Deletions can leave it above
// the real number: rowids 1, 2 and 5 give 5 for three rows. On an empty table max() is NULL, which
// coalesce turns into 0.
constexpr const char* resourceRowBound = "SELECT coalesce(max(rowid), 0) FROM resourceTable";
constexpr const char* updateResourceLoadState =
    "UPDATE resourceTable SET loadState = ?, dateDate = datetime('now', 'localtime') "
    "WHERE resourceName = ?";
// UNION, unlike UNION ALL, drops duplicates, so an address shared by several rows or tables comes
// once. The first condition leaves out the empty url that decks are stored with, and NULL ones
// too.
constexpr const char* selectFileUrls =
    "SELECT url FROM resourceTable WHERE url <> '' UNION SELECT url FROM imageTable "
    "UNION SELECT iconUrl AS url FROM teacherTable WHERE iconUrl <> ''";
// Unlike updateResourceLoadState, this leaves dateDate as it was.
constexpr const char* resetResourceLoadState =
    "UPDATE resourceTable SET loadState = ? WHERE resourceName = ?";
}  // namespace sql

}  // namespace

void ResourceTable::selectResourceLoadState(const std::string& resourceName, ResultFunction r,
                                            CancelFunction c) {
  runner_.addSql(sql::selectResourceLoadState, {resourceName}, std::move(r), std::move(c));
}

// Any type other than Audio takes the deck statement, which does not touch url. For a recording a
// missing url is written as "", replacing a stored one. The type column itself is not updated, and
// a name that is not stored changes no row.
void ResourceTable::updateResource(const Resource& resource, int foreignKey, ResultFunction r,
                                   CancelFunction c) {
  if (resource.type == ResourceTypeManager::Audio) {
    runner_.addSql(sql::updateRecording,
                   {resource.size, resource.url.value_or(std::string()), foreignKey, resource.name},
                   std::move(r), std::move(c));
  } else {
    runner_.addSql(sql::updateDeck, {resource.size, foreignKey, resource.name}, std::move(r),
                   std::move(c));
  }
}

void ResourceTable::insertResource(const Resource& resource, int foreignKey, ResultFunction r,
                                   CancelFunction c) {
  const std::string url =
      resource.type == ResourceTypeManager::Audio ? resource.url.value_or(std::string()) : "";
  runner_.addSql(sql::insertResource,
                 {resource.name, resource.type, resource.size, url,
                  storedLoadState(LoadState::NotLoaded), foreignKey},
                 std::move(r), std::move(c));
}

SqlRunner::Statement ResourceTable::prepareUpsertDeck() {
  return runner_.prepareStatement(sql::upsertDeck);
}

SqlRunner::Statement ResourceTable::prepareUpsertRecording() {
  return runner_.prepareStatement(sql::upsertRecording);
}

// Both upserts take the same six values, so a statement of the wrong type still binds: a deck run
// through the recording statement would overwrite the stored url with "", and a recording run
// through the deck statement would keep its old url.
bool ResourceTable::upsertResource(SqlRunner::Statement& statement, const Resource& resource,
                                   int foreignKey) {
  const bool audio = resource.type == ResourceTypeManager::Audio;
  // A view spares a copy of the url for each item; it points into resource, which has to stay
  // unchanged until run returns.
  const std::string_view url = audio && resource.url ? std::string_view(*resource.url) : "";
  return statement.run({resource.name, resource.type, resource.size, url,
                        storedLoadState(LoadState::NotLoaded), foreignKey});
}

void ResourceTable::selectLessonResources(int lessonId, ResultFunction r, CancelFunction c) {
  runner_.addSql(sql::selectOwnedResources, {lessonId, ResourceTypeManager::Audio}, std::move(r),
                 std::move(c));
}

// Lesson and course ids share the foreignKey column, so lesson 5 and course 5 look alike there.
// The type bound here and in selectLessonResources keeps their items apart.
void ResourceTable::selectCourseResources(int courseId, ResultFunction r, CancelFunction c) {
  runner_.addSql(sql::selectOwnedResources, {courseId, ResourceTypeManager::Pdf}, std::move(r),
                 std::move(c));
}

// The type has to fit the kind of ids: Audio with lesson ids, Pdf with course ids. It binds to ?1
// and the list to ?2, and an id listed twice yields its items twice.
bool ResourceTable::eachResourceOf(const std::string& type, const std::string& ids,
                                   const SqlRunner::RowFunction& row) {
  return runner_.prepareStatement(sql::selectResourcesOf).each({type, ids}, row);
}

bool ResourceTable::eachResource(const SqlRunner::RowFunction& row) {
  return runner_.prepareStatement(sql::selectResources).each({}, row);
}

// The query gives one row even for an empty table, so bound keeps its -1 only when no row could be
// read. That is why the result of each() is not looked at. The lambda writes to a local variable,
// which works because the rows are handed over before each() returns.
int64_t ResourceTable::resourceRowBound() {
  int64_t bound = -1;
  runner_.prepareStatement(sql::resourceRowBound).each({}, [&bound](const SqlCursor& c) {
    bound = c.getInt(0);
  });
  return bound;
}

// Also sets dateDate to the current local time, so the column then holds the time of the last
// state change instead of the insertion.
void ResourceTable::updateResourceLoadState(const std::string& resourceName, LoadState loadState,
                                            ResultFunction r, CancelFunction c) {
  runner_.addSql(sql::updateResourceLoadState, {storedLoadState(loadState), resourceName},
                 std::move(r), std::move(c));
}

void ResourceTable::selectFileUrls(ResultFunction r, CancelFunction c) {
  runner_.addSql(sql::selectFileUrls, {}, std::move(r), std::move(c));
}

void ResourceTable::resetResourceLoadState(const std::string& resourceName, ResultFunction r,
                                           CancelFunction c) {
  runner_.addSql(sql::resetResourceLoadState, {storedLoadState(LoadState::NotLoaded), resourceName},
                 std::move(r), std::move(c));
}

}  // namespace quorvia
