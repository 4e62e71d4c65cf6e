#include "util/DataBaseParse.h"

#include <algorithm>
#include <string>
#include <tuple>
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

struct TeacherRow {
  std::string name;
  std::string iconUrl;
  bool isLoadComplete = false;
};

struct CourseRow {
  std::string courseTitle;
  std::string classTitle;
};

// A deck or a recording made from its row. `owner` is the index of its course
// or lesson in the list the read was given.
struct ItemRow {
  std::shared_ptr<Resource> item;
  int64_t owner = 0;
  int64_t rowid = 0;
};

// A page made from its row, and the deck it belongs to.
struct PageRow {
  std::shared_ptr<Image> image;
  int64_t owner = 0;
  int64_t deckRowid = 0;
  int64_t rowid = 0;
};

std::shared_ptr<Resource> itemFrom(const char* type, const SqlCursor& c) {
  // Columns: owner, resourceName, size, url, loadState, dateDate, rowid.
  auto item = std::make_shared<Resource>(type);
  item->name = c.getText(1);
  item->size = toInt(c.getInt(2));
  item->url = c.getText(3);
  item->loadState = loadStateFromStored(c.getInt(4));
  item->dateDate = c.getDate(5);
  return item;
}

// Rows by owner, each owner's in storage order (pages by page). The reads hand
// them over so as a rule, so this only checks; a sort is the exception.
void inOwnerOrder(std::vector<ItemRow>& rows) {
  auto before = [](const ItemRow& a, const ItemRow& b) {
    return a.owner != b.owner ? a.owner < b.owner : a.rowid < b.rowid;
  };
  if (!std::is_sorted(rows.begin(), rows.end(), before)) {
    std::sort(rows.begin(), rows.end(), before);
  }
}

