#pragma once

#include <array>
#include <memory>
#include <optional>
#include <string>
#include <unordered_map>
#include <vector>

#include "object/SqlObject.h"

struct sqlite3;
struct sqlite3_stmt;

namespace quorvia {

class User;
class Lesson;
class Teacher;
class Course;
class Resource;
class Image;

// The single connection to the local database "database/quorvia.db" in the
// storage folder, and the executor of every statement of the program.
//
// Statements run at once, one at a time, on the calling (user-interface)
// thread; the result callback runs before the call that issued the statement
// returns and may issue further statements, which run nested inside it. Each
// statement commits by itself. A failing statement, or a result callback that
// throws, is traced and its cancel callback called; the caller's next statement
// runs as usual. While the database cannot be opened, every statement traces
// "error" and calls neither callback.
//
// The password column holds the password sealed under a device key; the
// operations below seal it on write and open it on read, so callers only ever
// see clear text. Every value is bound.
class DataBaseControl {
 public:
  static constexpr const char* fileName = "database/quorvia.db";
  static constexpr const char* deviceKeyFileName = "device.key";

  // The single instance, opened at the first call. A new instance is opened
  // when the running application's documents directory has changed (tests).
  static DataBaseControl& getInstance();
  // Closes the connection; the next getInstance() opens the file again.
  static void resetInstance();

  ~DataBaseControl();
  DataBaseControl(const DataBaseControl&) = delete;
  DataBaseControl& operator=(const DataBaseControl&) = delete;

  bool isOpen() const { return db_ != nullptr; }
  // Absolute path of the database file (empty when it could not be resolved).
  const std::string& filePath() const { return path_; }

  // Runs one statement with its values bound to its placeholders.
  void addSql(std::string sql, std::vector<SqlValue> parameters = {},
              ResultFunction resultFunction = {}, CancelFunction cancelFunction = {});
  void addSql(SqlObject sqlObject);
  // Runs one statement now: bind, execute, hand the rows to resultFunction;
  // on failure trace and call cancelFunction.
  void executeNextSql(SqlObject& sqlObject);

  // --- versionsTable ------------------------------------------------------
  // Rows: versions, versionNumber.
  void selectVersion(const std::string& versionNumber, ResultFunction resultFunction = {},
                     CancelFunction cancelFunction = {});
  void replaceVersion(const std::string& versionNumber, ResultFunction resultFunction = {},
                      CancelFunction cancelFunction = {});

  // --- userTable ----------------------------------------------------------
  // The account that signed in last, other than the guest account. Rows (0 or 1):
  // userName, password (clear text), rememberPassword.
  void selectLastUser(const std::string& guestUserName, ResultFunction resultFunction = {},
                      CancelFunction cancelFunction = {});
  // The preferences of the account when the stored password equals `password`.
  // Rows (0 or 1): autoDownUnderWifi, lessonArrangementCount, lessonReviewCount,
  // autoPlayAudioAtBackground.
  void selectUserPreferencesByPassword(const std::string& userName, const std::string& password,
                                       ResultFunction resultFunction = {},
                                       CancelFunction cancelFunction = {});
  // The same four columns for the account.
  void selectUserPreferences(const std::string& userName, ResultFunction resultFunction = {},
                             CancelFunction cancelFunction = {});
  // Sets password, rememberPassword and lastLoginTime = now.
  void updateUserLogin(const std::string& userName, const std::string& password,
                       bool rememberPassword, ResultFunction resultFunction = {},
                       CancelFunction cancelFunction = {});
  // Inserts or replaces the account's row from the record, lastLoginTime = now.
  void replaceUser(const User& user, ResultFunction resultFunction = {},
                   CancelFunction cancelFunction = {});
  void updateUserAutoDownUnderWifi(const std::string& userName, bool autoDownUnderWifi,
                                   ResultFunction resultFunction = {},
                                   CancelFunction cancelFunction = {});
  void updateUserLessonArrangementCount(const std::string& userName, int lessonArrangementCount,
                                        ResultFunction resultFunction = {},
                                        CancelFunction cancelFunction = {});
  void updateUserLessonReviewCount(const std::string& userName, int lessonReviewCount,
                                   ResultFunction resultFunction = {},
                                   CancelFunction cancelFunction = {});

  // --- lessonTable --------------------------------------------------------
  // A lesson is upcoming when it starts at or after now (local time), past when
  // before; a lesson without a start is neither.
  // Rows: lessonId, lastUpdateTime; upcoming earliest first, at most `count`.
  void selectUpcomingLessonKeys(const std::string& userName, int count,
                                ResultFunction resultFunction = {},
                                CancelFunction cancelFunction = {});
  // Rows: lessonId, lastUpdateTime; past latest first, at most `count`.
  void selectPastLessonKeys(const std::string& userName, int count,
                            ResultFunction resultFunction = {}, CancelFunction cancelFunction = {});
  // Rows (0 or 1): lessonId.
  void selectLessonId(int lessonId, ResultFunction resultFunction = {},
                      CancelFunction cancelFunction = {});
  // Updates duration, dateDate, state, remark, userName, courseId (course->id),
  // teacherId (teacher->id) and lastUpdateTime of the row with lesson.id.
  void updateLesson(const Lesson& lesson, const std::string& userName,
                    ResultFunction resultFunction = {}, CancelFunction cancelFunction = {});
  // Inserts all eleven columns, dateClock and hourClock false.
  void insertLesson(const Lesson& lesson, const std::string& userName,
                    ResultFunction resultFunction = {}, CancelFunction cancelFunction = {});
  void deleteLesson(int lessonId, ResultFunction resultFunction = {},
                    CancelFunction cancelFunction = {});
  // Rows: lessonId, duration, dateDate, state, remark, dateClock, hourClock,
  // courseId, teacherId; upcoming earliest first, at most `count`.
  void selectUpcomingLessons(const std::string& userName, int count,
                             ResultFunction resultFunction = {},
                             CancelFunction cancelFunction = {});
  // The same nine columns; past latest first, at most `count`.
  void selectPastLessons(const std::string& userName, int count, ResultFunction resultFunction = {},
                         CancelFunction cancelFunction = {});
  // Marks the hour-before / day-before reminder as dismissed.
  void updateLessonHourClock(int lessonId, ResultFunction resultFunction = {},
                             CancelFunction cancelFunction = {});
  void updateLessonDateClock(int lessonId, ResultFunction resultFunction = {},
                             CancelFunction cancelFunction = {});

