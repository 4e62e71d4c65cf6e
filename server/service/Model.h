// What the service knows: teachers, accounts and their lessons with courses, decks and
// recordings. Read from and written as JSON (the fixture format, see server/README.md).
#pragma once

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "service/DateText.h"

namespace quorvia::service {

struct TeacherInfo {
  int id = 0;
  std::string name;
  bool portrait = true;  // false: the feed carries an empty IconUrl
  std::string fault;     // fault modes written into the portrait's address, e.g. "cut"
};

struct DeckInfo {
  std::string name;                // unique over all items
  std::string title;               // drawn on every page; decks with equal titles share files
  std::string theme;               // vocabulary set of the drawn pages ("" = generic)
  int pageCount = 0;               // pages drawn as slides
  std::vector<int64_t> pageSizes;  // when set: plain pages of exactly these byte sizes
  std::string fault;

  int pages() const { return pageSizes.empty() ? pageCount : static_cast<int>(pageSizes.size()); }
};

struct RecordingInfo {
  std::string name;             // unique over all items
  int64_t size = 0;             // bytes of the MP3 file
  std::string kind = "speech";  // "speech" or "music"
  std::string fault;
};

struct CourseInfo {
  int id = 0;
  std::string courseTitle;
  std::string classTitle;
  std::vector<DeckInfo> decks;
};

struct LessonInfo {
  int id = 0;
  LocalTime start = 0;
  int duration = 45;
  int state = 1;
  std::string remark;
  int teacherId = 0;  // 0: no teacher element
  std::optional<CourseInfo> course;
  std::vector<RecordingInfo> recordings;
  LocalTime lastUpdate = 0;
  uint64_t revision = 0;  // raised by every change while the service runs; not stored
};

struct AccountInfo {
  std::string name;
  std::string password;  // demo and fixture accounts only; registrations keep a hash
  bool guest = false;    // name and password come from the service's settings
  std::vector<LessonInfo> lessons;
  uint64_t version = 0;  // raised by every change of its lessons; not stored
};

class ServiceModel {
 public:
  ServiceModel() = default;
  // Copies keep their own index of decks and recordings.
  ServiceModel(const ServiceModel& other);
  ServiceModel& operator=(const ServiceModel& other);
  ServiceModel(ServiceModel&&) = default;
  ServiceModel& operator=(ServiceModel&&) = default;

  std::vector<TeacherInfo> teachers;
  std::vector<AccountInfo> accounts;
  std::string created;  // when the model was made, for the record

  // Reads the fixture format. Relative times ("startsIn", "updatedAgo") count from `now`.
  // Returns false and fills `error` on a malformed document.
  bool fromJson(const std::string& text, LocalTime now, std::string& error);
  std::string toJson() const;
  // One lesson in the fixture format; a teacher given inline is added to `teachers`.
  static std::optional<LessonInfo> lessonFromJson(const std::string& text, LocalTime now,
                                                  std::vector<TeacherInfo>& teachers,
                                                  std::string& error);

  const TeacherInfo* teacher(int id) const;
  AccountInfo* account(const std::string& name);
  AccountInfo* guestAccount();

  // Index of decks by (course id, deck name) and recordings by (lesson id, name), for the
  // file addresses. Rebuilt after every change of the lessons.
  void reindex();
  const DeckInfo* deck(int courseId, const std::string& name) const;
  const RecordingInfo* recording(int lessonId, const std::string& name) const;
  // The accounts whose lessons hold that deck or recording.
  std::vector<const AccountInfo*> deckOwners(int courseId, const std::string& name) const;
  std::vector<const AccountInfo*> recordingOwners(int lessonId, const std::string& name) const;

 private:
  template <typename Item>
  struct Indexed {
    const Item* item = nullptr;
    std::vector<const AccountInfo*> owners;
  };
  std::map<std::pair<int, std::string>, Indexed<DeckInfo>> decks_;
  std::map<std::pair<int, std::string>, Indexed<RecordingInfo>> recordings_;
};

}  // namespace quorvia::service
