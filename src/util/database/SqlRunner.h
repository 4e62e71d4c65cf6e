#pragma once

#include <functional>
#include <string>
#include <unordered_map>
#include <vector>

#include "object/SqlObject.h"

struct sqlite3;
struct sqlite3_stmt;

namespace quorvia {

// Runs statements on one SQLite connection, one at a time, on the calling
// (user-interface) thread.
//
// The result callback runs before the call that issued the statement returns
// and may issue further statements, which run nested inside it. Each statement
// commits by itself. A failing statement, or a result callback that throws, is
// traced and its cancel callback called; the caller's next statement runs as
// usual. While no connection is open, every statement traces "error" and calls
// neither callback. Prepared statements are cached by their text; text with
// more than one statement, or a value count that does not match the
// placeholders, is refused. Values are never traced: they may be secrets.
class SqlRunner {
 public:
  // Why the statements of a transaction could not be kept.
  enum class WriteFailure {
    None,
    StorageFull,  // the disk (or the database's size limit) is full
    Other,        // another failure to write: I/O error, read-only or damaged file
  };

  SqlRunner() = default;
  ~SqlRunner();
  SqlRunner(const SqlRunner&) = delete;
  SqlRunner& operator=(const SqlRunner&) = delete;

  bool isOpen() const { return db_ != nullptr; }

  // Runs one statement with its values bound to its placeholders.
  void addSql(std::string sql, std::vector<SqlValue> parameters = {},
              ResultFunction resultFunction = {}, CancelFunction cancelFunction = {});
  void addSql(SqlObject sqlObject);
  // Runs one statement now: bind, execute, hand the rows to resultFunction;
  // on failure trace and call cancelFunction.
  void executeNextSql(SqlObject& sqlObject);

  // Groups the statements that follow into one transaction, so that a reader
  // sees all of them or none and a crash before endTransaction() leaves the
  // database as it was. Inside, each statement keeps its own failure handling
  // (a failing one is traced and skipped, the rest go on), except a failure to
  // write: that ends the transaction, which is rolled back at once; the
  // statements after it are skipped (traced, cancel callback called) until
  // endTransaction(). False when no transaction could be started (none open,
  // one already running).
  bool beginTransaction();
  // Commits, or rolls back after a failure to write (also one of the commit
  // itself). Returns why nothing was kept, or None when everything was.
  WriteFailure endTransaction();
  bool inTransaction() const { return inTransaction_; }
  // The failure to write that ended the running transaction, if any.
  WriteFailure transactionFailure() const { return failure_; }
  // Whether the last statement that ran failed to write, and why.
  WriteFailure lastFailure() const { return lastFailure_; }

  // Called after each statement has run (tests stop the process there).
  std::function<void()> afterStatement;

 protected:
  // Opens the file at `path` (created when missing) with SQLite's "now" from
  // the runtime clock, in WAL mode with synchronous=NORMAL, and runs `setup`
  // (texts without values). On failure the connection stays closed and
  // `error` says why.
  bool openConnection(const std::string& path, const std::vector<const char*>& setup,
                      std::string* error);

 private:
  bool exec(const char* sql, std::string* error);
  sqlite3_stmt* prepare(const std::string& sql, std::string* error);
  bool run(SqlObject& sqlObject, SqlResult& result, std::string* error, int* code);

  void noteFailure(int code);
  void rollback();

  sqlite3* db_ = nullptr;
  std::unordered_map<std::string, sqlite3_stmt*> statements_;
  bool inTransaction_ = false;
  WriteFailure failure_ = WriteFailure::None;
  WriteFailure lastFailure_ = WriteFailure::None;
};

}  // namespace quorvia