  // --- teacherTable -------------------------------------------------------
  // Rows (0 or 1): teacherId.
  void selectTeacherId(int teacherId, ResultFunction resultFunction = {},
                       CancelFunction cancelFunction = {});
  // Updates name and iconUrl, isLoadComplete false.
  void updateTeacher(const Teacher& teacher, ResultFunction resultFunction = {},
                     CancelFunction cancelFunction = {});
  // Inserts id, name, iconUrl, isLoadComplete 0.
  void insertTeacher(const Teacher& teacher, ResultFunction resultFunction = {},
                     CancelFunction cancelFunction = {});
  // Rows (0 or 1): name, iconUrl, isLoadComplete.
  void selectTeacher(int teacherId, ResultFunction resultFunction = {},
                     CancelFunction cancelFunction = {});
  // isLoadComplete true.
  void updateTeacherLoadComplete(int teacherId, ResultFunction resultFunction = {},
                                 CancelFunction cancelFunction = {});

  // --- courseTable --------------------------------------------------------
  // Rows (0 or 1): courseId.
  void selectCourseId(int courseId, ResultFunction resultFunction = {},
                      CancelFunction cancelFunction = {});
  void updateCourse(const Course& course, ResultFunction resultFunction = {},
                    CancelFunction cancelFunction = {});
  void insertCourse(const Course& course, ResultFunction resultFunction = {},
                    CancelFunction cancelFunction = {});
  // Rows (0 or 1): courseTitle, classTitle.
  void selectCourse(int courseId, ResultFunction resultFunction = {},
                    CancelFunction cancelFunction = {});

  // --- resourceTable ------------------------------------------------------
  // Rows (0 or 1): loadState.
  void selectResourceLoadState(const std::string& resourceName, ResultFunction resultFunction = {},
                               CancelFunction cancelFunction = {});
  // A deck: size and foreignKey; a recording: size, url and foreignKey.
  // `foreignKey` is the owning lesson's id (recording) or course's id (deck).
  void updateResource(const Resource& resource, int foreignKey, ResultFunction resultFunction = {},
                      CancelFunction cancelFunction = {});
  // Inserts all seven columns, loadState 0, dateDate now; a deck's url is "".
  void insertResource(const Resource& resource, int foreignKey, ResultFunction resultFunction = {},
                      CancelFunction cancelFunction = {});
  // Rows: resourceName, size, url, loadState, dateDate; storage order.
  void selectLessonResources(int lessonId, ResultFunction resultFunction = {},
                             CancelFunction cancelFunction = {});
  void selectCourseResources(int courseId, ResultFunction resultFunction = {},
                             CancelFunction cancelFunction = {});
  // loadState and dateDate = now (download manager).
  void updateResourceLoadState(const std::string& resourceName, int loadState,
                               ResultFunction resultFunction = {},
                               CancelFunction cancelFunction = {});
  // loadState 0 (deletion of downloaded courseware).
  void resetResourceLoadState(const std::string& resourceName, ResultFunction resultFunction = {},
                              CancelFunction cancelFunction = {});

  // --- imageTable ---------------------------------------------------------
  // Rows (0 or 1): isLoadComplete.
  void selectImageLoadComplete(const std::string& imageName, ResultFunction resultFunction = {},
                               CancelFunction cancelFunction = {});
  // Updates page, url, size and resourceName of the row with image.name.
  void updateImage(const Image& image, const std::string& resourceName,
                   ResultFunction resultFunction = {}, CancelFunction cancelFunction = {});
  // Inserts all six columns, isLoadComplete 0.
  void insertImage(const Image& image, const std::string& resourceName,
                   ResultFunction resultFunction = {}, CancelFunction cancelFunction = {});
  // Rows: imageName, page, url, size, isLoadComplete; by page.
  void selectImages(const std::string& resourceName, ResultFunction resultFunction = {},
                    CancelFunction cancelFunction = {});

 private:
  DataBaseControl();
  void open();
  bool exec(const char* sql, std::string* error);
  void loadDeviceKey();
  sqlite3_stmt* prepare(const std::string& sql, std::string* error);
  bool run(SqlObject& sqlObject, SqlResult& result, std::string* error);
  // The password as stored, and back; nullopt when it cannot be sealed or opened.
  std::optional<std::string> sealPassword(const std::string& password) const;
  std::optional<std::string> openPassword(const SqlValue& stored) const;

  sqlite3* db_ = nullptr;
  std::string path_;
  std::string documents_;
  std::unordered_map<std::string, sqlite3_stmt*> statements_;
  std::array<unsigned char, 32> key_{};
  bool hasKey_ = false;
};

}  // namespace quorvia
