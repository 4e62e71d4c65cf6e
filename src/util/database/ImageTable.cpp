#include "util/database/ImageTable.h"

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

void ImageTable::selectImages(const std::string& resourceName, ResultFunction r, CancelFunction c) {
  runner_.addSql(sql::selectImages, {resourceName}, std::move(r), std::move(c));
}

}  // namespace quorvia
