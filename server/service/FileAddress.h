// The paths of the files the feed hands out, and reading them back from a request.
//   /files/teacher/<teacherId>.png                         (public)
//   /files/<token>/course/<courseId>/<deckName>/<page from 1>.png
//   /files/<token>/lesson/<lessonId>/<recordingName>.mp3
// The token ties a courseware address to the account whose feed named it (FileTokens).
// An item with fault modes gets them in front: /fault/<mode>/.../files/...
#pragma once

#include <cstddef>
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
  std::string token;                // courseware only

  // The address without prefix and token, decoded ("course/9/deck/1.png"): what a token
  // covers.
  std::string tokenPath() const;
};

class FileAddress {
 public:
  static constexpr size_t kTokenLength = 32;  // lower-case hex digits

  static std::string portrait(int teacherId, const std::string& faults);
  static std::string page(const std::string& token, int courseId, const std::string& deck,
                          int pageIndex, const std::string& faults);
  static std::string recording(const std::string& token, int lessonId, const std::string& name,
                               const std::string& faults);
  // What the token of a page or a recording covers (FileTarget::tokenPath()).
  static std::string pagePath(int courseId, const std::string& deck, int pageIndex);
  static std::string recordingPath(int lessonId, const std::string& name);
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
