#pragma once

#include <string>

#include "object/SqlObject.h"

namespace quorvia {

class SqlRunner;
class Resource;

// The statements of resourceTable: the courseware (decks and recordings) and
// how far each is downloaded.
class ResourceTable {
 public:
  // Rows (0 or 1): loadState.
  void selectResourceLoadState(const std::string& resourceName, ResultFunction resultFunction = {},
                               CancelFunction cancelFunction = {});
  // A deck: size and foreignKey; a recording: size, url and foreignKey.
  // `foreignKey` is the owning lesson's id (recording) or course's id (deck).
  void updateResource(const Resource& resource, int foreignKey, ResultFunction resultFunction = {},
                      CancelFunction cancelFunction = {});
  // Inserts all seven columns, loadState 0, dateDate now; a deck's url is "".
  void insertResource(const Resource& resource, int foreignKey, ResultFunction resultFunction = {},
                      CancelFunction cancelFunction = {});
  // Rows: resourceName, size, url, loadState, dateDate; storage order.
  void selectLessonResources(int lessonId, ResultFunction resultFunction = {},
                             CancelFunction cancelFunction = {});
  void selectCourseResources(int courseId, ResultFunction resultFunction = {},
                             CancelFunction cancelFunction = {});
  // loadState and dateDate = now (download manager).
  void updateResourceLoadState(const std::string& resourceName, int loadState,
                               ResultFunction resultFunction = {},
                               CancelFunction cancelFunction = {});
  // loadState 0 (deletion of downloaded courseware).
  void resetResourceLoadState(const std::string& resourceName, ResultFunction resultFunction = {},
                              CancelFunction cancelFunction = {});

 protected:
  explicit ResourceTable(SqlRunner& runner) : runner_(runner) {}

 private:
  SqlRunner& runner_;
};

}  // namespace quorvia
