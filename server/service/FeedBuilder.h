// The sign-in exchange: reading the app's request (`obj`) and writing the lesson feed for
// it, against the lessons the app already knows.
#pragma once

#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "service/ContentStore.h"
#include "service/DateText.h"
#include "service/Model.h"

namespace quorvia::service {

struct KnownLesson {
  int id = 0;
  std::optional<LocalTime> lastUpdate;  // none when the app's text could not be read
};

struct SignInRequest {
  std::string name;
  std::string password;
  int lessonArrangementCount = 10;
  int lessonReviewCount = 20;
  std::vector<KnownLesson> known;
};

struct FeedEntry {
  int type = 1;       // 1 new, 2 changed, 3 removed
  LessonInfo lesson;  // for type 3 only the id is used
};

class FeedBuilder {
 public:
  // The largest list count honoured; larger counts are cut to it.
  static constexpr int kMaxCount = 100000;

  // Reads the JSON text of `obj`; nothing (and `error`) when it is not a sign-in request.
  static std::optional<SignInRequest> parseRequest(const std::string& obj, std::string& error);

  // Which lessons the feed carries: the account's upcoming lessons (start >= now, earliest
  // first, at most lessonArrangementCount) and past lessons (latest first, at most
  // lessonReviewCount); of these the ones the app does not know (type 1) and the ones whose
  // last-update time differs from the app's by more than a second (type 2); then every known
  // lesson the account no longer has (type 3).
  static std::vector<FeedEntry> plan(const AccountInfo& account, const SignInRequest& request,
                                     LocalTime now);

  // The token of a courseware file for the account the feed is for, by its token path.
  using TokenFor = std::function<std::string(const std::string& path)>;

  // The feed document. `baseUrl` ("http://host:port") prefixes every file address; page
  // sizes come from `content` (drawing pages that are not drawn yet).
  static std::string build(const std::vector<FeedEntry>& entries,
                           const std::vector<TeacherInfo>& teachers, const std::string& baseUrl,
                           const TokenFor& tokenFor, ContentStore& content, int threads = 4);

  // What a lesson of type 1 or 2 carries inside its element (from <Id> to <LastUpdateTime>):
  // the same for both types, so it can be kept while the lesson does not change.
  static std::string lessonPiece(const LessonInfo& lesson, const std::vector<TeacherInfo>& teachers,
                                 const std::string& baseUrl, const TokenFor& tokenFor,
                                 ContentStore& content);
  // The feed document from the entries, `pieceOf` giving the piece of each of type 1 or 2.
  static std::string assemble(const std::vector<FeedEntry>& entries,
                              const std::function<const std::string&(const FeedEntry&)>& pieceOf);
  // Draws, on up to `threads` threads, the pages of these lessons that are not drawn yet.
  static void prepare(const std::vector<const LessonInfo*>& lessons, ContentStore& content,
                      int threads);
};

}  // namespace quorvia::service
