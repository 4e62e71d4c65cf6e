#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "runtime/app/Clock.h"

#include <pugixml.hpp>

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
// Each row is written by one insert that updates the stored row when its key
// exists (leaving load states, reminder flags and storage order as they are),
// on statements prepared once per import; the record being written travels as
// an argument, nothing of it is kept in members.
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

  // Lessons are stored as the account's of `owner` (the signed-in user's name).
  explicit XmlParse(std::string owner = {});
  ~XmlParse();
  XmlParse(const XmlParse&) = delete;
  XmlParse& operator=(const XmlParse&) = delete;
  std::string owner;

  // Parses the answer text and imports it.
  ImportResult importActivityXml(const std::string& xml);
  ImportResult importActivityXml(const pugi::xml_document& xml);
  // The same; true only when the feed is stored.
  bool parseActivityXml(const std::string& xml);
  // Imports a parsed feed. A feed without `Lessons` changes nothing.
  void parseActivityXml(const pugi::xml_document& xml);

  // The same import spread over frames, for the sign-in: beginImport() starts
  // the transaction (Ok with nothing to do for a feed without lessons),
  // importSome() writes lessons until `budgetMs` of work has passed (one at
  // least) and says whether the feed is done, finishImport() ends the
  // transaction and says how it went. The document must live until then.
  ImportResult beginImport(const pugi::xml_document& xml);
  bool importSome(double budgetMs);
  ImportResult finishImport();

  // Local wall-clock fields as "YYYY-MM-DD HH:MM:SS"; unset gives unset.
  static std::optional<std::string> toSqlDate(const std::optional<rt::LocalDateTime>& dateVal);

  // A date-time text of the feed, "YYYY-MM-DD HH:MM:SS" in local time, read
  // as rt::LocalDateTime::fromFeedText reads it; unset when it cannot be read.
  static std::optional<rt::LocalDateTime> parseDate(std::string_view text);
  // A number of the feed: surrounding white space ignored, a fraction cut off
  // toward zero, anything that is not a number gives 0.
  static int64_t parseNumber(std::string_view text);

 private:
  struct Writes;
  // The import under way: its statements and the next Lesson element.
  std::unique_ptr<Writes> writes_;
  pugi::xml_node next_;
  bool importing_ = false;
  static void importLesson(Writes& writes, const pugi::xml_node& element);
  static void importTeacher(Writes& writes, const pugi::xml_node& element, Teacher& teacher);
  static void importCourse(Writes& writes, const pugi::xml_node& element,
                           const std::shared_ptr<Course>& course);
  static void importDeck(Writes& writes, const pugi::xml_node& element,
                         const std::shared_ptr<Course>& course);
  static void importRecording(Writes& writes, const pugi::xml_node& element,
                              const std::shared_ptr<Lesson>& lesson);
};

}  // namespace quorvia
