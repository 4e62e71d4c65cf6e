#pragma once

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
  bool run(SqlObject& sqlObject, SqlResult& result, std::string* error);

  sqlite3* db_ = nullptr;
  std::unordered_map<std::string, sqlite3_stmt*> statements_;
};

}  // namespace quorvia
