#pragma once

#include <string>

#include "object/SqlObject.h"
#include "util/database/SqlRunner.h"

namespace quorvia {

class Image;

// The statements of imageTable: the page images of the decks.
class ImageTable {
 public:
  // Rows (0 or 1): isLoadComplete.
  void selectImageLoadComplete(const std::string& imageName, ResultFunction resultFunction = {},
                               CancelFunction cancelFunction = {});
  // Updates page, url, size and resourceName of the row with image.name.
  void updateImage(const Image& image, const std::string& resourceName,
                   ResultFunction resultFunction = {}, CancelFunction cancelFunction = {});
  // Inserts all six columns, isLoadComplete 0.
  void insertImage(const Image& image, const std::string& resourceName,
                   ResultFunction resultFunction = {}, CancelFunction cancelFunction = {});
  // The feed import's write, prepared once per import: inserts the page
  // (isLoadComplete 0) or, when its name is stored, updates page, url, size and
  // resourceName, leaving isLoadComplete.
  SqlRunner::Statement prepareUpsertImage();
  static bool upsertImage(SqlRunner::Statement& statement, const Image& image,
                          const std::string& resourceName);
  // The loader's read of every deck (a "pdf" row of resourceTable) owned by
  // the courses whose ids `ids` lists (a JSON array of numbers) with its pages,
  // in one pass: a row per page, one with the page's columns NULL for a deck
  // without pages; by course in the list's order, decks in storage order and
  // pages by page (equal pages in storage order). Columns: the course's id,
  // the deck's resourceName, size, url, loadState, dateDate, then the page's
  // imageName, page, url, size, isLoadComplete. One look-up of each deck
  // serves the deck and its pages.
  bool eachDeckPageOfCourses(const std::string& ids, const SqlRunner::RowFunction& row);
  // The loader's read of every stored page in one pass over the table, in
  // storage order (for decks that are most of the stored ones). Columns: the
  // deck's resourceName, then imageName, page, url, size, isLoadComplete.
  bool eachImage(const SqlRunner::RowFunction& row);
  // Rows: imageName, page, url, size, isLoadComplete; by page.
  void selectImages(const std::string& resourceName, ResultFunction resultFunction = {},
                    CancelFunction cancelFunction = {});

 protected:
  explicit ImageTable(SqlRunner& runner) : runner_(runner) {}

 private:
  SqlRunner& runner_;
};

}  // namespace quorvia
