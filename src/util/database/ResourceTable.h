#pragma once

#include <string>

#include "object/SqlObject.h"
#include "object/activity/lesson/course/Resource.h"
#include "util/database/SqlRunner.h"

namespace quorvia {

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
  // The feed import's writes, prepared once per import: insert the item (all
  // seven columns, loadState 0, dateDate now) or, when its name is stored,
  // update a deck's size and foreignKey, a recording's size, url and
  // foreignKey, leaving type, loadState and dateDate.
  SqlRunner::Statement prepareUpsertDeck();
  SqlRunner::Statement prepareUpsertRecording();
  // `statement` is the one of the item's type.
  static bool upsertResource(SqlRunner::Statement& statement, const Resource& resource,
                             int foreignKey);
  // Rows: resourceName, size, url, loadState, dateDate; storage order.
  void selectLessonResources(int lessonId, ResultFunction resultFunction = {},
                             CancelFunction cancelFunction = {});
  void selectCourseResources(int courseId, ResultFunction resultFunction = {},
                             CancelFunction cancelFunction = {});
  // The loader's read of the items of `type` owned by the lessons or courses
  // whose ids `ids` lists (a JSON array of numbers), one look-up each, by
  // owner in the list's order and each owner's in storage order. Columns: the
  // owner's id, resourceName, size, url, loadState, dateDate.
  bool eachResourceOf(const std::string& type, const std::string& ids,
                      const SqlRunner::RowFunction& row);
  // The loader's read of every stored item in one pass over the table, in
  // storage order (for lists that own most of them). Columns: the owner's id,
  // resourceName, size, url, loadState, dateDate, then type.
  bool eachResource(const SqlRunner::RowFunction& row);
  // The highest rowid: at least the number of stored items (of every
  // account), as the rows are numbered in the order they come; 0 for none,
  // -1 when it cannot be read.
  int64_t resourceRowBound();
  // loadState and dateDate = now (download manager).
  void updateResourceLoadState(const std::string& resourceName, LoadState loadState,
                               ResultFunction resultFunction = {},
                               CancelFunction cancelFunction = {});
  // Rows: url; every file address stored for any account: recordings, deck
  // pages and teacher portraits.
  void selectFileUrls(ResultFunction resultFunction = {}, CancelFunction cancelFunction = {});
  // loadState 0 (deletion of downloaded courseware).
  void resetResourceLoadState(const std::string& resourceName, ResultFunction resultFunction = {},
                              CancelFunction cancelFunction = {});

 protected:
  explicit ResourceTable(SqlRunner& runner) : runner_(runner) {}

 private:
  SqlRunner& runner_;
};

}  // namespace quorvia
