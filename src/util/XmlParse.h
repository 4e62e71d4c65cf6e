#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "object/SqlObject.h"
#include "runtime/app/Clock.h"

namespace pugi {
class xml_document;
class xml_node;
}  // namespace pugi

namespace quorvia {

class Lesson;
class Teacher;
class Course;
class Resource;
class Image;

// Writes the lesson feed of a sign-in answer into the local database: lessons,
// their teachers and courses, the courses' decks with their pages and the
// lessons' recordings. It only writes; the lists are rebuilt from the database
// afterwards (DataBaseParse). Make a new one for each feed.
//
// Every row is looked up by its key first; the look-up's callback runs at once,
// inside the statement, and writes the row: a found row is updated, a missing
// one inserted. The record being written waits in the matching now* member.
//
// A feed is imported as one transaction: a reader sees all of it or none, and
// an import cut short (a crash, a killed process) leaves the database as it
// was. A statement that fails inside is traced and skipped and the rest goes
// on; a failure to write (a full disk) ends the import and keeps nothing of it.
class XmlParse {
 public:
  enum class ImportResult {
    Ok,           // the feed is stored
    NotXml,       // the answer is not well-formed XML; nothing changed
    StorageFull,  // the storage is full; nothing of the feed was kept
    Failed,       // another failure to write, or no database; nothing of the feed was kept
  };
  // What the sign-in shows when the storage is full.
  static constexpr const char* storageFullMessage = "存储空间不足，请清理后重试";

  // Parses the answer text and imports it.
  ImportResult importActivityXml(const std::string& xml);
  ImportResult importActivityXml(const pugi::xml_document& xml);
  // The same; true only when the feed is stored.
  bool parseActivityXml(const std::string& xml);
  // Imports a parsed feed. A feed without `Lessons` changes nothing.
  void parseActivityXml(const pugi::xml_document& xml);

  // Look-up callbacks: a row in the result means update, none means insert.
  void updateTeacherTable(const SqlResult& result);
  void updateImageTable(const SqlResult& result);
  void updatePdfResourceTable(const SqlResult& result);
  void updateCourseTable(const SqlResult& result);
  void updateSoundResourceTable(const SqlResult& result);
  void updateLessonTable(const SqlResult& result);

  // Local wall-clock fields as "YYYY-MM-DD HH:MM:SS"; unset gives unset.
  static std::optional<std::string> toSqlDate(const std::optional<rt::LocalDateTime>& dateVal);

  // A date-time text of the feed, "YYYY-MM-DD HH:MM:SS" in local time, read
  // as rt::LocalDateTime::fromFeedText reads it; unset when it cannot be read.
  static std::optional<rt::LocalDateTime> parseDate(std::string_view text);
  // A number of the feed: surrounding white space ignored, a fraction cut off
  // toward zero, anything that is not a number gives 0.
  static int64_t parseNumber(std::string_view text);

  std::shared_ptr<Lesson> nowLesson;
  std::shared_ptr<Teacher> nowTeacher;
  std::shared_ptr<Course> nowCourse;
  std::shared_ptr<Resource> nowPdfResource;
  std::shared_ptr<Image> nowImage;
  std::shared_ptr<Resource> nowSoundResource;

 private:
  void importLesson(const pugi::xml_node& element);
  void importTeacher(const pugi::xml_node& element);
  void importCourse(const pugi::xml_node& element);
  void importDeck(const pugi::xml_node& element);
  void importRecording(const pugi::xml_node& element);
};

}  // namespace quorvia
