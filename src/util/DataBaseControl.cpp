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
  seal_.loadDeviceKey(app.settings().resolvedConfigDirectory() + "/" + deviceKeyFileName);

  if (!files.exists(relative)) {
    std::string error;
    if (!files.write(relative, std::vector<uint8_t>{}, &error)) {
      rt::trace("DataBaseControl: cannot open " + path_ + ": " + error);
      return;
    }
  }
  const auto schema = DataBaseSchema::statements();
  std::string error;
  if (!openConnection(path_, std::vector<const char*>(schema.begin(), schema.end()), &error)) {
    rt::trace("DataBaseControl: cannot open " + path_ + ": " + error);
  }
}

}  // namespace quorvia
