// The write-ahead log: commits only append to it; it is copied into the
// database file when asked (a quiet moment), when it grows past its limit, and
// at close, and nothing committed is lost on the way.
#include <gtest/gtest.h>
#include <sqlite3.h>

#include <cstdint>
#include <filesystem>
#include <pugixml.hpp>
#include <string>

#include "sync_fixture.h"

namespace quorvia::testing {
namespace {

namespace fs = std::filesystem;

class WriteAheadLog : public DataBaseTest {
 protected:
  void SetUp() override {
    DataBaseTest::SetUp();
    query("CREATE TABLE filler (id INTEGER PRIMARY KEY, body BLOB)");
  }
  // Commits `count` rows of about 4 KB each (a page or so each), one statement each.
  void fill(int count) {
    for (int i = 0; i < count; ++i) {
      query("INSERT INTO filler (body) VALUES (randomblob(?))", {4000});
    }
  }
  // Rows of the table as the database file alone holds them, without its log:
  // what a copy of the file (or a crash that loses the log) would keep.
  int rowsInFileAlone(const char* table) {
    const std::string copy = documents + "/alone.db";
    fs::remove(copy);
    fs::copy_file(db().filePath(), copy);
    sqlite3* other = nullptr;
    int n = -1;
    if (sqlite3_open_v2(copy.c_str(), &other, SQLITE_OPEN_READWRITE, nullptr) == SQLITE_OK) {
      sqlite3_stmt* st = nullptr;
      const std::string sql = std::string("SELECT COUNT(*) FROM ") + table;
      if (sqlite3_prepare_v2(other, sql.c_str(), -1, &st, nullptr) == SQLITE_OK &&
          sqlite3_step(st) == SQLITE_ROW) {
        n = sqlite3_column_int(st, 0);
      } else {
        n = 0;  // the table itself is still only in the log
      }
      sqlite3_finalize(st);
    }
    sqlite3_close(other);
    for (const char* end : {"", "-wal", "-shm"}) fs::remove(copy + end);
    return n;
  }
  std::uintmax_t logBytes() {
    std::error_code ec;
    auto size = fs::file_size(db().filePath() + "-wal", ec);
    return ec ? 0 : size;
  }
};

TEST_F(WriteAheadLog, CommitsStayInTheLogUntilACheckpointCopiesThemIntoTheFile) {
  ASSERT_TRUE(db().checkpoint());
  // More pages than SQLite would have let the log hold before copying it by itself.
  fill(1200);
  EXPECT_GE(db().walPages(), 1200);
  EXPECT_EQ(rowsInFileAlone("filler"), 0);

  EXPECT_TRUE(db().checkpoint());
  EXPECT_EQ(db().walPages(), 0);
  EXPECT_EQ(rowsInFileAlone("filler"), 1200);
  // An empty log: nothing to do, and done.
  EXPECT_TRUE(db().checkpoint());

  // The log starts over after a full copy instead of growing.
  const auto bytes = logBytes();
  fill(10);
  EXPECT_LT(db().walPages(), 100);
  EXPECT_EQ(logBytes(), bytes);
}

TEST_F(WriteAheadLog, ALogPastItsLimitIsCopiedAfterTheCommitThatTookItThere) {
  ASSERT_TRUE(db().checkpoint());
  fill(SqlRunner::kWalLimitPages + 600);
  // Copied once at the limit and started over: the log's file stays within
  // the limit and a commit.
  EXPECT_LT(db().walPages(), SqlRunner::kWalLimitPages);
  EXPECT_LT(logBytes(), static_cast<std::uintmax_t>(SqlRunner::kWalLimitPages + 8) * (4096 + 24));
  EXPECT_GE(rowsInFileAlone("filler"), SqlRunner::kWalLimitPages / 2);
}

TEST_F(WriteAheadLog, AnImportSpanningFramesIsCopiedOnlyOnceItHasEnded) {
  ASSERT_TRUE(db().checkpoint());
  FeedLesson lesson;
  lesson.id = 1;
  lesson.teacherId = 1;
  lesson.teacherName = "Teacher 1";
  lesson.courseId = 100;
  const std::string xml = feedXml({lesson});
  pugi::xml_document feed;
  ASSERT_TRUE(feed.load_buffer(xml.data(), xml.size()));
  XmlParse slices("anna");
  ASSERT_EQ(slices.beginImport(feed), XmlParse::ImportResult::Ok);
  EXPECT_FALSE(db().checkpoint());  // still writing: nothing is copied
  while (!slices.importSome(0)) {
  }
  ASSERT_EQ(slices.finishImport(), XmlParse::ImportResult::Ok);
  EXPECT_EQ(rowsInFileAlone("lessonTable"), 0);
  EXPECT_TRUE(db().checkpoint());
  EXPECT_EQ(rowsInFileAlone("lessonTable"), 1);
}

TEST_F(WriteAheadLog, TheLogIsCopiedWhenTheAppGoesToTheBackgroundAndAtClose) {
  ASSERT_TRUE(db().checkpoint());
  fill(50);
  harness->app().sendDeactivate();
  EXPECT_EQ(db().walPages(), 0);
  EXPECT_EQ(rowsInFileAlone("filler"), 50);

  fill(30);
  const std::string path = db().filePath();
  DataBaseControl::resetInstance();
  // Closed: the log has been copied and removed.
  EXPECT_FALSE(fs::exists(path + "-wal"));
  start();
  EXPECT_EQ(query("SELECT id FROM filler").size(), 80u);
}

}  // namespace
}  // namespace quorvia::testing
