#include "util/DataBaseParse.h"

#include <algorithm>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>

#include "object/Activity.h"
#include "object/NetworkTypeManager.h"
#include "object/ResourceTypeManager.h"
#include "runtime/app/Application.h"
#include "util/DataBaseControl.h"
#include "util/DownLoadControl.h"
#include "util/LessonText.h"

namespace quorvia {

namespace {

int toInt(int64_t v) { return static_cast<int>(v); }

// The ids as a JSON array, the one value the batched reads bind.
std::string idList(const std::vector<int>& ids) {
  std::string out = "[";
  for (size_t i = 0; i < ids.size(); ++i) {
    if (i) out += ',';
    out += std::to_string(ids[i]);
  }
  out += ']';
  return out;
}

struct CourseRow {
  std::string courseTitle;
  std::string classTitle;
};

std::shared_ptr<Resource> itemFrom(const char* type, const SqlCursor& c) {
  // Columns: owner, resourceName, size, url, loadState, dateDate.
  auto item = std::make_shared<Resource>(type);
  item->name = c.getText(1);
  item->size = toInt(c.getInt(2));
  item->url = c.getText(3);
  item->loadState = loadStateFromStored(c.getInt(4));
  item->dateDate = c.getDate(5);
  return item;
}

std::shared_ptr<Image> imageFrom(const SqlCursor& c, int first) {
  // Columns from `first`: imageName, page, url, size, isLoadComplete.
  auto image = std::make_shared<Image>();
  image->name = c.getText(first);
  image->page = toInt(c.getInt(first + 1));
  image->url = c.getText(first + 2);
  image->size = toInt(c.getInt(first + 3));
  image->isLoadComplete = c.getBool(first + 4);
  return image;
}

// A deck's pages by page, equal pages in the order read (storage order).
void pagesInOrder(std::vector<std::shared_ptr<Image>>& pages) {
  auto before = [](const auto& a, const auto& b) { return a->page < b->page; };
  if (!std::is_sorted(pages.begin(), pages.end(), before)) {
    std::stable_sort(pages.begin(), pages.end(), before);
  }
}

// Newest first, items without a time last, equal times in placing order: what
// sortOn gives item by item.
void sortNewestFirst(std::vector<std::shared_ptr<Resource>>& list) {
  std::stable_sort(list.begin(), list.end(), [](const auto& a, const auto& b) {
    if (!a->dateDate) return false;
    return !b->dateDate || *b->dateDate < *a->dateDate;
  });
}

// Deck names looked up by the text of a row, without a copy.
struct NameHash {
  using is_transparent = void;
  size_t operator()(std::string_view s) const { return std::hash<std::string_view>{}(s); }
};

// Finds the deck that a page row names, among the decks read in storage order.
// The import writes the pages of a deck together and the decks in the order
// of their pages, so a pass over the pages in storage order meets the decks in
// the order of the pass over the decks: a row names the deck of the row
// before or the next one, as a rule, found without a search. Any other name
// (pages of decks not read, or written in another order) is looked up in a map
// of the decks, made at the first such name.
class DeckFinder {
 public:
  explicit DeckFinder(const std::vector<Resource*>& decks) : decks_(decks) {}

  // The deck named `name`, or none.
  Resource* find(std::string_view name) {
    if (hasLast_ && name == lastName_) return last_;
    Resource* found = nullptr;
    if (next_ < decks_.size() && decks_[next_]->name == name) {
      found = decks_[next_++];
    } else {
      if (!mapped_) {
        byName_.reserve(decks_.size());
        for (size_t i = 0; i < decks_.size(); ++i) byName_.emplace(decks_[i]->name, i);
        mapped_ = true;
      }
      if (auto at = byName_.find(name); at != byName_.end()) {
        found = decks_[at->second];
        next_ = at->second + 1;
      }
    }
    hasLast_ = true;
    lastName_.assign(name);
    last_ = found;
    return found;
  }

