#pragma once

#include <string>

#include "object/SqlObject.h"

namespace quorvia {

class SqlRunner;

// The statements of versionsTable (versions, versionNumber): one row that
// records the version of the program that last ran.
class VersionsTable {
 public:
  // Rows: versions, versionNumber.
  void selectVersion(const std::string& versionNumber, ResultFunction resultFunction = {},
                     CancelFunction cancelFunction = {});
  void replaceVersion(const std::string& versionNumber, ResultFunction resultFunction = {},
                      CancelFunction cancelFunction = {});

 protected:
  explicit VersionsTable(SqlRunner& runner) : runner_(runner) {}

 private:
  SqlRunner& runner_;
};

}  // namespace quorvia
