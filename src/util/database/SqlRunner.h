#pragma once

#include <concepts>
#include <cstdint>
#include <functional>
#include <initializer_list>
#include <optional>
#include <span>
#include <string>
#include <string_view>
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
// A value to bind, without a copy: NULL, an integer (flags as 1 and 0), a real
// number or text that lives until the statement has run.
class SqlArg {
 public:
  enum class Kind { Null, Integer, Real, Text };

  SqlArg(std::nullptr_t) {}
  template <std::integral T>
  SqlArg(T number) : kind(Kind::Integer), integer(static_cast<int64_t>(number)) {}
  SqlArg(double number) : kind(Kind::Real), real(number) {}
  SqlArg(std::string_view value) : kind(Kind::Text), text(value) {}
  SqlArg(const std::string& value) : kind(Kind::Text), text(value) {}
  SqlArg(const char* value) : kind(Kind::Text), text(value ? value : "") {}
  // Unset binds NULL.
  SqlArg(const std::optional<std::string>& value) {
    if (value) *this = SqlArg(*value);
  }

  Kind kind = Kind::Null;
  int64_t integer = 0;
  double real = 0;
  std::string_view text;
};

// The row a statement has just stepped to, read column by column (from 0, in
// statement order) while it lasts.
class SqlCursor {
 public:
  SqlValue operator[](int column) const;
  // As SqlValue converts them.
  int64_t getInt(int column) const;
  std::string getText(int column) const;
  bool getBool(int column) const { return getInt(column) != 0; }
  std::optional<rt::LocalDateTime> getDate(int column) const { return (*this)[column].toDate(); }
  bool isNull(int column) const;
  // The column as text without a copy, valid until the next row: SQLite's
  // text of it (numbers in its own decimal form, NULL as "").
  std::string_view textView(int column) const;

 private:
  friend class SqlRunner;
  explicit SqlCursor(sqlite3_stmt* statement) : statement_(statement) {}
  sqlite3_stmt* statement_;
};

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

  using RowFunction = std::function<void(const SqlCursor&)>;

  // One statement prepared once and run many times with new values, for the
  // many rows of an import or a load. Each run behaves like addSql: the values
  // are bound, a failure is traced (never its values), counts for the running
  // transaction and leaves the next run unaffected; rows are handed over one
  // by one as they are stepped instead of being gathered first. A statement
  // made without an open connection traces "error" at every run.
  class Statement {
   public:
    Statement() = default;
    Statement(Statement&& other) noexcept { *this = std::move(other); }
    Statement& operator=(Statement&& other) noexcept;
    ~Statement();

    // Runs it with `values` bound to its placeholders in order; true when it ran.
    bool run(std::initializer_list<SqlArg> values) { return execute(values, nullptr); }
    // The same, handing each row to `row` (which must not run this statement).
    bool each(std::initializer_list<SqlArg> values, const RowFunction& row) {
      return execute(values, &row);
    }
    const std::string& sql() const { return sql_; }

   private:
    friend class SqlRunner;
    bool execute(std::span<const SqlArg> values, const RowFunction* row);
    void release();

    SqlRunner* runner_ = nullptr;
    sqlite3_stmt* statement_ = nullptr;
    std::string sql_;
    bool running_ = false;
  };
  // Prepares `sql` (one statement) for repeated runs; a text that does not
  // prepare is traced, and every run of it fails.
  Statement prepareStatement(std::string sql);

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
  //
  // With OtherWrites::AfterEnd the transaction is one that stays open across
  // display frames (an import in slices), and only its prepared Statements
  // belong to it: a writing statement issued through addSql meanwhile (other
  // parts of the program: a portrait's flag, a reminder's, a download's
  // state) waits and runs on its own once the transaction has ended,
  // committed or rolled back, in the order issued, with its callbacks then.
  // Such writes are neither rolled back with the transaction nor able to end
  // it. Reads run at once.
  enum class OtherWrites { Join, AfterEnd };
  bool beginTransaction(OtherWrites others = OtherWrites::Join);
  // Commits, or rolls back after a failure to write (also one of the commit
  // itself). Returns why nothing was kept, or None when everything was.
  WriteFailure endTransaction();
  // Ends the running transaction keeping nothing of it (an import abandoned
  // half-way).
  void rollbackTransaction();
  // Writes waiting for the running transaction to end.
  size_t waitingWrites() const { return waiting_.size(); }
  bool inTransaction() const { return inTransaction_; }
  // The failure to write that ended the running transaction, if any.
  WriteFailure transactionFailure() const { return failure_; }
  // Whether the last statement that ran failed to write, and why.
  WriteFailure lastFailure() const { return lastFailure_; }

  // The write-ahead log. A commit only appends to it; copying it into the
  // database file (a checkpoint, with a flush of both files to the disk) is
  // left to the caller, at a moment when nothing waits for a frame, because
  // it costs several frames after a large import. Only a log grown past
  // kWalLimitPages is copied at once, after the commit that grew it, so that
  // it never grows without bound. Closing the connection copies what is left
  // and removes the log.
  //
  // Pages committed to the log and not yet copied into the database file.
  int walPages() const { return walPages_; }
  // Copies the log into the database file, as far as no reader needs it
  // (SQLite's passive checkpoint). Does nothing inside a transaction or when
  // the log is empty. True when the whole log was copied.
  bool checkpoint();
  static constexpr int kWalLimitPages = 4096;

  // Called after each statement has run (tests stop the process there).
  std::function<void()> afterStatement;

 protected:
  // Opens the file at `path` (created when missing) with SQLite's "now" from
  // the runtime clock, in WAL mode with synchronous=NORMAL and the log's
  // checkpoints left to checkpoint() (see walPages()), and runs `setup`
  // (texts without values). A file that is not a database or fails
  // PRAGMA quick_check is refused with `damaged` set, before anything is
  // written to it. On failure the connection stays closed and `error` says
  // why (with the system's reason where there is one).
  bool openConnection(const std::string& path, const std::vector<const char*>& setup,
                      std::string* error, bool* damaged = nullptr);

 private:
  bool exec(const char* sql, std::string* error);
  static int walCommitted(void* runner, sqlite3* db, const char* name, int pages);
  bool quickCheck(std::string* check, std::string* error);
  // ": " and the system's reason for the last failure, or nothing.
  static std::string systemReason(sqlite3* db);
  // The database file, for traces.
  std::string where() const;
  sqlite3_stmt* prepare(const std::string& sql, std::string* error);
  bool run(SqlObject& sqlObject, SqlResult& result, std::string* error, int* code);

  void noteFailure(int code);
  void rollback();
  // The end of a statement's run: counts a failure for the transaction, calls
  // afterStatement.
  void finishStatement(bool ok, int code);
  // A transaction ended by a failure to write skips what follows.
  bool skipping() const { return inTransaction_ && failure_ != WriteFailure::None; }

  sqlite3* db_ = nullptr;
  std::string path_;
  std::unordered_map<std::string, sqlite3_stmt*> statements_;
  bool inTransaction_ = false;
  bool othersWait_ = false;
  std::vector<SqlObject> waiting_;
  // Whether a statement issued now waits for the running transaction.
  bool waits(const SqlObject& sqlObject);
  void runWaiting();
  WriteFailure failure_ = WriteFailure::None;
  WriteFailure lastFailure_ = WriteFailure::None;
  int walPages_ = 0;
};

}  // namespace quorvia