 private:
  const std::vector<Resource*>& decks_;
  size_t next_ = 0;
  bool hasLast_ = false;
  std::string lastName_;
  Resource* last_ = nullptr;
  bool mapped_ = false;
  std::unordered_map<std::string, size_t, NameHash, std::equal_to<>> byName_;
};

// A read of rows by a list of keys costs a search of the table's tree per key,
// which grows with the table; one pass over the whole table costs a step per
// row. The pass is taken when the list asks for at least this share of the
// stored rows (1 in ScanShare): a step costs a small part of a search, and the
// rows of other accounts are then at most a few times the ones wanted.
constexpr int64_t ScanShare = 4;

bool worthAPass(size_t wanted, int64_t stored) {
  return stored >= 0 && static_cast<int64_t>(wanted) * ScanShare >= stored;
}

}  // namespace

// A lesson as read, whether it is the first to meet its teacher's record,
// and the slot of its course among the courses the lessons meet.
struct DataBaseParse::LessonRow {
  std::shared_ptr<Lesson> lesson;
  bool firstOfTeacher = false;
  size_t courseSlot = 0;
};

// What the reads brought, by the course slot or the lesson's place in the
// walk, taken as the lessons are made.
struct DataBaseParse::Rows {
  std::vector<std::optional<CourseRow>> courses;                   // by slot
  std::vector<std::vector<std::shared_ptr<Resource>>> decks;       // by slot, storage order
  std::vector<std::vector<std::shared_ptr<Resource>>> recordings;  // by place in the walk
  // The records made so far, shared by the lessons that follow.
  std::vector<std::shared_ptr<Course>> courseRecords;  // by slot
  size_t walked = 0;                                   // lessons made so far
};

void DataBaseParse::parseDataBase() {
  activity.arrangementLessons = {};
  activity.reviewLessons = {};
  activity.prepareResources = {};
  activity.localResources = {};
  activity.hourLessons = {};
  activity.dateLessons = {};
  activity.teachers = {};
  activity.courses = {};

  auto& db = DataBaseControl::getInstance();
  const User& user = *activity.user;
  nowDate = rt::Application::current().clock().localTime();

  // The two lesson lists, each lesson with its teacher. The lessons are read
  // in the order of the walk, so the teachers' records are shared as they
  // are read (the lesson's own empty record then goes while it is fresh in
  // the caches). The first lesson to meet a stored teacher row makes the
  // record; a lesson whose row is missing keeps a record with only the id,
  // which is not shared.
  std::vector<LessonRow> upcoming, past;
  std::unordered_map<int, std::shared_ptr<Teacher>> teacherRecords;
  auto lessonInto = [&teacherRecords](std::vector<LessonRow>& list) {
    return [&list, &teacherRecords](const SqlCursor& c) {
      auto lesson = Lesson::create();
      lesson->id = toInt(c.getInt(0));
      lesson->duration = toInt(c.getInt(1));
      lesson->dateDate = c.getDate(2);
      lesson->state = toInt(c.getInt(3));
      // The records hold what is shown; the database keeps what the feed gave.
      lesson->remark = LessonText::bounded(c.getText(4), LessonText::RemarkLimit);
      lesson->dateClock = c.getBool(5);
      lesson->hourClock = c.getBool(6);
      lesson->course->id = toInt(c.getInt(7));
      lesson->teacher->id = toInt(c.getInt(8));
      LessonRow row{std::move(lesson), false, 0};
      auto& teacher = row.lesson->teacher;
      if (auto known = teacherRecords.find(teacher->id); known != teacherRecords.end()) {
        teacher = known->second;
      } else if (c.getBool(9)) {
        teacher->name = LessonText::bounded(c.getText(10), LessonText::TitleLimit);
        teacher->iconUrl = c.getText(11);
        teacher->isLoadComplete = c.getBool(12);
        teacherRecords.emplace(teacher->id, teacher);
        row.firstOfTeacher = true;
      }
      list.push_back(std::move(row));
    };
  };
  db.eachUpcomingLesson(user.name, user.lessonArrangementCount, lessonInto(upcoming));
  db.eachPastLesson(user.name, user.lessonReviewCount, lessonInto(past));

  // The courses in the order the lessons meet them, and the lessons' places
  // in the walk.
  std::vector<int> courseIds, lessonIds;
  std::unordered_map<int, size_t> courseSlots, lessonPlaces;
  courseSlots.reserve(upcoming.size() + past.size());
  lessonPlaces.reserve(upcoming.size() + past.size());
  for (auto* list : {&upcoming, &past}) {
    for (auto& row : *list) {
      lessonPlaces.emplace(row.lesson->id, lessonIds.size());
      lessonIds.push_back(row.lesson->id);
      auto [slot, fresh] = courseSlots.emplace(row.lesson->course->id, courseIds.size());
      if (fresh) courseIds.push_back(row.lesson->course->id);
      row.courseSlot = slot->second;
    }
  }

  Rows rows;
  rows.courses.resize(courseIds.size());
  rows.decks.resize(courseIds.size());
  rows.courseRecords.resize(courseIds.size());
  rows.recordings.resize(lessonIds.size());
  auto courseSlotOf = [&courseSlots](int64_t id) -> const size_t* {
    auto found = courseSlots.find(toInt(id));
    return found == courseSlots.end() ? nullptr : &found->second;
  };

  // The course rows; only the stored ones bring decks.
  auto courseInto = [&rows, &courseSlotOf](const SqlCursor& c) {
    if (const size_t* slot = courseSlotOf(c.getInt(0)))
      rows.courses[*slot] = CourseRow{c.getText(1), c.getText(2)};
  };
  if (!courseIds.empty()) {
    if (worthAPass(courseIds.size(), db.courseCount())) {
      db.eachCourse(courseInto);
    } else {
      db.eachCourseOf(idList(courseIds), courseInto);
    }
  }
  std::vector<int> storedCourseIds;
  for (size_t slot = 0; slot < courseIds.size(); ++slot) {
    if (rows.courses[slot]) storedCourseIds.push_back(courseIds[slot]);
  }

  // The decks with their pages and the recordings, read by owner or, for an
  // account that owns most of what is stored, in one pass over each table.
  const size_t owners = storedCourseIds.size() + lessonIds.size();
  if (owners > 0 && worthAPass(owners, db.resourceRowBound())) {
    std::vector<Resource*> decks;  // storage order
    db.eachResource([&](const SqlCursor& c) {
      const std::string_view type = c.textView(6);
      if (type == ResourceTypeManager::Pdf) {
        const size_t* slot = courseSlotOf(c.getInt(0));
        if (!slot || !rows.courses[*slot]) return;
        auto deck = itemFrom(ResourceTypeManager::Pdf, c);
        deck->images.emplace();
        decks.push_back(deck.get());
        rows.decks[*slot].push_back(std::move(deck));
      } else if (type == ResourceTypeManager::Audio) {
        auto place = lessonPlaces.find(toInt(c.getInt(0)));
        if (place == lessonPlaces.end()) return;
        rows.recordings[place->second].push_back(itemFrom(ResourceTypeManager::Audio, c));
      }
    });
    if (!decks.empty()) {
      DeckFinder finder(decks);
      db.eachImage([&finder](const SqlCursor& c) {
        if (Resource* deck = finder.find(c.textView(0))) deck->images->push_back(imageFrom(c, 1));
      });
      for (Resource* deck : decks) pagesInOrder(*deck->images);
    }
  } else {
    if (!storedCourseIds.empty()) {
      db.eachDeckPageOfCourses(idList(storedCourseIds), [&](const SqlCursor& c) {
        const size_t* slot = courseSlotOf(c.getInt(0));
        if (!slot) return;
        auto& decks = rows.decks[*slot];
        if (decks.empty() || decks.back()->name != c.textView(1)) {
          auto deck = itemFrom(ResourceTypeManager::Pdf, c);
          deck->images.emplace();
          decks.push_back(std::move(deck));
        }
        if (!c.isNull(6)) decks.back()->images->push_back(imageFrom(c, 6));
      });
      for (auto& decks : rows.decks) {
        for (auto& deck : decks) pagesInOrder(*deck->images);
      }
    }
    if (!lessonIds.empty()) {
      db.eachResourceOf(ResourceTypeManager::Audio, idList(lessonIds), [&](const SqlCursor& c) {
        auto place = lessonPlaces.find(toInt(c.getInt(0)));
        if (place != lessonPlaces.end())
          rows.recordings[place->second].push_back(itemFrom(ResourceTypeManager::Audio, c));
      });
    }
  }

  step = 0;
  for (auto& row : upcoming) handleLesson(rows, row, activity.arrangementLessons);
  step = 1;
  for (auto& row : past) handleLesson(rows, row, activity.reviewLessons);

  sortNewestFirst(prepare_);
  sortNewestFirst(local_);
  activity.prepareResources = std::move(prepare_);
  activity.localResources = std::move(local_);
  activity.listsLoaded.emit();
}

std::shared_ptr<Teacher> DataBaseParse::getTeacher(int teacherId) const {
  for (const auto& t : activity.teachers) {
    if (t && t->id == teacherId) return t;
  }
  return nullptr;
}

std::shared_ptr<Course> DataBaseParse::getCourse(int courseId) const {
  for (const auto& c : activity.courses) {
    if (c && c->id == courseId) return c;
  }
  return nullptr;
}

void DataBaseParse::sortOn(std::vector<std::shared_ptr<Resource>>& list,
                           const std::shared_ptr<Resource>& resource) {
  if (resource->dateDate) {
    for (auto it = list.begin(); it != list.end(); ++it) {
      // An element without a time counts as the earliest, so such items stay at the end.
      if (!(*it)->dateDate || *(*it)->dateDate < *resource->dateDate) {
        list.insert(it, resource);
        return;
      }
    }
  }
  list.push_back(resource);
}

bool DataBaseParse::autoDownload() const {
  return activity.networkType == NetworkTypeManager::Wifi && activity.user &&
         activity.user->autoDownUnderWifi && !activity.offline;
}

void DataBaseParse::handleLesson(Rows& rows, LessonRow& row,
                                 std::vector<std::shared_ptr<Lesson>>& target) {
  const auto& lesson = row.lesson;
  const size_t walked = rows.walked++;
  // Teacher: its record was shared as the lessons were read; the first lesson
  // to meet it fetches the portrait.
  if (row.firstOfTeacher) {
    downLoadControl.loadPortrait(lesson->teacher);
    activity.teachers.push_back(lesson->teacher);
  }

  // Course: likewise; a stored course brings its decks, which belong to it.
  if (auto& course = rows.courses[row.courseSlot]) {
    auto& record = rows.courseRecords[row.courseSlot];
    if (record) {
      lesson->course = record;
    } else {
      record = lesson->course;
      record->courseTitle = LessonText::bounded(course->courseTitle, LessonText::TitleLimit);
      record->classTitle = LessonText::bounded(course->classTitle, LessonText::TitleLimit);
      for (auto& deck : rows.decks[row.courseSlot]) {
        for (const auto& page : *deck->images) page->resource = deck;
        deck->course = record;
        handleDeck(record, deck);
      }
      activity.courses.push_back(record);
    }
  }

  for (auto& recording : rows.recordings[walked]) {
    recording->lesson = lesson;
    lesson->resources.push_back(recording);
    handleRecording(recording);
  }

  target.push_back(lesson);

  if (lesson->dateDate && nowDate < *lesson->dateDate) {
    if (!lesson->dateClock && !nowDate.sameDay(*lesson->dateDate)) {
      activity.dateLessons.push_back(lesson);
    }
    if (!lesson->hourClock) activity.hourLessons.push_back(lesson);
  }
}

void DataBaseParse::takeFilesOnDisk(const std::shared_ptr<Resource>& resource) {
  // An item the database does not know as downloaded whose files are all in
  // storage (a database made again after the old one was damaged) is taken
  // as downloaded, so nothing is transferred twice.
  if (resource->loadState != LoadState::NotLoaded || !DownLoadControl::isOnDisk(*resource)) return;
  resource->loadState = LoadState::Loaded;
  resource->progress = 100;
  if (resource->images) {
    for (const auto& page : *resource->images) {
      if (page) page->isLoadComplete = true;
    }
  }
  if (rt::Application::exists())
    resource->dateDate = rt::Application::current().clock().localTime();
  DataBaseControl::getInstance().updateResourceLoadState(resource->name, resource->loadState);
}

void DataBaseParse::handleDeck(const std::shared_ptr<Course>& course,
                               const std::shared_ptr<Resource>& deck) {
  course->resources.push_back(deck);
  takeFilesOnDisk(deck);

  if (deck->loadState == LoadState::Loaded) {
    local_.push_back(deck);
  } else if (autoDownload() && step == 0 && !loaded) {
    loaded = true;
    prepare_.push_back(deck);
    downLoadControl.addResource(deck);
  } else if (deck->loadState == LoadState::Waiting) {
    placeLeftWaiting(deck);
  } else if (deck->loadState != LoadState::NotLoaded) {
    prepare_.push_back(deck);
  }
}

void DataBaseParse::placeLeftWaiting(const std::shared_ptr<Resource>& item) {
  prepare_.push_back(item);
  if (autoDownload()) {
    // Its partial files are continued where they stopped.
    downLoadControl.addResource(item);
    return;
  }
  item->loadState = LoadState::Stopped;
  DataBaseControl::getInstance().updateResourceLoadState(item->name, item->loadState);
}

void DataBaseParse::handleRecording(const std::shared_ptr<Resource>& recording) {
  takeFilesOnDisk(recording);
  if (recording->loadState == LoadState::Loaded) {
    local_.push_back(recording);
  } else if (autoDownload() && step == 0) {
    prepare_.push_back(recording);
    downLoadControl.addResource(recording);
  } else if (recording->loadState == LoadState::Waiting) {
    placeLeftWaiting(recording);
  } else if (recording->loadState != LoadState::NotLoaded) {
    prepare_.push_back(recording);
  }
}

}  // namespace quorvia
