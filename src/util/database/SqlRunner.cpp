/*
 * Runs SQL on one SQLite connection by two routes that share its transaction state. addSql takes
 * its statement from a cache keyed by text, gathers the rows and then calls back; a Statement owns
 * its prepared handle and hands rows over while it steps. An attempted run on either route ends in
 * finishStatement, which sorts the error code and, inside a transaction, may roll it back and
 * cause what follows to be skipped. Writes from addSql can also be queued until a transaction
 * ends. openConnection must have succeeded first, since both routes refuse to run without a
 * connection.
 */
#include "util/database/SqlRunner.h"

#include <sqlite3.h>

#include <cstring>

#include "runtime/app/Application.h"
#include "util/database/ClockVfs.h"

namespace quorvia {
namespace {

// A few dozen fixed texts are in use; a cache past this size is dropped and refilled.
constexpr size_t kMaxCachedStatements = 128;

// Judges the tail SQLite leaves after the first statement. For "SELECT 1; \n" the tail holds only
// blanks and passes; for "SELECT 1; SELECT 2" it reaches the second S and fails. A trailing
// comment fails too, as '-' is not in the list. A null tail counts as empty.
bool onlySpaceOrSemicolons(const char* s) {
  for (; s && *s; ++s) {
    if (*s != ';' && *s != ' ' && *s != '\n' && *s != '\t' && *s != '\r') return false;
  }
  return true;
}

// Copies one column of the current row, so the result stays valid after the next step or a reset.
// NULL comes out as a default SqlValue.
SqlValue readColumn(sqlite3_stmt* st, int i) {
  switch (sqlite3_column_type(st, i)) {
    case SQLITE_INTEGER:
      return SqlValue(static_cast<int64_t>(sqlite3_column_int64(st, i)));
    case SQLITE_FLOAT:
      return SqlValue(sqlite3_column_double(st, i));
    case SQLITE_TEXT: {
      const auto* p = reinterpret_cast<const char*>(sqlite3_column_text(st, i));
      // The text is fetched before its length: sqlite3_column_text may convert the value, and
      // sqlite3_column_bytes then gives the size of the converted form. Using the length keeps NUL
      // characters inside the text.
      return SqlValue(std::string(p ? p : "", static_cast<size_t>(sqlite3_column_bytes(st, i))));
    }
    case SQLITE_BLOB: {
      const auto* p = static_cast<const uint8_t*>(sqlite3_column_blob(st, i));
      const int n = sqlite3_column_bytes(st, i);
      return SqlValue(SqlValue::Blob(p, p + n));
    }
    default:
      return SqlValue();
  }
}

int bindValue(sqlite3_stmt* st, int index, const SqlValue& value) {
  // The values outlive the statement's run (bindings are cleared before it
  // returns), so SQLite need not copy them.
  const auto& v = value.value();
  if (auto* i = std::get_if<int64_t>(&v)) return sqlite3_bind_int64(st, index, *i);
  if (auto* d = std::get_if<double>(&v)) return sqlite3_bind_double(st, index, *d);
  if (auto* s = std::get_if<std::string>(&v)) {
    return sqlite3_bind_text64(st, index, s->data(), s->size(), SQLITE_STATIC, SQLITE_UTF8);
  }
  if (auto* b = std::get_if<SqlValue::Blob>(&v)) {
    return sqlite3_bind_blob64(st, index, b->data(), b->size(), SQLITE_STATIC);
  }
  return sqlite3_bind_null(st, index);
}

// Failures that mean the file cannot take what was written.
SqlRunner::WriteFailure classify(int extendedCode) {
  // Extended codes keep the primary code in their low byte: SQLITE_IOERR_WRITE is 778, and 778 &
  // 0xFF is 10, SQLITE_IOERR. Codes outside the list, such as a constraint violation or a busy
  // database, give None and so do not by themselves end a transaction.
  switch (extendedCode & 0xFF) {
    case SQLITE_FULL:
      return SqlRunner::WriteFailure::StorageFull;
    case SQLITE_IOERR:
    case SQLITE_READONLY:
    case SQLITE_CORRUPT:
    case SQLITE_NOTADB:
    case SQLITE_CANTOPEN:
    case SQLITE_NOMEM:
    case SQLITE_PROTOCOL:
      return SqlRunner::WriteFailure::Other;
    default:
      return SqlRunner::WriteFailure::None;
  }
}

// The counterpart of bindValue for a Statement's arguments. Text is bound by pointer and length,
// so it needs no terminator, but it must stay alive until execute has cleared the bindings.
int bindArg(sqlite3_stmt* st, int index, const SqlArg& value) {
  switch (value.kind) {
    case SqlArg::Kind::Integer:
      return sqlite3_bind_int64(st, index, value.integer);
    case SqlArg::Kind::Real:
      return sqlite3_bind_double(st, index, value.real);
    case SqlArg::Kind::Text:
      return sqlite3_bind_text64(st, index, value.text.data(), value.text.size(), SQLITE_STATIC,
                                 SQLITE_UTF8);
    case SqlArg::Kind::Null:
      break;
  }
  return sqlite3_bind_null(st, index);
}

}  // namespace

SqlValue SqlCursor::operator[](int column) const { return readColumn(statement_, column); }

// Integers and texts, nearly every value read, without a SqlValue on the way.
int64_t SqlCursor::getInt(int column) const {
  // The type is asked before the value is read, because SQLite leaves a column's type undefined
  // once a read has converted it. Other types go through SqlValue's own conversion.
  if (sqlite3_column_type(statement_, column) == SQLITE_INTEGER) {
    return sqlite3_column_int64(statement_, column);
  }
  return (*this)[column].toInt();
}

std::string SqlCursor::getText(int column) const {
  if (sqlite3_column_type(statement_, column) == SQLITE_TEXT) return std::string(textView(column));
  return (*this)[column].toText();
}

// Points into memory owned by the statement. On a number, SQLite converts the column in place, so
// call isNull, getInt or getText on the same column before this, not after.
std::string_view SqlCursor::textView(int column) const {
  const auto* p = reinterpret_cast<const char*>(sqlite3_column_text(statement_, column));
  return p ? std::string_view(p, static_cast<size_t>(sqlite3_column_bytes(statement_, column)))
           : std::string_view();
}

bool SqlCursor::isNull(int column) const {
  return sqlite3_column_type(statement_, column) == SQLITE_NULL;
}

// The move constructor comes here as well, with the members at their defaults. The handle already
// held is finalized first, or it would leak. The source loses both pointers, so its destructor
// finalizes nothing and a later run of it returns false.
SqlRunner::Statement& SqlRunner::Statement::operator=(Statement&& other) noexcept {
  if (this != &other) {
    release();
    runner_ = other.runner_;
    statement_ = other.statement_;
    sql_ = std::move(other.sql_);
    running_ = false;
    other.runner_ = nullptr;
    other.statement_ = nullptr;
  }
  return *this;
}

SqlRunner::Statement::~Statement() { release(); }

void SqlRunner::Statement::release() {
  if (statement_) sqlite3_finalize(statement_);
  statement_ = nullptr;
}

// The three outcomes are told apart by the pointers: no runner_ when no database is open, runner_
// without statement_ when the text did not prepare, and both when it can run. execute chooses its
// message by them.
SqlRunner::Statement SqlRunner::prepareStatement(std::string sql) {
  Statement statement;
  statement.sql_ = std::move(sql);
  if (!db_) return statement;
  statement.runner_ = this;
  sqlite3_stmt* st = nullptr;
  const char* tail = nullptr;
  int rc = sqlite3_prepare_v3(db_, statement.sql_.c_str(), static_cast<int>(statement.sql_.size()),
                              SQLITE_PREPARE_PERSISTENT, &st, &tail);
  // SQLite returns OK with a null handle for blank or comment-only text, so the handle is tested
  // besides the code.
  if (rc != SQLITE_OK || !st || !onlySpaceOrSemicolons(tail)) {
    rt::trace("DataBaseControl: prepare on " + where() + ": " +
              (rc != SQLITE_OK
                   ? sqlite3_errmsg(db_)
                   : (st ? "only one statement can be run at a time" : "empty statement")) +
              " in: " + statement.sql_);
    sqlite3_finalize(st);
    return statement;
  }
  statement.statement_ = st;
  return statement;
}

// Binds, steps to the end, then resets, whatever went wrong on the way. `ok` carries the first
// failure through the stages and skips the later ones, while `code` stays SQLITE_OK for failures
// that did not come from SQLite, so these do not count as failures to write.
bool SqlRunner::Statement::execute(std::span<const SqlArg> values, const RowFunction* row) {
  if (!runner_ || !runner_->db_) {
    rt::trace("error: DataBaseControl: run statement: no database is open" +
              (runner_ ? " at " + runner_->where() : std::string()) + "; not run: " + sql_);
    return false;
  }
  // Returns without a trace, since noteFailure has already reported the failure that ended the
  // transaction.
  if (runner_->skipping()) return false;
  // This must return before the shared clean-up below: a reset here would cut short the outer run
  // that is still stepping the same handle.
  if (running_) {
    rt::trace("DataBaseControl: the statement is run from its own row callback in: " + sql_);
    return false;
  }
  std::string error;
  int code = SQLITE_OK;
  bool ok = statement_ != nullptr;
  if (!statement_) error = "the statement could not be prepared";
  // SQLite would treat a placeholder without a value as NULL, so a wrong count is refused before
  // anything is bound.
  if (ok && sqlite3_bind_parameter_count(statement_) != static_cast<int>(values.size())) {
    error = "the statement takes " + std::to_string(sqlite3_bind_parameter_count(statement_)) +
            " values, " + std::to_string(values.size()) + " given";
    ok = false;
  }
  for (size_t i = 0; ok && i < values.size(); ++i) {
    // Placeholders are numbered from 1: values[0] goes to index 1.
    if (bindArg(statement_, static_cast<int>(i + 1), values[i]) != SQLITE_OK) {
      error = sqlite3_errmsg(runner_->db_);
      code = sqlite3_extended_errcode(runner_->db_);
      ok = false;
    }
  }
  if (ok) running_ = true;
  while (ok) {
    int rc = sqlite3_step(statement_);
    if (rc == SQLITE_DONE) break;
    if (rc != SQLITE_ROW) {
      code = sqlite3_extended_errcode(runner_->db_);
      error = std::string(sqlite3_errmsg(runner_->db_)) + " (code " + std::to_string(code) + ")" +
              systemReason(runner_->db_);
      ok = false;
      break;
    }
    // Rows without a taker are still stepped over, so that the statement reaches SQLITE_DONE and
    // completes.
    if (!row || !*row) continue;
    // An exception leaving this function would skip the reset and leave running_ set, which would
    // block each later run. It is turned into an ordinary failure that stops the stepping.
    try {
      (*row)(SqlCursor(statement_));
    } catch (const std::exception& e) {
      error = std::string("the row callback failed: ") + e.what();
      ok = false;
    } catch (...) {
      error = "the row callback failed";
      ok = false;
    }
  }
  // The statement is reset before finishStatement, which may roll back and calls afterStatement.
  // Clearing the bindings drops the pointers to the caller's text, which may not outlive this
  // call.
  if (statement_) {
    sqlite3_reset(statement_);
    sqlite3_clear_bindings(statement_);
  }
  running_ = false;
  runner_->finishStatement(ok, code);
  // Values are never traced: they may be secrets.
  if (!ok) {
    rt::trace("DataBaseControl: statement on " + runner_->where() + ": " + error + " in: " + sql_);
  }
  return ok;
}

// lastFailure_ is replaced on success as well, so it describes just the latest statement. It is
// set, and any rollback done, before afterStatement runs, so that function sees the final state.
void SqlRunner::finishStatement(bool ok, int code) {
  lastFailure_ = ok ? WriteFailure::None : classify(code);
  if (!ok) noteFailure(code);
  if (afterStatement) afterStatement();
}

std::string SqlRunner::systemReason(sqlite3* db) {
  int e = db ? sqlite3_system_errno(db) : 0;
  return e ? std::string(": ") + std::strerror(e) : std::string();
}

std::string SqlRunner::where() const {
  return path_.empty() ? std::string("(no database file)") : path_;
}

SqlRunner::~SqlRunner() {
  // Uses rollback() and not rollbackTransaction(), which would run the waiting writes and their
  // callbacks during destruction. Those writes are dropped without either callback.
  if (inTransaction_) rollback();
  if (!waiting_.empty()) {
    rt::trace("DataBaseControl: the connection closes with " + std::to_string(waiting_.size()) +
              " writes waiting for a transaction; they are not run");
  }
  for (auto& [text, st] : statements_) sqlite3_finalize(st);
  statements_.clear();
  // The _v2 form accepts Statements that are still unfinalized: SQLite keeps the connection's
  // memory until the last of them is released.
  if (db_) sqlite3_close_v2(db_);
}

// db_ doubles as the success flag: a step that fails after the open sets it back to null, and the
// common exit below then closes the local handle. path_ is kept even on failure, so traces can
// still name the file.
bool SqlRunner::openConnection(const std::string& path, const std::vector<const char*>& setup,
                               std::string* error, bool* damaged) {
  if (damaged) *damaged = false;
  path_ = path;
  if (!ClockVfs::registerOnce()) {
    *error = "no SQLite file system";
    return false;
  }
  sqlite3* db = nullptr;
  // NOMUTEX: the connection is only ever used on the user-interface thread,
  // so SQLite need not lock it around every call.
  int rc = sqlite3_open_v2(path.c_str(), &db,
                           SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_NOMUTEX,
                           ClockVfs::name);
  if (rc != SQLITE_OK) {
    *error = db ? sqlite3_errmsg(db) : sqlite3_errstr(rc);
  } else {
    db_ = db;
    sqlite3_extended_result_codes(db_, 1);
    // A file that is not a database, or one whose pages do not hold together,
    // is reported as damaged before anything is written to it.
    std::string check;
    // Two results are combined: `ok` says that the check ran, `check` what it found. Findings
    // other than "ok" mean damage; a check that could not run means damage only for NOTADB or
    // CORRUPT, so a locked file, for example, is not reported as damaged.
    bool ok = quickCheck(&check, error);
    if (!ok || check != "ok") {
      int code = sqlite3_extended_errcode(db_);
      if (ok) *error = "PRAGMA quick_check: " + check.substr(0, 200);
      if (damaged && (ok || (code & 0xFF) == SQLITE_NOTADB || (code & 0xFF) == SQLITE_CORRUPT)) {
        *damaged = true;
      }
      ok = false;
    }
    // WAL with synchronous=NORMAL: each statement still commits by itself, but
    // a commit no longer waits for the disk.
    ok = ok && exec("PRAGMA journal_mode=WAL", error) && exec("PRAGMA synchronous=NORMAL", error);
    // In place of SQLite's own checkpoint after any commit that takes the log
    // past 1000 pages (often a frame's import slice or the frame of a sign-in
    // answer): the log is copied by checkpoint(), when the caller says the
    // moment is quiet, and after a commit only past kWalLimitPages.
    if (ok) {
      walPages_ = 0;
      sqlite3_wal_hook(db_, &SqlRunner::walCommitted, this);
    }
    for (const char* text : setup) ok = ok && exec(text, error);
    if (!ok) db_ = nullptr;
  }
  if (!db_) {
    *error += " (code " + std::to_string(db ? sqlite3_extended_errcode(db) : rc) + ")";
    if (db) *error += systemReason(db);
    if (db) sqlite3_close_v2(db);
    return false;
  }
  return true;
}

// SQLite calls this after a commit, with the write lock released, so a checkpoint is allowed here.
// It returns SQLITE_OK even if the copy failed, because an error code would surface in the
// statement whose commit had already succeeded.
int SqlRunner::walCommitted(void* runner, sqlite3* /*db*/, const char* /*name*/, int pages) {
  auto* self = static_cast<SqlRunner*>(runner);
  self->walPages_ = pages;
  if (pages >= kWalLimitPages) {
    rt::trace("DataBaseControl: the write-ahead log of " + self->where() + " holds " +
              std::to_string(pages) + " pages; copied into the database now");
    self->checkpoint();
  }
  return SQLITE_OK;
}

bool SqlRunner::checkpoint() {
  // A transaction that spans frames (an import in slices) is still writing.
  if (!db_ || !sqlite3_get_autocommit(db_)) return false;
  int logPages = 0, copied = 0;
  const int rc =
      sqlite3_wal_checkpoint_v2(db_, nullptr, SQLITE_CHECKPOINT_PASSIVE, &logPages, &copied);
  if (rc != SQLITE_OK) {
    rt::trace("DataBaseControl: checkpoint of " + where() + ": " + sqlite3_errmsg(db_) +
              systemReason(db_));
    return false;
  }
  // A passive checkpoint can succeed and still stop early because of a reader. With 500 pages in
  // the log and 300 copied, 200 remain and the result is false; a later call can copy the rest.
  walPages_ = logPages > copied ? logPages - copied : 0;
  return walPages_ == 0;
}

bool SqlRunner::quickCheck(std::string* check, std::string* error) {
  auto collect = [](void* out, int columns, char** values, char**) {
    auto* text = static_cast<std::string*>(out);
    if (columns > 0 && values[0]) {
      if (!text->empty()) *text += "; ";
      *text += values[0];
    }
    return 0;
  };
  char* message = nullptr;
  if (sqlite3_exec(db_, "PRAGMA quick_check", collect, check, &message) == SQLITE_OK) return true;
  *error = std::string("PRAGMA quick_check: ") + (message ? message : sqlite3_errmsg(db_));
  sqlite3_free(message);
  return false;
}

// For texts without values whose rows do not matter. SQLite allocates `message`, so it is copied
// into `error` and then freed.
bool SqlRunner::exec(const char* text, std::string* error) {
  char* message = nullptr;
  if (sqlite3_exec(db_, text, nullptr, nullptr, &message) == SQLITE_OK) return true;
  *error = message ? message : sqlite3_errmsg(db_);
  sqlite3_free(message);
  return false;
}

void SqlRunner::addSql(std::string sql, std::vector<SqlValue> parameters,
                       ResultFunction resultFunction, CancelFunction cancelFunction) {
  addSql(SqlObject(std::move(sql), std::move(parameters), std::move(resultFunction),
                   std::move(cancelFunction)));
}

void SqlRunner::addSql(SqlObject sqlObject) {
  if (!db_) {
    // Values are never traced: they may be secrets.
    rt::trace("error: DataBaseControl: run statement: no database is open at " + where() +
              "; not run: " + sqlObject.sql);
    return;
  }
  if (waits(sqlObject)) {
    waiting_.push_back(std::move(sqlObject));
    return;
  }
  // The parameter object lives until this returns, which the uncopied bindings rely on.
  executeNextSql(sqlObject);
}

// Preparing the text is how a write is told from a read. The handle stays in the cache, so the
// later run does not prepare it again.
bool SqlRunner::waits(const SqlObject& o) {
  if (!inTransaction_ || !othersWait_) return false;
  std::string error;
  // A text that does not prepare fails now, as it would anyway.
  sqlite3_stmt* st = prepare(o.sql, &error);
  return st && !sqlite3_stmt_readonly(st);
}

// Callers clear inTransaction_ first, or the writes would be queued again. The list is moved out
// because a callback may add to waiting_ while the loop runs.
void SqlRunner::runWaiting() {
  // Statements issued by the callbacks of these run as usual (or wait for a
  // transaction that a callback began).
  auto waiting = std::move(waiting_);
  waiting_.clear();
  for (auto& o : waiting) addSql(std::move(o));
}

// The cache owns the handle. Use it only until the next prepare(), which may empty the cache: with
// 128 texts held, a new one finalizes them all and is then the only entry. Texts that fail are not
// cached and evict nothing.
sqlite3_stmt* SqlRunner::prepare(const std::string& text, std::string* error) {
  if (auto it = statements_.find(text); it != statements_.end()) return it->second;
  sqlite3_stmt* st = nullptr;
  const char* tail = nullptr;
  int rc = sqlite3_prepare_v3(db_, text.c_str(), static_cast<int>(text.size()),
                              SQLITE_PREPARE_PERSISTENT, &st, &tail);
  if (rc != SQLITE_OK) {
    *error = sqlite3_errmsg(db_);
    return nullptr;
  }
  if (!st || !onlySpaceOrSemicolons(tail)) {
    sqlite3_finalize(st);
    *error = st ? "only one statement can be run at a time" : "empty statement";
    return nullptr;
  }
  if (statements_.size() >= kMaxCachedStatements) {
    for (auto& [t, cached] : statements_) sqlite3_finalize(cached);
    statements_.clear();
  }
  statements_.emplace(text, st);
  return st;
}

// Gathers all rows before returning, so memory grows with the result; a Statement suits large
// reads better. On failure `result` may hold the rows read so far, and executeNextSql does not
// pass them on.
bool SqlRunner::run(SqlObject& o, SqlResult& result, std::string* error, int* code) {
  *code = SQLITE_OK;
  sqlite3_stmt* st = prepare(o.sql, error);
  if (!st) {
    *code = sqlite3_extended_errcode(db_);
    return false;
  }
  const int expected = sqlite3_bind_parameter_count(st);
  if (expected != static_cast<int>(o.parameters.size())) {
    *error = "the statement takes " + std::to_string(expected) + " values, " +
             std::to_string(o.parameters.size()) + " given";
    return false;
  }
  bool ok = true;
  for (int i = 0; ok && i < expected; ++i) {
    if (bindValue(st, i + 1, o.parameters[static_cast<size_t>(i)]) != SQLITE_OK) {
      *error = sqlite3_errmsg(db_);
      *code = sqlite3_extended_errcode(db_);
      ok = false;
    }
  }
  while (ok) {
    int rc = sqlite3_step(st);
    if (rc == SQLITE_ROW) {
      SqlRow row;
      const int n = sqlite3_column_count(st);
      row.columns.reserve(static_cast<size_t>(n));
      for (int i = 0; i < n; ++i)
        row.columns.emplace_back(sqlite3_column_name(st, i), readColumn(st, i));
      result.data.push_back(std::move(row));
    } else if (rc == SQLITE_DONE) {
      break;
    } else {
      *code = sqlite3_extended_errcode(db_);
      *error = std::string(sqlite3_errmsg(db_)) + " (code " + std::to_string(*code) + ")" +
               systemReason(db_);
      ok = false;
    }
  }
  if (ok) {
    // Both figures belong to the connection, not to this statement: after a SELECT they still
    // describe earlier writes. They are read here, before a callback can run another statement and
    // change them.
    result.rowsAffected = sqlite3_changes64(db_);
    result.lastInsertRowId = sqlite3_last_insert_rowid(db_);
  }
  // Done with the statement before any callback, so that statements issued
  // from the callback (the same text included) run on a clean slate.
  sqlite3_reset(st);
  sqlite3_clear_bindings(st);
  return ok;
}

bool SqlRunner::beginTransaction(OtherWrites others) {
  if (!db_ || inTransaction_) {
    rt::trace(db_ ? "DataBaseControl: a transaction is already running"
                  : "DataBaseControl: begin transaction: no database is open at " + where());
    return false;
  }
  std::string error;
  // IMMEDIATE: the write lock is taken now, not half-way through.
  if (!exec("BEGIN IMMEDIATE", &error)) {
    rt::trace("DataBaseControl: begin transaction on " + where() + ": " + error +
              systemReason(db_));
    return false;
  }
  // The state changes only once BEGIN has succeeded, so a refused start leaves later statements
  // committing one by one.
  inTransaction_ = true;
  othersWait_ = others == OtherWrites::AfterEnd;
  failure_ = WriteFailure::None;
  return true;
}

// Without a running transaction the answer is Other, not None, so a caller whose begin failed does
// not take its writes for one kept group.
SqlRunner::WriteFailure SqlRunner::endTransaction() {
  if (!inTransaction_) return WriteFailure::Other;
  if (failure_ == WriteFailure::None) {
    std::string error;
    if (exec("COMMIT", &error)) {
      // Cleared before the waiting writes run, so that each of them commits by itself.
      inTransaction_ = false;
      runWaiting();
      return WriteFailure::None;
    }
    rt::trace("DataBaseControl: commit on " + where() + ": " + error + systemReason(db_));
    // Must come while inTransaction_ is still true, or noteFailure ignores the code. A commit
    // refused as busy classifies as None with the transaction still open, so the next line makes
    // it Other, since nothing is kept.
    noteFailure(sqlite3_extended_errcode(db_));
    if (failure_ == WriteFailure::None) failure_ = WriteFailure::Other;
  }
  rollback();
  inTransaction_ = false;
  // Copied out first because a callback among the waiting writes may begin a new transaction,
  // which resets failure_.
  WriteFailure failure = failure_;
  failure_ = WriteFailure::None;
  runWaiting();
  return failure;
}

// Also forgets a failure noted earlier in the transaction. The waiting writes are not part of what
// is undone and run now.
void SqlRunner::rollbackTransaction() {
  if (!inTransaction_) return;
  rollback();
  inTransaction_ = false;
  failure_ = WriteFailure::None;
  runWaiting();
}

// Ends only SQLite's side. inTransaction_ is left to the caller: noteFailure keeps it set so that
// skipping() holds until the transaction is ended.
void SqlRunner::rollback() {
  // SQLite may have rolled back by itself after a failure to write.
  if (db_ && !sqlite3_get_autocommit(db_)) {
    std::string error;
    if (!exec("ROLLBACK", &error)) {
      rt::trace("DataBaseControl: rollback on " + where() + ": " + error + systemReason(db_));
    }
  }
}

// Only the first failure counts. A plain constraint error leaves the transaction open and is
// ignored here; one under ON CONFLICT ROLLBACK has already ended it, so autocommit is back on and
// the kind becomes Other.
void SqlRunner::noteFailure(int code) {
  if (!inTransaction_ || failure_ != WriteFailure::None) return;
  WriteFailure kind = classify(code);
  // A transaction that SQLite ended by itself is lost whatever the cause: the
  // statements after it would otherwise commit one by one.
  if (kind == WriteFailure::None && sqlite3_get_autocommit(db_)) kind = WriteFailure::Other;
  if (kind == WriteFailure::None) return;
  failure_ = kind;
  // Traced before the rollback, whose own statement would replace SQLite's message and system
  // reason.
  rt::trace(std::string("DataBaseControl: write on ") + where() + ": " +
            (kind == WriteFailure::StorageFull ? "the storage is full" : sqlite3_errmsg(db_)) +
            systemReason(db_) + "; the transaction is rolled back");
  rollback();
}

// Calls at most one of the two callbacks, unless the result callback itself throws; then the
// cancel callback follows. No exception from either reaches the caller.
void SqlRunner::executeNextSql(SqlObject& o) {
  SqlResult result;
  std::string error;
  if (skipping()) {
    // The transaction is over: nothing more of it is written (the failure
    // was traced once).
    if (o.cancelFunction) {
      try {
        o.cancelFunction();
      } catch (...) {
        rt::trace("DataBaseControl: the cancel callback failed in: " + o.sql);
      }
    }
    return;
  }
  int code = SQLITE_OK;
  bool ok = run(o, result, &error, &code);
  // Comes before the callbacks, so that the result callback finds lastFailure() and the
  // transaction's state up to date. If that callback throws, finishStatement is not called again:
  // the statement's own effect stands and lastFailure_ does not record the exception.
  finishStatement(ok, code);
  if (ok && o.resultFunction) {
    try {
      o.resultFunction(result);
    } catch (const std::exception& e) {
      error = std::string("the result callback failed: ") + e.what();
      ok = false;
    } catch (...) {
      error = "the result callback failed";
      ok = false;
    }
  }
  if (ok) return;
  // Values are never traced: they may be secrets.
  rt::trace("DataBaseControl: statement on " + where() + ": " + error + " in: " + o.sql);
  if (o.cancelFunction) {
    try {
      o.cancelFunction();
    } catch (...) {
      rt::trace("DataBaseControl: the cancel callback failed in: " + o.sql);
    }
  }
}

}  // namespace quorvia
