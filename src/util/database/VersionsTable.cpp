/*
 * Looks up and records a version number in versionsTable through the shared runner_; the outcome
 * reaches the caller through the callbacks.
 */
#include "util/database/VersionsTable.h"

#include "util/database/SqlRunner.h"

namespace quorvia {
namespace {

namespace sql {
constexpr const char* selectVersion =
    "SELECT versions, versionNumber FROM versionsTable WHERE versionNumber = ?";
constexpr const char* replaceVersion =
    "INSERT OR REPLACE INTO versionsTable (versions, versionNumber) VALUES (?, ?)";
}  // namespace sql

}  // namespace

// A row comes back only when this very version is recorded; no rows means that it is not.
void VersionsTable::selectVersion(const std::string& versionNumber, ResultFunction r,
                                  CancelFunction c) {
  runner_.addSql(sql::selectVersion, {versionNumber}, std::move(r), std::move(c));
}

void VersionsTable::replaceVersion(const std::string& versionNumber, ResultFunction r,
                                   CancelFunction c) {
  // The first value is the literal text "versions", the same on each write.
  runner_.addSql(sql::replaceVersion, {"versions", versionNumber}, std::move(r), std::move(c));
}

}  // namespace quorvia
