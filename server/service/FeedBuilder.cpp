/*
 * Answers a sign-in with an XML feed of lesson changes. parseRequest reads the app's JSON, plan
 * compares the lessons it knows with the account's and gives entries of type 1 (new), 2 (changed)
 * or 3 (gone), and build turns those into text. build has the slides drawn before any lesson is
 * written, because each page's size goes into the feed. assemble writes only the frame and gets
 * the lesson bodies through a callback.
 */
#include "service/FeedBuilder.h"

#include <algorithm>
#include <climits>
#include <map>
#include <nlohmann/json.hpp>
#include <pugixml.hpp>
#include <set>
#include <sstream>

#include "service/FileAddress.h"

namespace quorvia::service {
namespace {

using nlohmann::json;

// A missing or non-numeric value gives `def`, and a fraction is cut, 7.9 to 7. The upper limit is
// applied before the cast, as converting a double that does not fit an int is undefined.
int readCount(const json& user, const char* key, int def) {
  auto it = user.find(key);
  if (it == user.end() || !it->is_number()) return def;
  double v = it->get<double>();
  if (!(v >= 0)) return 0;  // negative or not a number
  return v > FeedBuilder::kMaxCount ? FeedBuilder::kMaxCount : static_cast<int>(v);
}

// The text goes in as a character-data node, so pugixml escapes characters such as & when
// printing.
void leaf(pugi::xml_node parent, const char* name, const std::string& text) {
  parent.append_child(name).append_child(pugi::node_pcdata).set_value(text.c_str());
}

void leaf(pugi::xml_node parent, const char* name, long long value) {
  leaf(parent, name, std::to_string(value));
}

}  // namespace

// `error` is written only when nothing is returned. Unusable entries in the lessons list are
// skipped and do not fail the request.
std::optional<SignInRequest> FeedBuilder::parseRequest(const std::string& obj, std::string& error) {
  // With exceptions turned off, malformed text gives a discarded value, which the object check
  // below turns away.
  json doc = json::parse(obj, nullptr, false);
  if (!doc.is_object()) {
    error = "obj is not a JSON object";
    return std::nullopt;
  }
  auto user = doc.find("user");
  if (user == doc.end() || !user->is_object()) {
    error = "obj has no user";
    return std::nullopt;
  }
  SignInRequest r;
  auto name = user->find("name");
  auto password = user->find("password");
  if (name == user->end() || !name->is_string() || password == user->end() ||
      !password->is_string()) {
    error = "user needs name and password";
    return std::nullopt;
  }
  r.name = name->get<std::string>();
  r.password = password->get<std::string>();
  r.lessonArrangementCount = readCount(*user, "lessonArrangementCount", 10);
  r.lessonReviewCount = readCount(*user, "lessonReviewCount", 20);
  if (auto lessons = doc.find("lessons"); lessons != doc.end() && lessons->is_array()) {
    for (const json& l : *lessons) {
      if (!l.is_object()) continue;
      auto id = l.find("id");
      if (id == l.end() || !id->is_number()) continue;
      const double value = id->get<double>();
      if (!(value >= INT_MIN && value <= INT_MAX)) continue;  // no lesson has such an id
      KnownLesson k;
      k.id = static_cast<int>(value);
      auto t = l.find("lastUpdateTime");
      // A missing or unreadable time leaves lastUpdate empty, and plan then sends the lesson again
      // as changed.
      if (t != l.end() && t->is_string()) k.lastUpdate = parseDateText(t->get<std::string>());
      r.known.push_back(k);
    }
  }
  return r;
}

// Upcoming lessons come first, soonest first, then past ones, latest first, then removals. The
// entries hold copies of the lessons, so they do not depend on `account` afterwards.
std::vector<FeedEntry> FeedBuilder::plan(const AccountInfo& account, const SignInRequest& request,
                                         LocalTime now) {
  std::vector<const LessonInfo*> upcoming;
  std::vector<const LessonInfo*> past;
  // A lesson starting exactly at `now` is upcoming; one already running counts as past.
  for (const auto& l : account.lessons) (l.start >= now ? upcoming : past).push_back(&l);
  std::stable_sort(upcoming.begin(), upcoming.end(),
                   [](const LessonInfo* a, const LessonInfo* b) { return a->start < b->start; });
  std::stable_sort(past.begin(), past.end(),
                   [](const LessonInfo* a, const LessonInfo* b) { return a->start > b->start; });
  // Cutting after the sort keeps the lessons nearest to `now`; a count of 0 leaves the list empty.
  if (upcoming.size() > static_cast<size_t>(request.lessonArrangementCount)) {
    upcoming.resize(static_cast<size_t>(request.lessonArrangementCount));
  }
  if (past.size() > static_cast<size_t>(request.lessonReviewCount)) {
    past.resize(static_cast<size_t>(request.lessonReviewCount));
  }

  std::map<int, std::optional<LocalTime>> known;
  // emplace keeps the first entry when the app lists an id twice.
  for (const auto& k : request.known) known.emplace(k.id, k.lastUpdate);

  std::vector<FeedEntry> out;
  for (const auto* list : {&upcoming, &past}) {
    for (const LessonInfo* l : *list) {
      // Times within one second count as equal: for a lastUpdate of 1000, a known 999 to 1001
      // sends nothing and 1002 sends type 2.
      auto it = known.find(l->id);
      if (it == known.end()) {
        out.push_back({1, *l});
      } else if (!it->second || *it->second > l->lastUpdate + 1 ||
                 *it->second < l->lastUpdate - 1) {
        out.push_back({2, *l});
      }
    }
  }
  // Removal is judged against all of the account's lessons, not the shortened lists. A known
  // lesson beyond the requested counts is therefore left out of the feed but not reported as gone.
  std::set<int> held;
  for (const auto& l : account.lessons) held.insert(l.id);
  for (const auto& [id, time] : known) {
    if (!held.count(id)) {
      FeedEntry removed;
      removed.type = 3;
      // A removal carries just the id; the other lesson fields keep their defaults and are not
      // written.
      removed.lesson.id = id;
      out.push_back(removed);
    }
  }
  return out;
}

void FeedBuilder::prepare(const std::vector<const LessonInfo*>& lessons, ContentStore& content,
                          int threads) {
  std::vector<DeckInfo> decks;
  for (const LessonInfo* l : lessons) {
    if (l->course) decks.insert(decks.end(), l->course->decks.begin(), l->course->decks.end());
  }
  content.prepare(decks, threads);
}

// Returns the inner XML of one lesson, without the Lesson element that assemble adds with its
// type.
std::string FeedBuilder::lessonPiece(const LessonInfo& l, const std::vector<TeacherInfo>& teachers,
                                     const std::string& baseUrl, const TokenFor& tokenFor,
                                     ContentStore& content) {
  pugi::xml_document doc;
  pugi::xml_node node = doc.append_child("L");
  leaf(node, "Id", l.id);
  leaf(node, "DateDate", formatDateText(l.start));
  leaf(node, "Duration", l.duration);
  leaf(node, "State", l.state);
  leaf(node, "Remark", l.remark);
  // Teacher id 0 leaves the element out. An id not found in `teachers` still writes it, with an
  // empty name and icon address.
  if (l.teacherId != 0) {
    const TeacherInfo* t = nullptr;
    for (const auto& candidate : teachers) {
      if (candidate.id == l.teacherId) t = &candidate;
    }
    pugi::xml_node tn = node.append_child("Teacher");
    leaf(tn, "Id", l.teacherId);
    leaf(tn, "Name", t ? t->name : std::string());
    leaf(tn, "IconUrl",
         t && t->portrait ? baseUrl + FileAddress::portrait(t->id, t->fault) : std::string());
  }
  if (l.course) {
    const CourseInfo& c = *l.course;
    pugi::xml_node cn = node.append_child("Course");
    leaf(cn, "Id", c.id);
    leaf(cn, "CourseTitle", c.courseTitle);
    leaf(cn, "ClassTitle", c.classTitle);
    pugi::xml_node rn = cn.append_child("Resources");
    for (const auto& d : c.decks) {
      pugi::xml_node pn = rn.append_child("Pdf");
      leaf(pn, "Name", d.name);
      pugi::xml_node images = pn.append_child("Images");
      for (int i = 0; i < d.pages(); ++i) {
        pugi::xml_node in = images.append_child("Image");
        // Names count from 1 while addresses use the index from 0, so index 0 is named 1.png.
        leaf(in, "Name", std::to_string(i + 1) + ".png");
        leaf(in, "Size", content.pageSize(d, i));
        // The token is asked for the path of this very course, deck and page, so the arguments of
        // both calls must stay the same.
        leaf(in, "Url",
             baseUrl + FileAddress::page(tokenFor(FileAddress::pagePath(c.id, d.name, i)), c.id,
                                         d.name, i, d.fault));
      }
    }
  }
  // This Resources element sits directly under the lesson and holds the sounds; the one inside
  // Course holds the decks.
  pugi::xml_node sounds = node.append_child("Resources");
  for (const auto& r : l.recordings) {
    pugi::xml_node sn = sounds.append_child("Sound");
    leaf(sn, "Name", r.name);
    leaf(sn, "Size", r.size);
    leaf(sn, "Url",
         baseUrl + FileAddress::recording(tokenFor(FileAddress::recordingPath(l.id, r.name)), l.id,
                                          r.name, r.fault));
  }
  leaf(node, "LastUpdateTime", formatDateText(l.lastUpdate));
  std::ostringstream out;
  // Raw format adds no indentation or line breaks, which the cut below relies on: the opening tag
  // takes 3 characters and the closing one 4, 7 in all. The Id is always written, so the wrapper
  // is never a single self-closing tag.
  node.print(out, "", pugi::format_raw);
  std::string text = out.str();
  // Without the wrapper's <L> and </L>.
  return text.substr(3, text.size() - 7);
}

// `pieceOf` is asked for every entry except type 3, in order. Its result is appended at once, so
// the reference need only hold until the next call.
std::string FeedBuilder::assemble(
    const std::vector<FeedEntry>& entries,
    const std::function<const std::string&(const FeedEntry&)>& pieceOf) {
  static const std::string kDeclaration = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>";
  if (entries.empty()) return kDeclaration + "<Activity><Lessons/></Activity>";
  std::string out = kDeclaration + "<Activity><Lessons>";
  for (const auto& e : entries) {
    out += "<Lesson type=\"";
    out += std::to_string(e.type);
    out += "\">";
    if (e.type != 3) {
      out += pieceOf(e);
    } else {
      out += "<Id>" + std::to_string(e.lesson.id) + "</Id>";
    }
    out += "</Lesson>";
  }
  out += "</Lessons></Activity>";
  return out;
}

std::string FeedBuilder::build(const std::vector<FeedEntry>& entries,
                               const std::vector<TeacherInfo>& teachers, const std::string& baseUrl,
                               const TokenFor& tokenFor, ContentStore& content, int threads) {
  // Draw every page the feed names first, in parallel; the sizes below are then at hand.
  std::vector<const LessonInfo*> lessons;
  for (const auto& e : entries) {
    // Removals have no course and so no slides to draw.
    if (e.type != 3) lessons.push_back(&e.lesson);
  }
  prepare(lessons, content, threads);
  // Lives outside the lambda because the lambda returns a reference to it; each entry overwrites
  // the last.
  std::string piece;
  return assemble(entries, [&](const FeedEntry& e) -> const std::string& {
    piece = lessonPiece(e.lesson, teachers, baseUrl, tokenFor, content);
    return piece;
  });
}

}  // namespace quorvia::service
