#pragma once

#include <string>

#include "object/SqlObject.h"
#include "runtime/event/Connection.h"
#include "util/database/CourseTable.h"
#include "util/database/ImageTable.h"
#include "util/database/LessonTable.h"
#include "util/database/PasswordSeal.h"
#include "util/database/ResourceTable.h"
#include "util/database/SqlRunner.h"
#include "util/database/TeacherTable.h"
#include "util/database/UserTable.h"
#include "util/database/VersionsTable.h"

namespace quorvia {

// The single connection to the local database "database/quorvia.db" in the
// storage folder, and the executor of every statement of the program.
//
// The layer lives in util/database/, one job to a file:
//   SqlRunner       runs statements (binding, cached statements, callbacks, traces)
//   ClockVfs        SQLite's "now" from the runtime clock
//   PasswordSeal    the password sealed under the device key
//   DataBaseSchema  the tables and indexes
//   *Table          each table's statements and named operations
// Every value is bound.
class DataBaseControl : public SqlRunner,
                        public VersionsTable,
                        public UserTable,
                        public LessonTable,
                        public TeacherTable,
                        public CourseTable,
                        public ResourceTable,
                        public ImageTable {
 public:
  static constexpr const char* fileName = "database/quorvia.db";
  static constexpr const char* deviceKeyFileName = "device.key";

  // The running application's instance (one of its services), opened at the
  // first call; each application opens its own.
  static DataBaseControl& getInstance();
  // Closes the running application's connection; the next getInstance() opens
  // the file again.
  static void resetInstance();

  ~DataBaseControl();
  DataBaseControl(const DataBaseControl&) = delete;
  DataBaseControl& operator=(const DataBaseControl&) = delete;

  // Absolute path of the database file (empty when it could not be resolved).
  const std::string& filePath() const { return path_; }

 private:
  DataBaseControl();
  void open();
  // Brings a database of an earlier version to today's tables.
  void migrate();
  SqlRunner& runner() { return *this; }

  PasswordSeal seal_;
  std::string path_;
  // The write-ahead log is copied into the database file when the
  // application goes to the background (it may be ended there).
  rt::Connection deactivated_;
};

}  // namespace quorvia
