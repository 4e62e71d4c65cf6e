/*
 * Turns a JSON fixture into teachers, accounts and lessons, writes them back as JSON, and answers
 * lookups on them. fromJson() runs the read functions, which throw FixtureError at the first
 * problem, fills new lists and then moves them in; "generate" entries are expanded to ordinary
 * lessons on the way. Relative times are resolved against `now` once, at reading. reindex() then
 * maps course or lesson id plus name to the deck or recording and to the accounts that hold it.
 * The two maps store bare pointers into `accounts`, so they have to be rebuilt whenever that list
 * or its contents are replaced.
 */
#include "service/Model.h"

#include <nlohmann/json.hpp>

namespace quorvia::service {
namespace {

using nlohmann::json;

// Fixture reading stops at the first problem; the message names the place.
struct FixtureError {
  std::string message;
};

// FixtureError does not derive from std::exception, so fromJson() and lessonFromJson() catch it in
// a clause of its own. A call with "teachers" and "must be a list" reads "teachers: must be a
// list".
[[noreturn]] void fail(const std::string& where, const std::string& what) {
  throw FixtureError{where + ": " + what};
}

// A missing key gives `def`, but a key that is present with another type, null included, is an
// error. The readers below keep to the same rule.
int readInt(const json& j, const char* key, int def, const std::string& where) {
  auto it = j.find(key);
  if (it == j.end()) return def;
  if (!it->is_number_integer()) fail(where, std::string(key) + " must be an integer");
  return it->get<int>();
}

int64_t readInt64(const json& j, const char* key, int64_t def, const std::string& where) {
  auto it = j.find(key);
  if (it == j.end()) return def;
  if (!it->is_number_integer()) fail(where, std::string(key) + " must be an integer");
  int64_t v = it->get<int64_t>();
  if (v < 0) fail(where, std::string(key) + " must not be negative");
  return v;
}

std::string readText(const json& j, const char* key, const std::string& def,
                     const std::string& where) {
  auto it = j.find(key);
  if (it == j.end()) return def;
  if (!it->is_string()) fail(where, std::string(key) + " must be a string");
  return it->get<std::string>();
}

bool readBool(const json& j, const char* key, bool def, const std::string& where) {
  auto it = j.find(key);
  if (it == j.end()) return def;
  if (!it->is_boolean()) fail(where, std::string(key) + " must be true or false");
  return it->get<bool>();
}

// An absolute text under `textKey` or minutes relative to now under `minutesKey`.
std::optional<LocalTime> readTime(const json& j, const char* textKey, const char* minutesKey,
                                  int sign, LocalTime now, const std::string& where) {
  if (j.contains(textKey)) {
    auto t = parseDateText(readText(j, textKey, "", where));
    if (!t) fail(where, std::string(textKey) + " is not a date-time");
    return t;
  }
  if (j.contains(minutesKey)) {
    const json& m = j.at(minutesKey);
    if (!m.is_number()) fail(where, std::string(minutesKey) + " must be a number of minutes");
    const double minutes = m.get<double>();
    // Bounds the product below to 6e9 seconds either way before it is cast to LocalTime.
    if (!(minutes >= -1e8 && minutes <= 1e8))
      fail(where, std::string(minutesKey) + " is out of range");
    // `sign` sets the direction: startsIn 90 gives now + 5400, updatedAgo 60 gives now - 3600.
    // Fractions of a minute count, so 1.5 is 90 seconds.
    return now + sign * static_cast<LocalTime>(minutes * 60.0);
  }
  return std::nullopt;
}

// The mode words are not checked at this point; unknown ones are left out when FileAddress builds
// an address.
std::string readFault(const json& j, const std::string& where) {
  return readText(j, "fault", "", where);
}

TeacherInfo readTeacher(const json& j, const std::string& where) {
  if (!j.is_object()) fail(where, "a teacher must be an object");
  TeacherInfo t;
  t.id = readInt(j, "id", 0, where);
  if (t.id <= 0) fail(where, "a teacher needs a positive id");
  t.name = readText(j, "name", "", where);
  t.portrait = readBool(j, "portrait", true, where);
  t.fault = readFault(j, where);
  return t;
}

DeckInfo readDeck(const json& j, const std::string& where) {
  if (!j.is_object()) fail(where, "a deck must be an object");
  DeckInfo d;
  d.name = readText(j, "name", "", where);
  if (d.name.empty()) fail(where, "a deck needs a name");
  d.title = readText(j, "title", d.name, where);
  d.theme = readText(j, "theme", "", where);
  d.pageCount = readInt(j, "pages", 0, where);
  if (d.pageCount < 0) fail(where, "pages must not be negative");
  // A list of sizes can stand in place of `pages`; when both are given both are kept, and
  // deckJson() then writes a non-empty size list alone.
  if (auto it = j.find("pageSizes"); it != j.end()) {
    if (!it->is_array()) fail(where, "pageSizes must be a list of byte sizes");
    for (const json& s : *it) {
      if (!s.is_number_integer() || s.get<int64_t>() < 0) {
        fail(where, "pageSizes must be a list of byte sizes");
      }
      d.pageSizes.push_back(s.get<int64_t>());
    }
  }
  d.fault = readFault(j, where);
  return d;
}

RecordingInfo readRecording(const json& j, const std::string& where) {
  if (!j.is_object()) fail(where, "a recording must be an object");
  RecordingInfo r;
  r.name = readText(j, "name", "", where);
  if (r.name.empty()) fail(where, "a recording needs a name");
  r.size = readInt64(j, "size", 600000, where);
  r.kind = readText(j, "kind", "speech", where);
  if (r.kind != "speech" && r.kind != "music") fail(where, "kind must be speech or music");
  r.fault = readFault(j, where);
  return r;
}

// Lessons spread evenly over a span of days, for large accounts.
void generateLessons(const json& g, AccountInfo& account, std::vector<TeacherInfo>& teachers,
                     LocalTime now, const std::string& where) {
  if (!g.is_object()) fail(where, "generate must be an object");
  int count = readInt(g, "lessons", 0, where);
  int firstDay = readInt(g, "firstDay", -180, where);
  int lastDay = readInt(g, "lastDay", 60, where);
  int decks = readInt(g, "decksPerLesson", 1, where);
  int pages = readInt(g, "pagesPerDeck", 10, where);
  int64_t pageSize = readInt64(g, "pageSize", 0, where);
  int recordings = readInt(g, "recordingsPerLesson", 1, where);
  int64_t recordingSize = readInt64(g, "recordingSize", 600000, where);
  int firstId = readInt(g, "firstId", 100000, where);
  int teacherId = readInt(g, "teacher", 0, where);
  std::string courseTitle = readText(g, "courseTitle", "少儿英语 综合课", where);
  if (count < 0 || decks < 0 || pages < 0 || recordings < 0 || lastDay < firstDay) {
    fail(where, "generate needs non-negative counts and firstDay <= lastDay");
  }
  if (teacherId == 0) {
    // No teacher given: the first listed one is used, and a list that is still empty gets one with
    // id 1 first.
    if (teachers.empty()) teachers.push_back(TeacherInfo{1, "Amy 老师", true, ""});
    teacherId = teachers.front().id;
  }
  LocalTime first = localDayAt(now, firstDay, 18, 0);
  LocalTime last = localDayAt(now, lastDay, 18, 0);
  for (int i = 0; i < count; ++i) {
    LessonInfo l;
    l.id = firstId + i;
    // Multiplying before dividing puts the last lesson right on `last`: with count 5 the offsets
    // are 0, 1/4, 2/4, 3/4 and 4/4 of the span. A single lesson takes `first`, as count - 1 would
    // divide by zero.
    l.start = count > 1 ? first + (last - first) * i / (count - 1) : first;
    // The division can leave odd seconds, so the start is cut to a full minute.
    l.start -= l.start % 60;
    // Lessons from `now` on get 1; past ones get 3, except that each fifth (i = 4, 9, 14) gets 4
    // and so has no remark.
    l.state = l.start < now ? (i % 5 == 4 ? 4 : 3) : 1;
    l.remark = l.state == 3 ? "课堂表现很好，继续加油！" : "";
    l.teacherId = teacherId;
    // Counted from the `now` of this load, so the same fixture loaded at a later time carries a
    // later update time, which the feed plan can report as changed.
    l.lastUpdate = now - 3600;
    CourseInfo c;
    c.id = firstId + i;
    c.courseTitle = courseTitle;
    // Four lessons make a unit: i = 5 gives "Unit2 Lesson2 Practice 6".
    c.classTitle = "Unit" + std::to_string(i / 4 + 1) + " Lesson" + std::to_string(i % 4 + 1) +
                   " Practice " + std::to_string(i + 1);
    for (int d = 0; d < decks; ++d) {
      DeckInfo deck;
      deck.name = "gen-" + std::to_string(l.id) + "-" + std::to_string(d + 1);
      deck.title = "Practice Deck " + std::to_string(d + 1);
      if (pageSize > 0) {
        deck.pageSizes.assign(static_cast<size_t>(pages), pageSize);
      } else {
        deck.pageCount = pages;
      }
      c.decks.push_back(deck);
    }
    l.course = c;
    for (int r = 0; r < recordings; ++r) {
      RecordingInfo rec;
      rec.name = "gen-" + std::to_string(l.id) + "-rec" + std::to_string(r + 1);
      rec.size = recordingSize;
      rec.kind = (i + r) % 2 == 0 ? "speech" : "music";
      l.recordings.push_back(rec);
    }
    account.lessons.push_back(std::move(l));
  }
}

// `teachers` is both input and output: a teacher written out inside a lesson is appended to it,
// and later lessons can then name that teacher by number.
LessonInfo readLesson(const json& j, std::vector<TeacherInfo>& teachers, LocalTime now,
                      const std::string& where) {
  if (!j.is_object()) fail(where, "a lesson must be an object");
  LessonInfo l;
  if (!j.contains("id")) fail(where, "a lesson needs an id");
  l.id = readInt(j, "id", 0, where);
  auto start = readTime(j, "dateDate", "startsIn", 1, now, where);
  if (!start) fail(where, "a lesson needs dateDate or startsIn");
  l.start = *start;
  l.duration = readInt(j, "duration", 45, where);
  l.state = readInt(j, "state", 1, where);
  l.remark = readText(j, "remark", "", where);
  if (auto it = j.find("teacher"); it != j.end()) {
    if (it->is_number_integer()) {
      l.teacherId = it->get<int>();
      bool known = false;
      for (const auto& t : teachers) known = known || t.id == l.teacherId;
      if (!known) fail(where, "teacher " + std::to_string(l.teacherId) + " is not listed");
    } else {
      TeacherInfo t = readTeacher(*it, where + ".teacher");
      l.teacherId = t.id;
      // On a known id the listed teacher stays and the other fields given here are ignored.
      bool known = false;
      for (const auto& k : teachers) known = known || k.id == t.id;
      if (!known) teachers.push_back(t);
    }
  }
  if (auto it = j.find("course"); it != j.end()) {
    const std::string cw = where + ".course";
    if (!it->is_object()) fail(cw, "a course must be an object");
    CourseInfo c;
    // Without an id of its own the course takes the lesson's. Decks are looked up by course id, so
    // lessons that share a course have to state the same id.
    c.id = readInt(*it, "id", l.id, cw);
    c.courseTitle = readText(*it, "courseTitle", "", cw);
    c.classTitle = readText(*it, "classTitle", "", cw);
    if (auto d = it->find("decks"); d != it->end()) {
      if (!d->is_array()) fail(cw, "decks must be a list");
      for (size_t i = 0; i < d->size(); ++i) {
        c.decks.push_back(readDeck((*d)[i], cw + ".decks[" + std::to_string(i) + "]"));
      }
    }
    l.course = std::move(c);
  }
  if (auto it = j.find("recordings"); it != j.end()) {
    if (!it->is_array()) fail(where, "recordings must be a list");
    for (size_t i = 0; i < it->size(); ++i) {
      l.recordings.push_back(
          readRecording((*it)[i], where + ".recordings[" + std::to_string(i) + "]"));
    }
  }
  auto updated = readTime(j, "lastUpdateTime", "updatedAgo", -1, now, where);
  l.lastUpdate = updated ? *updated : now;
  return l;
}

json deckJson(const DeckInfo& d) {
  json j = {{"name", d.name}, {"title", d.title}};
  if (!d.theme.empty()) j["theme"] = d.theme;
  if (d.pageSizes.empty()) {
    j["pages"] = d.pageCount;
  } else {
    j["pageSizes"] = d.pageSizes;
  }
  if (!d.fault.empty()) j["fault"] = d.fault;
  return j;
}

// Uses the keys readLesson() reads. Times go out as absolute text, so a lesson that came in as
// startsIn 90 does not shift when the output is loaded again later.
json lessonJson(const LessonInfo& l) {
  json j = {{"id", l.id},
            {"dateDate", formatDateText(l.start)},
            {"duration", l.duration},
            {"state", l.state},
            {"remark", l.remark},
            {"lastUpdateTime", formatDateText(l.lastUpdate)}};
  // Only the number is written; the teacher's data goes into the "teachers" list of toJson(),
  // which fromJson() reads before the accounts.
  if (l.teacherId != 0) j["teacher"] = l.teacherId;
  if (l.course) {
    json decks = json::array();
    for (const auto& d : l.course->decks) decks.push_back(deckJson(d));
    j["course"] = {{"id", l.course->id},
                   {"courseTitle", l.course->courseTitle},
                   {"classTitle", l.course->classTitle},
                   {"decks", decks}};
  }
  if (!l.recordings.empty()) {
    json recs = json::array();
    for (const auto& r : l.recordings) {
      json rj = {{"name", r.name}, {"size", r.size}, {"kind", r.kind}};
      if (!r.fault.empty()) rj["fault"] = r.fault;
      recs.push_back(rj);
    }
    j["recordings"] = recs;
  }
  return j;
}

}  // namespace

// The maps are rebuilt and not copied, since copied entries would still point into the decks,
// recordings and accounts of `other`.
ServiceModel::ServiceModel(const ServiceModel& other)
    : teachers(other.teachers), accounts(other.accounts), created(other.created) {
  reindex();
}

ServiceModel& ServiceModel::operator=(const ServiceModel& other) {
  if (this != &other) {
    teachers = other.teachers;
    accounts = other.accounts;
    created = other.created;
    reindex();
  }
  return *this;
}

bool ServiceModel::fromJson(const std::string& text, LocalTime now, std::string& error) {
  try {
    json doc = json::parse(text);
    if (!doc.is_object()) fail("fixture", "the document must be an object");
    // Parsing goes into local lists, so a problem in a teacher or an account leaves the present
    // lists as they were.
    std::vector<TeacherInfo> newTeachers;
    std::vector<AccountInfo> newAccounts;
    if (auto it = doc.find("teachers"); it != doc.end()) {
      if (!it->is_array()) fail("teachers", "must be a list");
      for (size_t i = 0; i < it->size(); ++i) {
        newTeachers.push_back(readTeacher((*it)[i], "teachers[" + std::to_string(i) + "]"));
      }
    }
    auto accountsIt = doc.find("accounts");
    if (accountsIt == doc.end() || !accountsIt->is_array()) fail("accounts", "must be a list");
    bool haveGuest = false;
    for (size_t i = 0; i < accountsIt->size(); ++i) {
      const json& aj = (*accountsIt)[i];
      const std::string where = "accounts[" + std::to_string(i) + "]";
      if (!aj.is_object()) fail(where, "an account must be an object");
      AccountInfo a;
      a.guest = readBool(aj, "guest", false, where);
      if (a.guest) {
        if (haveGuest) fail(where, "only one guest account");
        haveGuest = true;
      } else {
        a.name = readText(aj, "name", "", where);
        a.password = readText(aj, "password", "", where);
        if (a.name.empty() || a.password.empty()) fail(where, "an account needs name and password");
        // account() returns the first match, so a second account of the same name could not be
        // reached through it.
        for (const auto& other : newAccounts) {
          if (!other.guest && other.name == a.name) fail(where, "account name used twice");
        }
      }
      if (auto lj = aj.find("lessons"); lj != aj.end()) {
        if (!lj->is_array()) fail(where, "lessons must be a list");
        for (size_t k = 0; k < lj->size(); ++k) {
          a.lessons.push_back(readLesson((*lj)[k], newTeachers, now,
                                         where + ".lessons[" + std::to_string(k) + "]"));
        }
      }
      if (auto g = aj.find("generate"); g != aj.end()) {
        generateLessons(*g, a, newTeachers, now, where + ".generate");
      }
      newAccounts.push_back(std::move(a));
    }
    // Without a guest in the fixture an empty one is added, so a loaded model has exactly one and
    // guestAccount() finds it.
    if (!haveGuest) newAccounts.push_back(AccountInfo{"", "", true, {}});
    teachers = std::move(newTeachers);
    accounts = std::move(newAccounts);
    created = readText(doc, "created", formatDateText(now), "fixture");
    reindex();
    return true;
  } catch (const FixtureError& e) {
    error = e.message;
  } catch (const std::exception& e) {
    error = e.what();
  }
  return false;
}

std::optional<LessonInfo> ServiceModel::lessonFromJson(const std::string& text, LocalTime now,
                                                       std::vector<TeacherInfo>& teachers,
                                                       std::string& error) {
  try {
    // Works on a copy, so that a failure after an inline teacher was added leaves the caller's
    // list as it was.
    std::vector<TeacherInfo> known = teachers;
    LessonInfo l = readLesson(json::parse(text), known, now, "lesson");
    teachers = std::move(known);
    return l;
  } catch (const FixtureError& e) {
    error = e.message;
  } catch (const std::exception& e) {
    error = e.what();
  }
  return std::nullopt;
}

// Generated lessons go out as ordinary ones and no "generate" entry is written, so loading the
// output does not generate them a second time.
std::string ServiceModel::toJson() const {
  json doc;
  doc["created"] = created;
  json ts = json::array();
  for (const auto& t : teachers) {
    json tj = {{"id", t.id}, {"name", t.name}, {"portrait", t.portrait}};
    if (!t.fault.empty()) tj["fault"] = t.fault;
    ts.push_back(tj);
  }
  doc["teachers"] = ts;
  json as = json::array();
  for (const auto& a : accounts) {
    json aj;
    if (a.guest) {
      aj["guest"] = true;
    } else {
      aj["name"] = a.name;
      aj["password"] = a.password;
    }
    json ls = json::array();
    for (const auto& l : a.lessons) ls.push_back(lessonJson(l));
    aj["lessons"] = ls;
    as.push_back(aj);
  }
  doc["accounts"] = as;
  // Invalid UTF-8 in a name or remark is replaced instead of making dump() throw, and other
  // non-ASCII text is written unescaped.
  return doc.dump(1, ' ', false, json::error_handler_t::replace);
}

const TeacherInfo* ServiceModel::teacher(int id) const {
  for (const auto& t : teachers) {
    if (t.id == id) return &t;
  }
  return nullptr;
}

AccountInfo* ServiceModel::account(const std::string& name) {
  for (auto& a : accounts) {
    // The guest is passed over by its flag, so no name, the empty one included, finds it.
    if (!a.guest && a.name == name) return &a;
  }
  return nullptr;
}

AccountInfo* ServiceModel::guestAccount() {
  for (auto& a : accounts) {
    if (a.guest) return &a;
  }
  return nullptr;
}

void ServiceModel::reindex() {
  decks_.clear();
  recordings_.clear();
  for (const auto& a : accounts) {
    for (const auto& l : a.lessons) {
      if (l.course) {
        for (const auto& d : l.course->decks) {
          auto& entry = decks_[std::make_pair(l.course->id, d.name)];
          // The first deck found under a key is the one kept; a later one with the same course id
          // and name adds just its owner, even if its title or pages differ. An account that has
          // the deck in two lessons is entered twice.
          if (!entry.item) entry.item = &d;
          entry.owners.push_back(&a);
        }
      }
      for (const auto& r : l.recordings) {
        auto& entry = recordings_[std::make_pair(l.id, r.name)];
        if (!entry.item) entry.item = &r;
        entry.owners.push_back(&a);
      }
    }
  }
}

const DeckInfo* ServiceModel::deck(int courseId, const std::string& name) const {
  auto it = decks_.find({courseId, name});
  return it == decks_.end() ? nullptr : it->second.item;
}

// Gives a copy of the list, but the pointers in it are valid only until `accounts` changes. An
// unknown key gives an empty list.
std::vector<const AccountInfo*> ServiceModel::deckOwners(int courseId,
                                                         const std::string& name) const {
  auto it = decks_.find({courseId, name});
  return it == decks_.end() ? std::vector<const AccountInfo*>{} : it->second.owners;
}

std::vector<const AccountInfo*> ServiceModel::recordingOwners(int lessonId,
                                                              const std::string& name) const {
  auto it = recordings_.find({lessonId, name});
  return it == recordings_.end() ? std::vector<const AccountInfo*>{} : it->second.owners;
}

const RecordingInfo* ServiceModel::recording(int lessonId, const std::string& name) const {
  auto it = recordings_.find({lessonId, name});
  return it == recordings_.end() ? nullptr : it->second.item;
}

}  // namespace quorvia::service
