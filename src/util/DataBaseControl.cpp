#include "util/DataBaseControl.h"

#include <memory>
#include <vector>

#include "object/Activity.h"
#include "runtime/app/Application.h"
#include "runtime/io/Files.h"
#include "util/database/DataBaseSchema.h"

namespace quorvia {
DataBaseControl& DataBaseControl::getInstance() {
  if (!rt::Application::exists()) {
    // Without an application there is no documents folder: a connection that
    // stays closed, so every statement traces "error".
    static DataBaseControl closed;
    return closed;
  }
  return rt::Application::current().service<DataBaseControl>([] {
    std::unique_ptr<DataBaseControl> db(new DataBaseControl());
    db->open();
    return db;
  });
}

void DataBaseControl::resetInstance() {
  if (rt::Application::exists()) rt::Application::current().dropService<DataBaseControl>();
}

// The tables only keep references to the runner and the seal; neither is used
// before open().
DataBaseControl::DataBaseControl()
    : VersionsTable(runner()),
      UserTable(runner(), seal_),
      LessonTable(runner()),
      TeacherTable(runner()),
      CourseTable(runner()),
      ResourceTable(runner()),
      ImageTable(runner()) {}

DataBaseControl::~DataBaseControl() = default;

void DataBaseControl::open() {
  if (!rt::Application::exists()) {
    rt::trace("DataBaseControl: cannot open the database: no application is running");
    return;
  }
  auto& app = rt::Application::current();
  const rt::Files& files = app.files();
  const std::string relative = std::string(StorageFolder) + fileName;
  auto resolved = files.resolve(relative);
  if (!resolved) {
    rt::trace("DataBaseControl: cannot open " + relative +
              ": the path leaves the documents directory");
    return;
  }
  path_ = *resolved;
  deactivated_ = app.onDeactivate([this] { checkpoint(); });
  seal_.loadDeviceKey(app.settings().resolvedConfigDirectory() + "/" + deviceKeyFileName);

  if (!files.exists(relative)) {
    std::string error;
    if (!files.write(relative, std::vector<uint8_t>{}, &error)) {
      rt::trace("DataBaseControl: cannot open " + path_ + ": " + error);
      return;
    }
  }
  const auto schema = DataBaseSchema::statements();
  const std::vector<const char*> setup(schema.begin(), schema.end());
  std::string error;
  bool damaged = false;
  if (openConnection(path_, setup, &error, &damaged)) {
    migrate();
    return;
  }
  rt::trace("DataBaseControl: open " + path_ + ": " + error);
  if (!damaged) return;
  // A damaged file would refuse every sign-in: it is kept aside (with its
  // write-ahead log) and a new database is made in its place. The
  // courseware files stay; the loader finds them again.
  std::string why;
  auto aside = rt::Files::moveAside(path_, &why);
  if (!aside) {
    rt::trace("DataBaseControl: keep aside " + path_ + ": " + why);
    return;
  }
  for (const char* companion : {"-wal", "-shm"}) {
    auto companionPath = files.resolve(relative + companion);
    if (!companionPath || !files.exists(relative + companion)) continue;
    if (!rt::Files::moveAside(*companionPath, &why)) {
      rt::trace("DataBaseControl: keep aside " + *companionPath + ": " + why);
    }
  }
  rt::trace("DataBaseControl: " + path_ + " was damaged; kept aside as " + *aside +
            ", a new database is made");
  if (!openConnection(path_, setup, &error)) {
    rt::trace("DataBaseControl: open " + path_ + ": " + error);
    return;
  }
  migrate();
}

void DataBaseControl::migrate() {
  // The columns added since the first version, each with its default.
  bool hasAllowOffline = false;
  bool read = false;
  addSql("PRAGMA table_info(userTable)", {}, [&](const SqlResult& r) {
    read = true;
    for (const auto& row : r.data) {
      if (row.getText("name") == "allowOffline") hasAllowOffline = true;
    }
  });
  if (!read) {
    rt::trace("DataBaseControl: migrate " + path_ + ": the columns of userTable cannot be read");
    return;
  }
  if (!hasAllowOffline) {
    addSql(DataBaseSchema::userTableAllowOffline);
    rt::trace("DataBaseControl: " + path_ + ": userTable has the column allowOffline now");
  }

  // The lessons' index with every column read (built once over the stored
  // lessons); the narrower one it replaces goes only once it stands.
  bool indexed = false;
  addSql(DataBaseSchema::lessonTableRowsIndex, {},
         [&indexed](const SqlResult&) { indexed = true; });
  if (!indexed) {
    rt::trace("DataBaseControl: migrate " + path_ +
              ": the lessons' index cannot be made; the lessons are read without it");
    return;
  }
  bool oldIndex = false;
  addSql("SELECT name FROM sqlite_master WHERE type = 'index' AND name = ?",
         {DataBaseSchema::lessonTableOldIndex},
         [&oldIndex](const SqlResult& r) { oldIndex = !r.data.empty(); });
  if (oldIndex) {
    addSql(DataBaseSchema::dropLessonTableOldIndex);
    rt::trace("DataBaseControl: " + path_ + ": the lessons are indexed with every column read now");
  }
}

}  // namespace quorvia
