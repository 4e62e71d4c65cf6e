#pragma once

#include <string>

#include "object/SqlObject.h"

namespace quorvia {

class SqlRunner;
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
  // Rows: imageName, page, url, size, isLoadComplete; by page.
  void selectImages(const std::string& resourceName, ResultFunction resultFunction = {},
                    CancelFunction cancelFunction = {});

 protected:
  explicit ImageTable(SqlRunner& runner) : runner_(runner) {}

 private:
  SqlRunner& runner_;
};

}  // namespace quorvia
