/*
 * Builds the URL paths of portraits, deck pages and recordings, and reads such a path back into a
 * FileTarget. The builders put the fault modes in front and percent-encode the deck or recording
 * name, while parse() takes the path already decoded and walks its segments from the left: fault
 * pairs, "files", token, kind, id, name. Addresses count pages from 1 and FileTarget counts them
 * from 0. pagePath() and recordingPath() give the text a token covers, and tokenPath() goes
 * through the same two, so making and checking a token start from the same text.
 */
#include "service/FileAddress.h"

#include <array>
#include <cstdio>

namespace quorvia::service {
namespace {

constexpr std::array<const char*, 6> kModes = {"nolength", "cut",      "slow",
                                               "error",    "notfound", "stall"};

// Words that are not modes are dropped without an error, so "slow,abc+cut" gives
// "/fault/slow/fault/cut".
std::string prefix(const std::string& faults) {
  std::string out;
  for (const auto& m : FileAddress::splitModes(faults)) {
    if (FileAddress::isMode(m)) out += "/fault/" + m;
  }
  return out;
}

// Empty segments vanish, so doubled, leading and trailing slashes make no difference: "//files/x/"
// gives "files" and "x".
std::vector<std::string> splitPath(const std::string& path) {
  std::vector<std::string> parts;
  std::string cur;
  for (char c : path) {
    if (c == '/') {
      if (!cur.empty()) parts.push_back(cur);
      cur.clear();
    } else {
      cur += c;
    }
  }
  if (!cur.empty()) parts.push_back(cur);
  return parts;
}

bool readId(const std::string& s, int& out) {
  // Nine digits at most keep the value at 999999999 or below, which fits an int without overflow.
  if (s.empty() || s.size() > 9) return false;
  int v = 0;
  for (char c : s) {
    if (c < '0' || c > '9') return false;
    v = v * 10 + (c - '0');
  }
  out = v;
  return true;
}

bool stripSuffix(std::string& s, const std::string& suffix) {
  // The text must be longer than the suffix, so a bare ".png" is refused and the name left over is
  // not empty.
  if (s.size() <= suffix.size() ||
      s.compare(s.size() - suffix.size(), suffix.size(), suffix) != 0) {
    return false;
  }
  s.resize(s.size() - suffix.size());
  return true;
}

std::string join(const std::vector<std::string>& parts, size_t from, size_t to) {
  std::string out;
  for (size_t i = from; i < to; ++i) {
    if (i > from) out += '/';
    out += parts[i];
  }
  return out;
}

bool isToken(const std::string& s) {
  if (s.size() != FileAddress::kTokenLength) return false;
  for (char c : s) {
    if (!((c >= '0' && c <= '9') || (c >= 'a' && c <= 'f'))) return false;
  }
  return true;
}

}  // namespace

std::string FileAddress::encodeSegment(const std::string& segment) {
  // Dots stay as they are in "a.b", but ".." turns into "%2E%2E".
  bool dotsOnly = !segment.empty();
  for (char c : segment) dotsOnly = dotsOnly && c == '.';
  std::string out;
  // Unsigned, so that a byte of 0x80 or more is printed as two hex digits instead of a
  // sign-extended number that buf would cut off.
  for (unsigned char c : segment) {
    bool plain = (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') ||
                 c == '-' || c == '_' || c == '~' || (c == '.' && !dotsOnly);
    if (plain) {
      out += static_cast<char>(c);
    } else {
      char buf[4];
      std::snprintf(buf, sizeof buf, "%%%02X", c);
      out += buf;
    }
  }
  return out;
}

std::vector<std::string> FileAddress::splitModes(const std::string& modes) {
  std::vector<std::string> out;
  std::string cur;
  for (char c : modes + ",") {
    if (c == ',' || c == '+' || c == ' ') {
      if (!cur.empty()) out.push_back(cur);
      cur.clear();
    } else {
      cur += c;
    }
  }
  return out;
}

bool FileAddress::isMode(const std::string& word) {
  for (const char* m : kModes) {
    if (word == m) return true;
  }
  return false;
}

std::string FileAddress::portrait(int teacherId, const std::string& faults) {
  return prefix(faults) + "/files/teacher/" + std::to_string(teacherId) + ".png";
}

std::string FileAddress::page(const std::string& token, int courseId, const std::string& deck,
                              int pageIndex, const std::string& faults) {
  return prefix(faults) + "/files/" + token + "/course/" + std::to_string(courseId) + "/" +
         encodeSegment(deck) + "/" + std::to_string(pageIndex + 1) + ".png";
}

std::string FileAddress::recording(const std::string& token, int lessonId, const std::string& name,
                                   const std::string& faults) {
  return prefix(faults) + "/files/" + token + "/lesson/" + std::to_string(lessonId) + "/" +
         encodeSegment(name) + ".mp3";
}

// The deck name stays unencoded here, because tokenPath() rebuilds this text from a decoded
// request.
std::string FileAddress::pagePath(int courseId, const std::string& deck, int pageIndex) {
  return "course/" + std::to_string(courseId) + "/" + deck + "/" + std::to_string(pageIndex + 1) +
         ".png";
}

std::string FileAddress::recordingPath(int lessonId, const std::string& name) {
  return "lesson/" + std::to_string(lessonId) + "/" + name + ".mp3";
}

std::string FileTarget::tokenPath() const {
  switch (kind) {
    case Kind::Page:
      return FileAddress::pagePath(id, name, page);
    case Kind::Recording:
      return FileAddress::recordingPath(id, name);
    case Kind::Portrait:
      break;
  }
  return {};
}

std::optional<FileTarget> FileAddress::parse(const std::string& path) {
  std::vector<std::string> parts = splitPath(path);
  FileTarget t;
  size_t i = 0;
  while (i + 1 < parts.size() && parts[i] == "fault") {
    if (!isMode(parts[i + 1])) return std::nullopt;
    t.faults.push_back(parts[i + 1]);
    i += 2;
  }
  // At least one segment must follow "files", or parts[i] below would run past the end.
  if (i + 2 > parts.size() || parts[i] != "files") return std::nullopt;
  ++i;
  // Courseware carries its token first; portraits have none.
  if (parts[i] != "teacher") {
    if (!isToken(parts[i])) return std::nullopt;
    t.token = parts[i];
    ++i;
    if (i + 1 > parts.size()) return std::nullopt;
  }
  const std::string& kind = parts[i];
  const size_t rest = i + 1;
  // Portraits are taken only without a token and with exactly one segment after "teacher".
  if (kind == "teacher" && t.token.empty() && parts.size() == rest + 1) {
    std::string file = parts[rest];
    if (!stripSuffix(file, ".png") || !readId(file, t.id)) return std::nullopt;
    t.kind = FileTarget::Kind::Portrait;
    return t;
  }
  if (t.token.empty()) return std::nullopt;
  if (kind == "course" && parts.size() >= rest + 3) {
    std::string file = parts.back();
    int pageNo = 0;
    if (!readId(parts[rest], t.id) || !stripSuffix(file, ".png") || !readId(file, pageNo) ||
        pageNo < 1) {
      return std::nullopt;
    }
    t.kind = FileTarget::Kind::Page;
    // A deck name with a slash arrives split after decoding, so everything between the id and the
    // page file is joined again: course/9/a/b/3.png gives deck "a/b" and page 2.
    t.name = join(parts, rest + 1, parts.size() - 1);
    t.page = pageNo - 1;
    return t;
  }
  if (kind == "lesson" && parts.size() >= rest + 2) {
    if (!readId(parts[rest], t.id)) return std::nullopt;
    std::string name = join(parts, rest + 1, parts.size());
    if (!stripSuffix(name, ".mp3")) return std::nullopt;
    t.kind = FileTarget::Kind::Recording;
    t.name = name;
    return t;
  }
  return std::nullopt;
}

}  // namespace quorvia::service
