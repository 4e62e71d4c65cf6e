#pragma once

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "object/Activity.h"
#include "object/SqlObject.h"
#include "runtime/app/Application.h"
#include "runtime/io/Files.h"
#include "runtime/testing/Harness.h"
#include "support/ScopedTimeZone.h"
#include "util/CoursewareController.h"
#include "util/DataBaseControl.h"
#include "util/DownLoadControl.h"

namespace quorvia::testing {

// A fresh documents directory and test clock per test, and a database opened on it.
class DataBaseTest : public ::testing::Test {
 protected:
  void SetUp() override {
    DataBaseControl::resetInstance();
    documents = rt::testing::makeTempDir("quorvia-db-");
    start();
  }
  void TearDown() override {
    dropDownLoadControl();
    DataBaseControl::resetInstance();
    harness.reset();
    rt::testing::removeTree(documents);
  }

  // A (second) start of the application on the same documents directory.
  void start() {
    dropDownLoadControl();
    DataBaseControl::resetInstance();
    harness.reset();
    rt::testing::HarnessOptions options;
    options.documentsDirectory = documents;
    harness = std::make_unique<rt::testing::Harness>(options);
  }

  DataBaseControl& db() { return DataBaseControl::getInstance(); }
  // The download manager of this test's application, made at the first use
  // (it detects the network then).
  DownLoadControl& downLoadControl() {
    if (!downLoadControl_) downLoadControl_ = std::make_unique<DownLoadControl>(activity);
    return *downLoadControl_;
  }
  // The courseware controller on that download manager.
  CoursewareController& courseware() {
    if (!courseware_)
      courseware_ = std::make_unique<CoursewareController>(activity, downLoadControl());
    return *courseware_;
  }
  void dropDownLoadControl() {
    courseware_.reset();
    downLoadControl_.reset();
  }
  const rt::Files& files() { return harness->app().files(); }

  // Runs a statement and returns its rows; fails the test when it does not succeed.
  std::vector<SqlRow> query(const std::string& sql, std::vector<SqlValue> parameters = {}) {
    std::vector<SqlRow> rows;
    bool done = false;
    db().addSql(sql, std::move(parameters), [&](const SqlResult& r) {
      rows = r.data;
      done = true;
    });
    EXPECT_TRUE(done) << sql;
    return rows;
  }

  // Rows of a named operation, called with a result callback that keeps them.
  template <class Op>
  std::vector<SqlRow> rowsOf(Op op) {
    std::vector<SqlRow> rows;
    bool done = false;
    op([&](const SqlResult& r) {
      rows = r.data;
      done = true;
    });
    EXPECT_TRUE(done);
    return rows;
  }

  void setLocalNow(int y, int mo, int d, int h, int mi, int s, int ms = 0) {
    rt::LocalDateTime t;
    t.year = y;
    t.month = mo;
    t.day = d;
    t.hour = h;
    t.minute = mi;
    t.second = s;
    t.millisecond = ms;
    harness->clock().setLocalTime(t);
  }

  // The application state, fresh for each test, and the input lock as a
  // control that has started a change holds it.
  Activity activity;
  InputLock::Token held;
  std::string documents;
  std::unique_ptr<rt::testing::Harness> harness;
  std::unique_ptr<DownLoadControl> downLoadControl_;
  std::unique_ptr<CoursewareController> courseware_;
};

inline rt::LocalDateTime localTime(int y, int mo, int d, int h, int mi, int s) {
  rt::LocalDateTime t;
  t.year = y;
  t.month = mo;
  t.day = d;
  t.hour = h;
  t.minute = mi;
  t.second = s;
  return t;
}

// Tests of local wall-clock times run in a time zone with daylight saving
// time, so that local times and UTC differ and some local times do not exist.
using testsupport::ScopedTimeZone;

}  // namespace quorvia::testing
