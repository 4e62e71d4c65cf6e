#pragma once

#include <span>

namespace quorvia {

// The tables and indexes of "database/quorvia.db". The declared types are part
// of the file format ("Boolean" and "Date" get numeric affinity).
struct DataBaseSchema {
  static constexpr const char* userTable =
      "CREATE TABLE IF NOT EXISTS userTable (userName TEXT PRIMARY KEY, password TEXT, "
      "rememberPassword Boolean, autoDownUnderWifi Boolean, lessonArrangementCount INTEGER, "
      "lessonReviewCount INTEGER, autoPlayAudioAtBackground Boolean, lastLoginTime Date, "
      "allowOffline Boolean DEFAULT 0)";
  // A database made before offline use gets the column at start (off for
  // every stored account).
  static constexpr const char* userTableAllowOffline =
      "ALTER TABLE userTable ADD COLUMN allowOffline Boolean DEFAULT 0";
  static constexpr const char* lessonTable =
      "CREATE TABLE IF NOT EXISTS lessonTable (lessonId INTEGER PRIMARY KEY, duration INTEGER, "
      "dateDate Date, state INTEGER, remark TEXT, userName TEXT, dateClock Boolean, "
      "hourClock Boolean, courseId INTEGER, teacherId INTEGER, lastUpdateTime Date)";
  static constexpr const char* teacherTable =
      "CREATE TABLE IF NOT EXISTS teacherTable (teacherId INTEGER PRIMARY KEY, name TEXT, "
      "iconUrl TEXT, isLoadComplete Boolean)";
  static constexpr const char* courseTable =
      "CREATE TABLE IF NOT EXISTS courseTable (courseId INTEGER PRIMARY KEY, courseTitle TEXT, "
      "classTitle TEXT)";
  static constexpr const char* resourceTable =
      "CREATE TABLE IF NOT EXISTS resourceTable (resourceName TEXT PRIMARY KEY, type TEXT, "
      "size INTEGER, url TEXT, loadState INTEGER, dateDate Date, foreignKey INTEGER)";
  static constexpr const char* imageTable =
      "CREATE TABLE IF NOT EXISTS imageTable (imageName TEXT PRIMARY KEY, page INTEGER, url TEXT, "
      "size INTEGER, isLoadComplete Boolean, resourceName TEXT)";
  static constexpr const char* versionsTable =
      "CREATE TABLE IF NOT EXISTS versionsTable (versions TEXT PRIMARY KEY, versionNumber TEXT)";
  // The loader reads the pages of each deck and the items of each lesson and
  // course; without these a large account scans the whole table once per deck.
  // Equal keys stay in row order, so unordered reads keep the storage order.
  static constexpr const char* imageTableIndex =
      "CREATE INDEX IF NOT EXISTS imageTableResourceName ON imageTable (resourceName, page)";
  static constexpr const char* resourceTableIndex =
      "CREATE INDEX IF NOT EXISTS resourceTableForeignKey ON resourceTable (foreignKey, type)";
  // The lesson lists of an account in time order (equal times by id), holding
  // every column the sign-in and the loader read: both walk the index alone,
  // without a look-up in the table per lesson. Made by the migration at open
  // (a database of an earlier version has lessons to index, and a failure to
  // build it leaves the reads working, only slower).
  static constexpr const char* lessonTableRowsIndex =
      "CREATE INDEX IF NOT EXISTS lessonTableUserDateRows ON lessonTable (userName, dateDate, "
      "lessonId, duration, state, remark, dateClock, hourClock, courseId, teacherId, "
      "lastUpdateTime)";
  // The narrower index of earlier versions, which the one above replaces.
  static constexpr const char* lessonTableOldIndex = "lessonTableUserDate";
  static constexpr const char* dropLessonTableOldIndex = "DROP INDEX IF EXISTS lessonTableUserDate";

  // The tables and the indexes above, in the order they are created at open
  // (the lessons' index comes with the migration).
  static std::span<const char* const> statements() {
    static constexpr const char* all[] = {userTable,     lessonTable,     teacherTable,
                                          courseTable,   resourceTable,   imageTable,
                                          versionsTable, imageTableIndex, resourceTableIndex};
    return all;
  }
};

}  // namespace quorvia
