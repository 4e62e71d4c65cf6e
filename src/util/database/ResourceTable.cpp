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
// Storage order is insertion order: rows are never replaced, so rowid follows it.
constexpr const char* selectOwnedResources =
    "SELECT resourceName, size, url, loadState, dateDate FROM resourceTable "
    "WHERE foreignKey = ? AND type = ? ORDER BY rowid";
constexpr const char* updateResourceLoadState =
    "UPDATE resourceTable SET loadState = ?, dateDate = datetime('now', 'localtime') "
    "WHERE resourceName = ?";
constexpr const char* resetResourceLoadState =
    "UPDATE resourceTable SET loadState = ? WHERE resourceName = ?";
}  // namespace sql

}  // namespace

void ResourceTable::selectResourceLoadState(const std::string& resourceName, ResultFunction r,
                                            CancelFunction c) {
  runner_.addSql(sql::selectResourceLoadState, {resourceName}, std::move(r), std::move(c));
}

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
  runner_.addSql(
      sql::insertResource,
      {resource.name, resource.type, resource.size, url, Resource::NotLoaded, foreignKey},
      std::move(r), std::move(c));
}

void ResourceTable::selectLessonResources(int lessonId, ResultFunction r, CancelFunction c) {
  runner_.addSql(sql::selectOwnedResources, {lessonId, ResourceTypeManager::Audio}, std::move(r),
                 std::move(c));
}

void ResourceTable::selectCourseResources(int courseId, ResultFunction r, CancelFunction c) {
  runner_.addSql(sql::selectOwnedResources, {courseId, ResourceTypeManager::Pdf}, std::move(r),
                 std::move(c));
}

void ResourceTable::updateResourceLoadState(const std::string& resourceName, int loadState,
                                            ResultFunction r, CancelFunction c) {
  runner_.addSql(sql::updateResourceLoadState, {loadState, resourceName}, std::move(r),
                 std::move(c));
}

void ResourceTable::resetResourceLoadState(const std::string& resourceName, ResultFunction r,
                                           CancelFunction c) {
  runner_.addSql(sql::resetResourceLoadState, {Resource::NotLoaded, resourceName}, std::move(r),
                 std::move(c));
}

}  // namespace quorvia