void inOwnerOrder(std::vector<PageRow>& rows) {
  auto key = [](const PageRow& r) {
    return std::make_tuple(r.owner, r.deckRowid, r.image->page, r.rowid);
  };
  auto before = [&key](const PageRow& a, const PageRow& b) { return key(a) < key(b); };
  if (!std::is_sorted(rows.begin(), rows.end(), before)) {
    std::sort(rows.begin(), rows.end(), before);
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

}  // namespace

// A lesson as read, with its teacher and course rows where they exist, and
// the index of its course among the stored courses.
struct DataBaseParse::LessonRow {
  std::shared_ptr<Lesson> lesson;
  std::optional<TeacherRow> teacher;
  std::optional<CourseRow> course;
  size_t courseSlot = 0;
};

// What the batched reads brought, in the order in which the lessons meet it,
// taken front to back as the lessons are made.
struct DataBaseParse::Rows {
  std::vector<ItemRow> decks;       // owner: the course's slot
  std::vector<PageRow> pages;       // owner: the course's slot
  std::vector<ItemRow> recordings;  // owner: the lesson's place in the walk
  size_t nextDeck = 0, nextPage = 0, nextRecording = 0;
  // The records made so far, shared by the lessons that follow.
  std::unordered_map<int, std::shared_ptr<Teacher>> teacherRecords;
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

  // The two lesson lists, each lesson with its teacher and course rows.
  std::vector<LessonRow> upcoming, past;
  auto lessonInto = [](std::vector<LessonRow>& list) {
    return [&list](const SqlCursor& c) {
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
      LessonRow row{std::move(lesson), {}, {}, 0};
      if (c.getBool(9)) row.teacher = TeacherRow{c.getText(10), c.getText(11), c.getBool(12)};
      if (c.getBool(13)) row.course = CourseRow{c.getText(14), c.getText(15)};
      list.push_back(std::move(row));
    };
  };
  db.eachUpcomingLesson(user.name, user.lessonArrangementCount, lessonInto(upcoming));
  db.eachPastLesson(user.name, user.lessonReviewCount, lessonInto(past));

  // The stored courses in the order the lessons meet them (only they have
  // their decks read), and the lessons in the order they are walked.
  std::vector<int> courseIds, lessonIds;
  {
    std::unordered_map<int, size_t> slots;
    slots.reserve(upcoming.size() + past.size());
    for (auto* list : {&upcoming, &past}) {
      for (auto& row : *list) {
        lessonIds.push_back(row.lesson->id);
        if (!row.course) continue;
        auto [slot, fresh] = slots.emplace(row.lesson->course->id, courseIds.size());
        if (fresh) courseIds.push_back(row.lesson->course->id);
        row.courseSlot = slot->second;
      }
    }
  }

  Rows rows;
  if (!courseIds.empty()) {
    const std::string ids = idList(courseIds);
    db.eachDeckPageOfCourses(ids, [&rows](const SqlCursor& c) {
      // Columns: owner, the deck's resourceName, size, url, loadState,
      // dateDate, rowid, then the page's imageName, page, url, size,
      // isLoadComplete, rowid (NULL for a deck without pages).
      const int64_t owner = c.getInt(0), deckRowid = c.getInt(6);
      if (rows.decks.empty() || rows.decks.back().owner != owner ||
          rows.decks.back().rowid != deckRowid) {
        auto deck = itemFrom(ResourceTypeManager::Pdf, c);
        deck->images.emplace();
        rows.decks.push_back(ItemRow{std::move(deck), owner, deckRowid});
      }
      if (c.isNull(12)) return;
      auto image = std::make_shared<Image>();
      image->name = c.getText(7);
      image->page = toInt(c.getInt(8));
      image->url = c.getText(9);
      image->size = toInt(c.getInt(10));
      image->isLoadComplete = c.getBool(11);
      rows.pages.push_back(PageRow{std::move(image), owner, deckRowid, c.getInt(12)});
    });
    inOwnerOrder(rows.decks);
    inOwnerOrder(rows.pages);
    rows.courseRecords.resize(courseIds.size());
  }
  if (!lessonIds.empty()) {
    db.eachResourceOf(ResourceTypeManager::Audio, idList(lessonIds), [&rows](const SqlCursor& c) {
      rows.recordings.push_back(
          ItemRow{itemFrom(ResourceTypeManager::Audio, c), c.getInt(0), c.getInt(6)});
    });
    inOwnerOrder(rows.recordings);
  }

  step = 0;
  for (auto& row : upcoming) handleLesson(rows, row, activity.arrangementLessons);
  step = 1;
  for (auto& row : past) handleLesson(rows, row, activity.reviewLessons);

  sortNewestFirst(prepare_);
  sortNewestFirst(local_);
  activity.prepareResources = std::move(prepare_);
  activity.localResources = std::move(local_);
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
  const auto walked = static_cast<int64_t>(rows.walked++);
  // Teacher: the record of an earlier lesson, or the stored row. A lesson whose
  // row is missing keeps a record with only the id, which is not shared.
  const int teacherId = lesson->teacher->id;
  if (auto known = rows.teacherRecords.find(teacherId); known != rows.teacherRecords.end()) {
    lesson->teacher = known->second;
  } else if (row.teacher) {
    auto teacher = lesson->teacher;
    teacher->name = LessonText::bounded(row.teacher->name, LessonText::TitleLimit);
    teacher->iconUrl = std::move(row.teacher->iconUrl);
    teacher->isLoadComplete = row.teacher->isLoadComplete;
    downLoadControl.loadPortrait(teacher);
    activity.teachers.push_back(teacher);
    rows.teacherRecords.emplace(teacherId, teacher);
  }

  // Course: likewise; a stored course brings its decks, which belong to it.
  if (row.course) {
    auto& record = rows.courseRecords[row.courseSlot];
    if (record) {
      lesson->course = record;
    } else {
      record = lesson->course;
      record->courseTitle = LessonText::bounded(row.course->courseTitle, LessonText::TitleLimit);
      record->classTitle = LessonText::bounded(row.course->classTitle, LessonText::TitleLimit);
      const auto slot = static_cast<int64_t>(row.courseSlot);
      auto& decks = rows.decks;
      auto& pages = rows.pages;
      while (rows.nextDeck < decks.size() && decks[rows.nextDeck].owner <= slot) {
        const ItemRow& deckRow = decks[rows.nextDeck++];
        if (deckRow.owner < slot) continue;
        const auto& deck = deckRow.item;
        auto deckKey = std::make_pair(deckRow.owner, deckRow.rowid);
        while (rows.nextPage < pages.size() &&
               std::make_pair(pages[rows.nextPage].owner, pages[rows.nextPage].deckRowid) <=
                   deckKey) {
          PageRow& page = pages[rows.nextPage++];
          if (std::make_pair(page.owner, page.deckRowid) < deckKey) continue;
          page.image->resource = deck;
          deck->images->push_back(std::move(page.image));
        }
        deck->course = record;
        handleDeck(record, deck);
      }
      activity.courses.push_back(record);
    }
  }

  auto& recordings = rows.recordings;
  while (rows.nextRecording < recordings.size() && recordings[rows.nextRecording].owner <= walked) {
    const ItemRow& recordingRow = recordings[rows.nextRecording++];
    if (recordingRow.owner < walked) continue;
    const auto& recording = recordingRow.item;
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
