/*
 * Binds Image fields to the SQL of imageTable and passes both to a SqlRunner held by reference.
 * Single reads and writes go through addSql with a result and a cancel callback and return nothing
 * themselves. The feed import prepares one upsert and runs it page by page, while the bulk reads
 * hand their rows to a callback and return a bool. Values are bound by position, so a changed
 * column list needs the same change in the value list of its method.
 */
#include "util/database/ImageTable.h"

#include "object/ResourceTypeManager.h"
#include "object/activity/lesson/course/resource/Image.h"
#include "util/database/SqlRunner.h"

namespace quorvia {
namespace {

namespace sql {
constexpr const char* selectImageLoadComplete =
    "SELECT isLoadComplete FROM imageTable WHERE imageName = ?";
constexpr const char* updateImage =
    "UPDATE imageTable SET page = ?, url = ?, size = ?, resourceName = ? WHERE imageName = ?";
constexpr const char* insertImage =
    "INSERT INTO imageTable (imageName, page, url, size, isLoadComplete, resourceName) "
    "VALUES (?, ?, ?, ?, ?, ?)";
// The update list leaves out isLoadComplete, so a stored page keeps its flag: a row with page 3
// and flag 1 that is imported as page 4 ends with page 4 and flag 1. The conflict target needs
// imageName to be unique.
constexpr const char* upsertImage =
    "INSERT INTO imageTable (imageName, page, url, size, isLoadComplete, resourceName) "
    "VALUES (?, ?, ?, ?, ?, ?) ON CONFLICT (imageName) DO UPDATE SET page = excluded.page, "
    "url = excluded.url, size = excluded.size, resourceName = excluded.resourceName";
// Without an ORDER BY: the list and the indexes ((foreignKey, type) and
// (resourceName, page), each with the rowid last) hand the rows over in that
// order, and a sort of every page of the account would cost more than the read.
constexpr const char* selectDeckPagesOfCourses =
    "SELECT r.foreignKey, r.resourceName, r.size, r.url, r.loadState, r.dateDate, "
    "i.imageName, i.page, i.url, i.size, i.isLoadComplete "
    "FROM json_each(?2) AS k CROSS JOIN resourceTable AS r "
    "LEFT JOIN imageTable AS i ON i.resourceName = r.resourceName "
    "WHERE r.foreignKey = k.value AND r.type = ?1";
constexpr const char* selectImagesInStorageOrder =
    "SELECT resourceName, imageName, page, url, size, isLoadComplete FROM imageTable "
    "ORDER BY rowid";
// Pages with equal numbers come in no fixed order here.
constexpr const char* selectImages =
    "SELECT imageName, page, url, size, isLoadComplete FROM imageTable WHERE resourceName = ? "
    "ORDER BY page ASC";
}  // namespace sql

}  // namespace

void ImageTable::selectImageLoadComplete(const std::string& imageName, ResultFunction r,
                                         CancelFunction c) {
  runner_.addSql(sql::selectImageLoadComplete, {imageName}, std::move(r), std::move(c));
}

void ImageTable::updateImage(const Image& image, const std::string& resourceName, ResultFunction r,
                             CancelFunction c) {
  runner_.addSql(sql::updateImage, {image.page, image.url, image.size, resourceName, image.name},
                 std::move(r), std::move(c));
}

void ImageTable::insertImage(const Image& image, const std::string& resourceName, ResultFunction r,
                             CancelFunction c) {
  runner_.addSql(sql::insertImage, {image.name, image.page, image.url, image.size, 0, resourceName},
                 std::move(r), std::move(c));
}

SqlRunner::Statement ImageTable::prepareUpsertImage() {
  return runner_.prepareStatement(sql::upsertImage);
}

bool ImageTable::upsertImage(SqlRunner::Statement& statement, const Image& image,
                             const std::string& resourceName) {
  return statement.run({image.name, image.page, image.url, image.size, 0, resourceName});
}

// The placeholders are numbered because ?2 comes first in the text: the type binds to ?1, the list
// to ?2. With ids "[7,3]" the rows of course 7 come before those of course 3, and an id listed
// twice yields its rows twice.
bool ImageTable::eachDeckPageOfCourses(const std::string& ids, const SqlRunner::RowFunction& row) {
  return runner_.prepareStatement(sql::selectDeckPagesOfCourses)
      .each({ResourceTypeManager::Pdf, ids}, row);
}

bool ImageTable::eachImage(const SqlRunner::RowFunction& row) {
  return runner_.prepareStatement(sql::selectImagesInStorageOrder).each({}, row);
}

void ImageTable::selectImages(const std::string& resourceName, ResultFunction r, CancelFunction c) {
  runner_.addSql(sql::selectImages, {resourceName}, std::move(r), std::move(c));
}

}  // namespace quorvia
