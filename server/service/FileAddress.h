// The paths of the files the feed hands out, and reading them back from a request.
//   /files/teacher/<teacherId>.png
//   /files/course/<courseId>/<deckName>/<page from 1>.png
//   /files/lesson/<lessonId>/<recordingName>.mp3
// An item with fault modes gets them in front: /fault/<mode>/.../files/...
#pragma once

#include <optional>
#include <string>
#include <vector>

namespace quorvia::service {

struct FileTarget {
  enum class Kind { Portrait, Page, Recording };
  Kind kind = Kind::Page;
  int id = 0;                       // teacher, course or lesson id
  std::string name;                 // deck or recording name
  int page = 0;                     // page index from 0
  std::vector<std::string> faults;  // modes named in the path prefix
};

class FileAddress {
 public:
  static std::string portrait(int teacherId, const std::string& faults);
  static std::string page(int courseId, const std::string& deck, int pageIndex,
                          const std::string& faults);
  static std::string recording(int lessonId, const std::string& name, const std::string& faults);
  // `path` as the request names it, percent-decoded.
  static std::optional<FileTarget> parse(const std::string& path);
  // Percent-encodes one path segment; a segment of dots only is encoded whole, so that no
  // address carries a parent-folder segment.
  static std::string encodeSegment(const std::string& segment);
  // "slow,cut" or "slow+cut" into its modes; unknown words are kept for the caller to refuse.
  static std::vector<std::string> splitModes(const std::string& modes);
  static bool isMode(const std::string& word);
};

}  // namespace quorvia::service
