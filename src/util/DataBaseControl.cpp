#include "util/DataBaseControl.h"

#include <sodium.h>
#include <sqlite3.h>

#include <cstring>
#include <mutex>

#include "object/Activity.h"
#include "object/ResourceTypeManager.h"
#include "runtime/app/Application.h"
#include "runtime/io/Files.h"

namespace quorvia {
namespace {

// --- SQLite's "now" from the runtime's clock ---------------------------------
// A VFS that is the default one in every respect but the current time, so that
// datetime('now') in a statement and the application's clock agree (tests set
// the clock). Julian day 2440587.5 (1970-01-01 00:00 UTC) in milliseconds:
constexpr sqlite3_int64 kUnixEpochJulianMs = 210866760000000LL;
constexpr const char* kClockVfsName = "quorvia-clock";

sqlite3_vfs g_clockVfs;
sqlite3_vfs* g_baseVfs = nullptr;

int clockCurrentTimeInt64(sqlite3_vfs*, sqlite3_int64* out) {
  if (rt::Application::exists()) {
    *out = rt::Application::current().clock().epochMs() + kUnixEpochJulianMs;
    return SQLITE_OK;
  }
  if (g_baseVfs->iVersion >= 2 && g_baseVfs->xCurrentTimeInt64) {
    return g_baseVfs->xCurrentTimeInt64(g_baseVfs, out);
  }
  double day = 0;
  int rc = g_baseVfs->xCurrentTime(g_baseVfs, &day);
  *out = static_cast<sqlite3_int64>(day * 86400000.0);
  return rc;
}

int clockCurrentTime(sqlite3_vfs* vfs, double* out) {
  sqlite3_int64 ms = 0;
  int rc = clockCurrentTimeInt64(vfs, &ms);
  *out = static_cast<double>(ms) / 86400000.0;
  return rc;
}

// Registers the clock VFS once; false when there is no default VFS to wrap.
bool registerClockVfs() {
  static std::once_flag once;
  static bool ok = false;
  std::call_once(once, [] {
    g_baseVfs = sqlite3_vfs_find(nullptr);
    if (!g_baseVfs) return;
    g_clockVfs = *g_baseVfs;  // pAppData stays the base's: its methods read it
    g_clockVfs.pNext = nullptr;
    g_clockVfs.zName = kClockVfsName;
    g_clockVfs.xCurrentTime = clockCurrentTime;
    if (g_clockVfs.iVersion >= 2) g_clockVfs.xCurrentTimeInt64 = clockCurrentTimeInt64;
    ok = sqlite3_vfs_register(&g_clockVfs, 0) == SQLITE_OK;
  });
  return ok;
}

// --- schema -------------------------------------------------------------------
// The declared types are part of the file format ("Boolean" and "Date" get
// numeric affinity).
constexpr const char* kSchema[] = {
    "CREATE TABLE IF NOT EXISTS userTable (userName TEXT PRIMARY KEY, password TEXT, "
    "rememberPassword Boolean, autoDownUnderWifi Boolean, lessonArrangementCount INTEGER, "
    "lessonReviewCount INTEGER, autoPlayAudioAtBackground Boolean, lastLoginTime Date)",
    "CREATE TABLE IF NOT EXISTS lessonTable (lessonId INTEGER PRIMARY KEY, duration INTEGER, "
    "dateDate Date, state INTEGER, remark TEXT, userName TEXT, dateClock Boolean, "
    "hourClock Boolean, courseId INTEGER, teacherId INTEGER, lastUpdateTime Date)",
    "CREATE TABLE IF NOT EXISTS teacherTable (teacherId INTEGER PRIMARY KEY, name TEXT, "
    "iconUrl TEXT, isLoadComplete Boolean)",
    "CREATE TABLE IF NOT EXISTS courseTable (courseId INTEGER PRIMARY KEY, courseTitle TEXT, "
    "classTitle TEXT)",
    "CREATE TABLE IF NOT EXISTS resourceTable (resourceName TEXT PRIMARY KEY, type TEXT, "
    "size INTEGER, url TEXT, loadState INTEGER, dateDate Date, foreignKey INTEGER)",
    "CREATE TABLE IF NOT EXISTS imageTable (imageName TEXT PRIMARY KEY, page INTEGER, url TEXT, "
    "size INTEGER, isLoadComplete Boolean, resourceName TEXT)",
    "CREATE TABLE IF NOT EXISTS versionsTable (versions TEXT PRIMARY KEY, versionNumber TEXT)",
    // The loader reads the pages of each deck and the items of each lesson and
    // course; without these a large account scans the whole table once per deck.
    // Equal keys stay in row order, so unordered reads keep the storage order.
    "CREATE INDEX IF NOT EXISTS imageTableResourceName ON imageTable (resourceName, page)",
    "CREATE INDEX IF NOT EXISTS resourceTableForeignKey ON resourceTable (foreignKey, type)",
};

// A few dozen fixed texts are in use; a cache past this size is dropped and refilled.
constexpr size_t kMaxCachedStatements = 128;

// Sealed passwords: "sb1:" + base64(nonce || secretbox ciphertext).
constexpr const char* kSealedPrefix = "sb1:";

bool onlySpaceOrSemicolons(const char* s) {
  for (; s && *s; ++s) {
    if (*s != ';' && *s != ' ' && *s != '\n' && *s != '\t' && *s != '\r') return false;
  }
  return true;
}

SqlValue readColumn(sqlite3_stmt* st, int i) {
  switch (sqlite3_column_type(st, i)) {
    case SQLITE_INTEGER:
      return SqlValue(static_cast<int64_t>(sqlite3_column_int64(st, i)));
    case SQLITE_FLOAT:
      return SqlValue(sqlite3_column_double(st, i));
    case SQLITE_TEXT: {
      const auto* p = reinterpret_cast<const char*>(sqlite3_column_text(st, i));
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

std::unique_ptr<DataBaseControl>& instanceSlot() {
  static std::unique_ptr<DataBaseControl> instance;
  return instance;
}

int idOf(const std::shared_ptr<Course>& c) { return c ? c->id : 0; }
int idOf(const std::shared_ptr<Teacher>& t) { return t ? t->id : 0; }

// Statement texts. "Now" is datetime('now', 'localtime'); lesson times are
// stored as the Julian day number of their local wall-clock text.
namespace sql {
constexpr const char* selectVersion =
    "SELECT versions, versionNumber FROM versionsTable WHERE versionNumber = ?";
constexpr const char* replaceVersion =
    "INSERT OR REPLACE INTO versionsTable (versions, versionNumber) VALUES (?, ?)";
constexpr const char* selectLastUser =
    "SELECT userName, password, rememberPassword FROM userTable WHERE userName <> ? "
    "ORDER BY lastLoginTime DESC LIMIT 1";
constexpr const char* selectUserPreferencesWithPassword =
    "SELECT autoDownUnderWifi, lessonArrangementCount, lessonReviewCount, "
    "autoPlayAudioAtBackground, password FROM userTable WHERE userName = ?";
constexpr const char* selectUserPreferences =
    "SELECT autoDownUnderWifi, lessonArrangementCount, lessonReviewCount, "
    "autoPlayAudioAtBackground FROM userTable WHERE userName = ?";
constexpr const char* updateUserLogin =
    "UPDATE userTable SET password = ?, rememberPassword = ?, "
    "lastLoginTime = datetime('now', 'localtime') WHERE userName = ?";
constexpr const char* replaceUser =
    "INSERT OR REPLACE INTO userTable (userName, password, rememberPassword, autoDownUnderWifi, "
    "lessonArrangementCount, lessonReviewCount, autoPlayAudioAtBackground, lastLoginTime) "
    "VALUES (?, ?, ?, ?, ?, ?, ?, datetime('now', 'localtime'))";
constexpr const char* updateUserAutoDownUnderWifi =
    "UPDATE userTable SET autoDownUnderWifi = ? WHERE userName = ?";
constexpr const char* updateUserLessonArrangementCount =
    "UPDATE userTable SET lessonArrangementCount = ? WHERE userName = ?";
constexpr const char* updateUserLessonReviewCount =
    "UPDATE userTable SET lessonReviewCount = ? WHERE userName = ?";
constexpr const char* selectUpcomingLessonKeys =
    "SELECT lessonId, lastUpdateTime FROM lessonTable WHERE userName = ? AND "
    "datetime(dateDate) >= datetime('now', 'localtime') ORDER BY dateDate ASC LIMIT ?";
constexpr const char* selectPastLessonKeys =
    "SELECT lessonId, lastUpdateTime FROM lessonTable WHERE userName = ? AND "
    "datetime(dateDate) < datetime('now', 'localtime') ORDER BY dateDate DESC LIMIT ?";
constexpr const char* selectLessonId = "SELECT lessonId FROM lessonTable WHERE lessonId = ?";
constexpr const char* updateLesson =
    "UPDATE lessonTable SET duration = ?, dateDate = strftime('%J', ?), state = ?, remark = ?, "
    "userName = ?, courseId = ?, teacherId = ?, lastUpdateTime = strftime('%J', ?) "
    "WHERE lessonId = ?";
constexpr const char* insertLesson =
    "INSERT INTO lessonTable (lessonId, duration, dateDate, state, remark, userName, dateClock, "
    "hourClock, courseId, teacherId, lastUpdateTime) VALUES (?, ?, strftime('%J', ?), ?, ?, ?, "
    "?, ?, ?, ?, strftime('%J', ?))";
constexpr const char* deleteLesson = "DELETE FROM lessonTable WHERE lessonId = ?";
constexpr const char* selectUpcomingLessons =
    "SELECT lessonId, duration, dateDate, state, remark, dateClock, hourClock, courseId, "
    "teacherId FROM lessonTable WHERE userName = ? AND "
    "datetime(dateDate) >= datetime('now', 'localtime') ORDER BY dateDate ASC LIMIT ?";
constexpr const char* selectPastLessons =
    "SELECT lessonId, duration, dateDate, state, remark, dateClock, hourClock, courseId, "
    "teacherId FROM lessonTable WHERE userName = ? AND "
    "datetime(dateDate) < datetime('now', 'localtime') ORDER BY dateDate DESC LIMIT ?";
constexpr const char* updateLessonHourClock =
    "UPDATE lessonTable SET hourClock = ? WHERE lessonId = ?";
constexpr const char* updateLessonDateClock =
    "UPDATE lessonTable SET dateClock = ? WHERE lessonId = ?";
constexpr const char* selectTeacherId = "SELECT teacherId FROM teacherTable WHERE teacherId = ?";
constexpr const char* updateTeacher =
    "UPDATE teacherTable SET name = ?, iconUrl = ?, isLoadComplete = ? WHERE teacherId = ?";
constexpr const char* insertTeacher =
    "INSERT INTO teacherTable (teacherId, name, iconUrl, isLoadComplete) VALUES (?, ?, ?, ?)";
constexpr const char* selectTeacher =
    "SELECT name, iconUrl, isLoadComplete FROM teacherTable WHERE teacherId = ?";
constexpr const char* updateTeacherLoadComplete =
    "UPDATE teacherTable SET isLoadComplete = ? WHERE teacherId = ?";
constexpr const char* selectCourseId = "SELECT courseId FROM courseTable WHERE courseId = ?";
constexpr const char* updateCourse =
    "UPDATE courseTable SET courseTitle = ?, classTitle = ? WHERE courseId = ?";
constexpr const char* insertCourse =
    "INSERT INTO courseTable (courseId, courseTitle, classTitle) VALUES (?, ?, ?)";
constexpr const char* selectCourse =
    "SELECT courseTitle, classTitle FROM courseTable WHERE courseId = ?";
constexpr const char* selectResourceLoadState =
    "SELECT loadState FROM resourceTable WHERE resourceName = ?";
constexpr const char* updateDeck =
    "UPDATE resourceTable SET size = ?, foreignKey = ? WHERE resourceName = ?";
constexpr const char* updateRecording =
    "UPDATE resourceTable SET size = ?, url = ?, foreignKey = ? WHERE resourceName = ?";
constexpr const char* insertResource =
    "INSERT INTO resourceTable (resourceName, type, size, url, loadState, dateDate, foreignKey) "
    "VALUES (?, ?, ?, ?, ?, datetime('now', 'localtime'), ?)";
// Storage order is insertion order: rows are never replaced, so rowid follows it.
constexpr const char* selectOwnedResources =
    "SELECT resourceName, size, url, loadState, dateDate FROM resourceTable "
    "WHERE foreignKey = ? AND type = ? ORDER BY rowid";
constexpr const char* updateResourceLoadState =
    "UPDATE resourceTable SET loadState = ?, dateDate = datetime('now', 'localtime') "
    "WHERE resourceName = ?";
constexpr const char* resetResourceLoadState =
    "UPDATE resourceTable SET loadState = ? WHERE resourceName = ?";
constexpr const char* selectImageLoadComplete =
    "SELECT isLoadComplete FROM imageTable WHERE imageName = ?";
constexpr const char* updateImage =
    "UPDATE imageTable SET page = ?, url = ?, size = ?, resourceName = ? WHERE imageName = ?";
constexpr const char* insertImage =
    "INSERT INTO imageTable (imageName, page, url, size, isLoadComplete, resourceName) "
    "VALUES (?, ?, ?, ?, ?, ?)";
constexpr const char* selectImages =
    "SELECT imageName, page, url, size, isLoadComplete FROM imageTable WHERE resourceName = ? "
    "ORDER BY page ASC";
}  // namespace sql

}  // namespace

// --- instance -------------------------------------------------------------------

DataBaseControl& DataBaseControl::getInstance() {
  auto& slot = instanceSlot();
  if (slot && rt::Application::exists() &&
      rt::Application::current().files().documentsDirectory() != slot->documents_) {
    slot.reset();
  }
  if (!slot) {
    slot.reset(new DataBaseControl());
    slot->open();
  }
  return *slot;
}

void DataBaseControl::resetInstance() { instanceSlot().reset(); }

DataBaseControl::DataBaseControl() = default;

DataBaseControl::~DataBaseControl() {
  for (auto& [text, st] : statements_) sqlite3_finalize(st);
  statements_.clear();
  if (db_) sqlite3_close_v2(db_);
  sodium_memzero(key_.data(), key_.size());
}

void DataBaseControl::open() {
  if (!rt::Application::exists()) {
    rt::trace("DataBaseControl: cannot open the database: no application is running");
    return;
  }
  auto& app = rt::Application::current();
  const rt::Files& files = app.files();
  documents_ = files.documentsDirectory();
  const std::string relative = Activity::basePath + fileName;
  auto resolved = files.resolve(relative);
  if (!resolved) {
    rt::trace("DataBaseControl: cannot open " + relative +
              ": the path leaves the documents directory");
    return;
  }
  path_ = *resolved;
  loadDeviceKey();

  if (!files.exists(relative)) {
    std::string error;
    if (!files.write(relative, std::vector<uint8_t>{}, &error)) {
      rt::trace("DataBaseControl: cannot open " + path_ + ": " + error);
      return;
    }
  }
  if (!registerClockVfs()) {
    rt::trace("DataBaseControl: cannot open " + path_ + ": no SQLite file system");
    return;
  }
  sqlite3* db = nullptr;
  int rc = sqlite3_open_v2(path_.c_str(), &db, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE,
                           kClockVfsName);
  std::string error;
  if (rc != SQLITE_OK) {
    error = db ? sqlite3_errmsg(db) : sqlite3_errstr(rc);
  } else {
    db_ = db;
    sqlite3_extended_result_codes(db_, 1);
    // WAL with synchronous=NORMAL: each statement still commits by itself, but
    // a commit no longer waits for the disk.
    bool ok = exec("PRAGMA journal_mode=WAL", &error) && exec("PRAGMA synchronous=NORMAL", &error);
    for (const char* create : kSchema) ok = ok && exec(create, &error);
    if (!ok) db_ = nullptr;
  }
  if (!db_) {
    rt::trace("DataBaseControl: cannot open " + path_ + ": " + error + " (code " +
              std::to_string(db ? sqlite3_extended_errcode(db) : rc) + ")");
    if (db) sqlite3_close_v2(db);
  }
}

bool DataBaseControl::exec(const char* text, std::string* error) {
  char* message = nullptr;
  if (sqlite3_exec(db_, text, nullptr, nullptr, &message) == SQLITE_OK) return true;
  *error = message ? message : sqlite3_errmsg(db_);
  sqlite3_free(message);
  return false;
}

// --- the device key ---------------------------------------------------------------

void DataBaseControl::loadDeviceKey() {
  if (sodium_init() < 0) {
    rt::trace("DataBaseControl: libsodium cannot start; passwords are not stored");
    return;
  }
  const std::string path =
      rt::Application::current().settings().resolvedConfigDirectory() + "/" + deviceKeyFileName;
  if (auto bytes = rt::Files::readAbsolute(path)) {
    if (bytes->size() == key_.size()) {
      std::copy(bytes->begin(), bytes->end(), key_.begin());
      sodium_memzero(bytes->data(), bytes->size());
      hasKey_ = true;
      return;
    }
    rt::trace("DataBaseControl: the device key " + path + " is unusable; making a new one");
  }
  randombytes_buf(key_.data(), key_.size());
  hasKey_ = true;
  std::string error;
  if (!rt::Files::writeAbsolute(path, key_.data(), key_.size(), &error, 0600)) {
    // Still usable for this run; stored passwords will not open after a restart.
    rt::trace("DataBaseControl: cannot store the device key: " + error);
  }
}

std::optional<std::string> DataBaseControl::sealPassword(const std::string& password) const {
  if (!hasKey_) return std::nullopt;
  std::vector<unsigned char> box(crypto_secretbox_NONCEBYTES + crypto_secretbox_MACBYTES +
                                 password.size());
  randombytes_buf(box.data(), crypto_secretbox_NONCEBYTES);
  crypto_secretbox_easy(box.data() + crypto_secretbox_NONCEBYTES,
                        reinterpret_cast<const unsigned char*>(password.data()), password.size(),
                        box.data(), key_.data());
  std::string text(sodium_base64_ENCODED_LEN(box.size(), sodium_base64_VARIANT_ORIGINAL), '\0');
  sodium_bin2base64(text.data(), text.size(), box.data(), box.size(),
                    sodium_base64_VARIANT_ORIGINAL);
  text.resize(std::strlen(text.c_str()));
  return kSealedPrefix + text;
}

std::optional<std::string> DataBaseControl::openPassword(const SqlValue& stored) const {
  if (stored.isNull()) return std::nullopt;
  const std::string text = stored.toText();
  const size_t prefix = std::strlen(kSealedPrefix);
  if (!hasKey_ || text.compare(0, prefix, kSealedPrefix) != 0) return std::nullopt;
  std::vector<unsigned char> box(text.size());
  size_t length = 0;
  if (sodium_base642bin(box.data(), box.size(), text.data() + prefix, text.size() - prefix, nullptr,
                        &length, nullptr, sodium_base64_VARIANT_ORIGINAL) != 0 ||
      length < crypto_secretbox_NONCEBYTES + crypto_secretbox_MACBYTES) {
    return std::nullopt;
  }
  const size_t cipherLength = length - crypto_secretbox_NONCEBYTES;
  std::string clear(cipherLength - crypto_secretbox_MACBYTES, '\0');
  if (crypto_secretbox_open_easy(reinterpret_cast<unsigned char*>(clear.data()),
                                 box.data() + crypto_secretbox_NONCEBYTES, cipherLength, box.data(),
                                 key_.data()) != 0) {
    return std::nullopt;
  }
  return clear;
}

// --- running statements -------------------------------------------------------------

void DataBaseControl::addSql(std::string sql, std::vector<SqlValue> parameters,
                             ResultFunction resultFunction, CancelFunction cancelFunction) {
  addSql(SqlObject(std::move(sql), std::move(parameters), std::move(resultFunction),
                   std::move(cancelFunction)));
}

void DataBaseControl::addSql(SqlObject sqlObject) {
  if (!db_) {
    rt::trace("error");
    return;
  }
  executeNextSql(sqlObject);
}

sqlite3_stmt* DataBaseControl::prepare(const std::string& text, std::string* error) {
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

bool DataBaseControl::run(SqlObject& o, SqlResult& result, std::string* error) {
  sqlite3_stmt* st = prepare(o.sql, error);
  if (!st) return false;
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
      *error = std::string(sqlite3_errmsg(db_)) + " (code " +
               std::to_string(sqlite3_extended_errcode(db_)) + ")";
      ok = false;
    }
  }
  if (ok) {
    result.rowsAffected = sqlite3_changes64(db_);
    result.lastInsertRowId = sqlite3_last_insert_rowid(db_);
  }
  // Done with the statement before any callback, so that statements issued
  // from the callback (the same text included) run on a clean slate.
  sqlite3_reset(st);
  sqlite3_clear_bindings(st);
  return ok;
}

void DataBaseControl::executeNextSql(SqlObject& o) {
  SqlResult result;
  std::string error;
  bool ok = run(o, result, &error);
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
  rt::trace("DataBaseControl: " + error + " in: " + o.sql);
  if (o.cancelFunction) {
    try {
      o.cancelFunction();
    } catch (...) {
      rt::trace("DataBaseControl: the cancel callback failed in: " + o.sql);
    }
  }
}

// --- versionsTable -------------------------------------------------------------------

void DataBaseControl::selectVersion(const std::string& versionNumber, ResultFunction r,
                                    CancelFunction c) {
  addSql(sql::selectVersion, {versionNumber}, std::move(r), std::move(c));
}

void DataBaseControl::replaceVersion(const std::string& versionNumber, ResultFunction r,
                                     CancelFunction c) {
  addSql(sql::replaceVersion, {"versions", versionNumber}, std::move(r), std::move(c));
}

// --- userTable -------------------------------------------------------------------------

void DataBaseControl::selectLastUser(const std::string& guestUserName, ResultFunction r,
                                     CancelFunction c) {
  ResultFunction reveal = [this, r = std::move(r)](const SqlResult& stored) {
    SqlResult clear = stored;
    for (auto& row : clear.data) {
      if (SqlValue* password = row.find("password")) {
        auto opened = openPassword(*password);
        if (!opened && !password->isNull()) {
          rt::trace("DataBaseControl: a stored password cannot be read; it is left empty");
        }
        *password = SqlValue(opened.value_or(std::string()));
      }
    }
    if (r) r(clear);
  };
  addSql(sql::selectLastUser, {guestUserName}, std::move(reveal), std::move(c));
}

void DataBaseControl::selectUserPreferencesByPassword(const std::string& userName,
                                                      const std::string& password, ResultFunction r,
                                                      CancelFunction c) {
  // The sealed form differs on every write, so the password is compared here
  // rather than in the statement, in constant time over fixed-length digests.
  ResultFunction match = [this, password, r = std::move(r)](const SqlResult& stored) {
    unsigned char given[crypto_generichash_BYTES];
    crypto_generichash(given, sizeof given, reinterpret_cast<const unsigned char*>(password.data()),
                       password.size(), nullptr, 0);
    SqlResult matching;
    for (const auto& row : stored.data) {
      auto opened = openPassword(row["password"]);
      if (!opened) continue;
      unsigned char kept[crypto_generichash_BYTES];
      crypto_generichash(kept, sizeof kept, reinterpret_cast<const unsigned char*>(opened->data()),
                         opened->size(), nullptr, 0);
      sodium_memzero(opened->data(), opened->size());
      if (sodium_memcmp(given, kept, sizeof given) != 0) continue;
      SqlRow out;
      for (const auto& column : row.columns) {
        if (column.first != "password") out.columns.push_back(column);
      }
      matching.data.push_back(std::move(out));
    }
    if (r) r(matching);
  };
  addSql(sql::selectUserPreferencesWithPassword, {userName}, std::move(match), std::move(c));
}

void DataBaseControl::selectUserPreferences(const std::string& userName, ResultFunction r,
                                            CancelFunction c) {
  addSql(sql::selectUserPreferences, {userName}, std::move(r), std::move(c));
}

void DataBaseControl::updateUserLogin(const std::string& userName, const std::string& password,
                                      bool rememberPassword, ResultFunction r, CancelFunction c) {
  addSql(sql::updateUserLogin, {sealPassword(password), rememberPassword, userName}, std::move(r),
         std::move(c));
}

void DataBaseControl::replaceUser(const User& user, ResultFunction r, CancelFunction c) {
  addSql(sql::replaceUser,
         {user.name, sealPassword(user.password), user.rememberPassword, user.autoDownUnderWifi,
          user.lessonArrangementCount, user.lessonReviewCount, user.autoPlayAudioAtBackground},
         std::move(r), std::move(c));
}

void DataBaseControl::updateUserAutoDownUnderWifi(const std::string& userName,
                                                  bool autoDownUnderWifi, ResultFunction r,
                                                  CancelFunction c) {
  addSql(sql::updateUserAutoDownUnderWifi, {autoDownUnderWifi, userName}, std::move(r),
         std::move(c));
}

void DataBaseControl::updateUserLessonArrangementCount(const std::string& userName,
                                                       int lessonArrangementCount, ResultFunction r,
                                                       CancelFunction c) {
  addSql(sql::updateUserLessonArrangementCount, {lessonArrangementCount, userName}, std::move(r),
         std::move(c));
}

void DataBaseControl::updateUserLessonReviewCount(const std::string& userName,
                                                  int lessonReviewCount, ResultFunction r,
                                                  CancelFunction c) {
  addSql(sql::updateUserLessonReviewCount, {lessonReviewCount, userName}, std::move(r),
         std::move(c));
}

// --- lessonTable -----------------------------------------------------------------------

void DataBaseControl::selectUpcomingLessonKeys(const std::string& userName, int count,
                                               ResultFunction r, CancelFunction c) {
  addSql(sql::selectUpcomingLessonKeys, {userName, count}, std::move(r), std::move(c));
}

void DataBaseControl::selectPastLessonKeys(const std::string& userName, int count, ResultFunction r,
                                           CancelFunction c) {
  addSql(sql::selectPastLessonKeys, {userName, count}, std::move(r), std::move(c));
}

void DataBaseControl::selectLessonId(int lessonId, ResultFunction r, CancelFunction c) {
  addSql(sql::selectLessonId, {lessonId}, std::move(r), std::move(c));
}

void DataBaseControl::updateLesson(const Lesson& lesson, const std::string& userName,
                                   ResultFunction r, CancelFunction c) {
  addSql(sql::updateLesson,
         {lesson.duration, sqlDateText(lesson.dateDate), lesson.state, lesson.remark, userName,
          idOf(lesson.course), idOf(lesson.teacher), sqlDateText(lesson.lastUpdateTime), lesson.id},
         std::move(r), std::move(c));
}

void DataBaseControl::insertLesson(const Lesson& lesson, const std::string& userName,
                                   ResultFunction r, CancelFunction c) {
  addSql(sql::insertLesson,
         {lesson.id, lesson.duration, sqlDateText(lesson.dateDate), lesson.state, lesson.remark,
          userName, false, false, idOf(lesson.course), idOf(lesson.teacher),
          sqlDateText(lesson.lastUpdateTime)},
         std::move(r), std::move(c));
}

void DataBaseControl::deleteLesson(int lessonId, ResultFunction r, CancelFunction c) {
  addSql(sql::deleteLesson, {lessonId}, std::move(r), std::move(c));
}

void DataBaseControl::selectUpcomingLessons(const std::string& userName, int count,
                                            ResultFunction r, CancelFunction c) {
  addSql(sql::selectUpcomingLessons, {userName, count}, std::move(r), std::move(c));
}

void DataBaseControl::selectPastLessons(const std::string& userName, int count, ResultFunction r,
                                        CancelFunction c) {
  addSql(sql::selectPastLessons, {userName, count}, std::move(r), std::move(c));
}

void DataBaseControl::updateLessonHourClock(int lessonId, ResultFunction r, CancelFunction c) {
  addSql(sql::updateLessonHourClock, {true, lessonId}, std::move(r), std::move(c));
}

void DataBaseControl::updateLessonDateClock(int lessonId, ResultFunction r, CancelFunction c) {
  addSql(sql::updateLessonDateClock, {true, lessonId}, std::move(r), std::move(c));
}

// --- teacherTable ----------------------------------------------------------------------

void DataBaseControl::selectTeacherId(int teacherId, ResultFunction r, CancelFunction c) {
  addSql(sql::selectTeacherId, {teacherId}, std::move(r), std::move(c));
}

void DataBaseControl::updateTeacher(const Teacher& teacher, ResultFunction r, CancelFunction c) {
  addSql(sql::updateTeacher, {teacher.name, teacher.iconUrl, false, teacher.id}, std::move(r),
         std::move(c));
}

void DataBaseControl::insertTeacher(const Teacher& teacher, ResultFunction r, CancelFunction c) {
  addSql(sql::insertTeacher, {teacher.id, teacher.name, teacher.iconUrl, 0}, std::move(r),
         std::move(c));
}

void DataBaseControl::selectTeacher(int teacherId, ResultFunction r, CancelFunction c) {
  addSql(sql::selectTeacher, {teacherId}, std::move(r), std::move(c));
}

void DataBaseControl::updateTeacherLoadComplete(int teacherId, ResultFunction r, CancelFunction c) {
  addSql(sql::updateTeacherLoadComplete, {true, teacherId}, std::move(r), std::move(c));
}

// --- courseTable -----------------------------------------------------------------------

void DataBaseControl::selectCourseId(int courseId, ResultFunction r, CancelFunction c) {
  addSql(sql::selectCourseId, {courseId}, std::move(r), std::move(c));
}

void DataBaseControl::updateCourse(const Course& course, ResultFunction r, CancelFunction c) {
  addSql(sql::updateCourse, {course.courseTitle, course.classTitle, course.id}, std::move(r),
         std::move(c));
}

void DataBaseControl::insertCourse(const Course& course, ResultFunction r, CancelFunction c) {
  addSql(sql::insertCourse, {course.id, course.courseTitle, course.classTitle}, std::move(r),
         std::move(c));
}

void DataBaseControl::selectCourse(int courseId, ResultFunction r, CancelFunction c) {
  addSql(sql::selectCourse, {courseId}, std::move(r), std::move(c));
}

// --- resourceTable ---------------------------------------------------------------------

void DataBaseControl::selectResourceLoadState(const std::string& resourceName, ResultFunction r,
                                              CancelFunction c) {
  addSql(sql::selectResourceLoadState, {resourceName}, std::move(r), std::move(c));
}

void DataBaseControl::updateResource(const Resource& resource, int foreignKey, ResultFunction r,
                                     CancelFunction c) {
  if (resource.type == ResourceTypeManager::Audio) {
    addSql(sql::updateRecording,
           {resource.size, resource.url.value_or(std::string()), foreignKey, resource.name},
           std::move(r), std::move(c));
  } else {
    addSql(sql::updateDeck, {resource.size, foreignKey, resource.name}, std::move(r), std::move(c));
  }
}

void DataBaseControl::insertResource(const Resource& resource, int foreignKey, ResultFunction r,
                                     CancelFunction c) {
  const std::string url =
      resource.type == ResourceTypeManager::Audio ? resource.url.value_or(std::string()) : "";
  addSql(sql::insertResource,
         {resource.name, resource.type, resource.size, url, Resource::NotLoaded, foreignKey},
         std::move(r), std::move(c));
}

void DataBaseControl::selectLessonResources(int lessonId, ResultFunction r, CancelFunction c) {
  addSql(sql::selectOwnedResources, {lessonId, ResourceTypeManager::Audio}, std::move(r),
         std::move(c));
}

void DataBaseControl::selectCourseResources(int courseId, ResultFunction r, CancelFunction c) {
  addSql(sql::selectOwnedResources, {courseId, ResourceTypeManager::Pdf}, std::move(r),
         std::move(c));
}

void DataBaseControl::updateResourceLoadState(const std::string& resourceName, int loadState,
                                              ResultFunction r, CancelFunction c) {
  addSql(sql::updateResourceLoadState, {loadState, resourceName}, std::move(r), std::move(c));
}

void DataBaseControl::resetResourceLoadState(const std::string& resourceName, ResultFunction r,
                                             CancelFunction c) {
  addSql(sql::resetResourceLoadState, {Resource::NotLoaded, resourceName}, std::move(r),
         std::move(c));
}

// --- imageTable ------------------------------------------------------------------------

void DataBaseControl::selectImageLoadComplete(const std::string& imageName, ResultFunction r,
                                              CancelFunction c) {
  addSql(sql::selectImageLoadComplete, {imageName}, std::move(r), std::move(c));
}

void DataBaseControl::updateImage(const Image& image, const std::string& resourceName,
                                  ResultFunction r, CancelFunction c) {
  addSql(sql::updateImage, {image.page, image.url, image.size, resourceName, image.name},
         std::move(r), std::move(c));
}

void DataBaseControl::insertImage(const Image& image, const std::string& resourceName,
                                  ResultFunction r, CancelFunction c) {
  addSql(sql::insertImage, {image.name, image.page, image.url, image.size, 0, resourceName},
         std::move(r), std::move(c));
}

void DataBaseControl::selectImages(const std::string& resourceName, ResultFunction r,
                                   CancelFunction c) {
  addSql(sql::selectImages, {resourceName}, std::move(r), std::move(c));
}

}  // namespace quorvia
