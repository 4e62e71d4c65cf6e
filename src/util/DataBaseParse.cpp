#include "util/DataBaseParse.h"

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

}  // namespace

void DataBaseParse::parseDataBase() {
  Activity::arrangementLessons = {};
  Activity::reviewLessons = {};
  Activity::prepareResources = {};
  Activity::localResources = {};
  Activity::hourLessons = {};
  Activity::dateLessons = {};
  Activity::teachers = {};
  Activity::courses = {};

  auto& db = DataBaseControl::getInstance();
  const User& user = *Activity::user;

  step = 0;
  nowDate = rt::Application::current().clock().localTime();
  nowLessons = &Activity::arrangementLessons;
  db.selectUpcomingLessons(user.name, user.lessonArrangementCount,
                           [this](const SqlResult& r) { selectLessonTable(r); });

  step = 1;
  nowLessons = &Activity::reviewLessons;
  db.selectPastLessons(user.name, user.lessonReviewCount,
                       [this](const SqlResult& r) { selectLessonTable(r); });
  nowLesson.reset();
  nowPdfResource.reset();
}

std::shared_ptr<Teacher> DataBaseParse::getTeacher(int teacherId) {
  for (const auto& t : Activity::teachers) {
    if (t && t->id == teacherId) return t;
  }
  return nullptr;
}

std::shared_ptr<Course> DataBaseParse::getCourse(int courseId) {
  for (const auto& c : Activity::courses) {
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

bool DataBaseParse::autoDownload() {
  return Activity::networkType == NetworkTypeManager::Wifi && Activity::user &&
         Activity::user->autoDownUnderWifi;
}

void DataBaseParse::selectLessonTable(const SqlResult& result) {
  for (const auto& row : result.data) handleLesson(row);
}

void DataBaseParse::handleLesson(const SqlRow& row) {
  auto lesson = Lesson::create();
  lesson->id = toInt(row.getInt("lessonId"));
  lesson->duration = toInt(row.getInt("duration"));
  lesson->dateDate = row.getDate("dateDate");
  lesson->state = toInt(row.getInt("state"));
  // The records hold what is shown; the database keeps what the feed gave.
  lesson->remark = LessonText::bounded(row.getText("remark"), LessonText::RemarkLimit);
  lesson->dateClock = row.getBool("dateClock");
  lesson->hourClock = row.getBool("hourClock");
  lesson->course->id = toInt(row.getInt("courseId"));
  lesson->teacher->id = toInt(row.getInt("teacherId"));
  nowLesson = lesson;
  auto& db = DataBaseControl::getInstance();

  if (auto teacher = getTeacher(lesson->teacher->id)) {
    lesson->teacher = teacher;
  } else {
    db.selectTeacher(lesson->teacher->id, [this](const SqlResult& r) { selectTeacherTable(r); });
  }

  if (auto course = getCourse(lesson->course->id)) {
    lesson->course = course;
  } else {
    db.selectCourse(lesson->course->id, [this](const SqlResult& r) { selectCourseTitle(r); });
  }

  nowLesson = lesson;
  db.selectLessonResources(lesson->id, [this](const SqlResult& r) { selectAudioResourceTable(r); });

  if (nowLessons) nowLessons->push_back(lesson);

  if (lesson->dateDate && nowDate < *lesson->dateDate) {
    if (!lesson->dateClock && !nowDate.sameDay(*lesson->dateDate)) {
      Activity::dateLessons.push_back(lesson);
    }
    if (!lesson->hourClock) Activity::hourLessons.push_back(lesson);
  }
}

void DataBaseParse::selectTeacherTable(const SqlResult& result) {
  if (!nowLesson || result.data.empty()) return;
  const SqlRow& row = result.data.front();
  auto teacher = nowLesson->teacher;
  teacher->name = LessonText::bounded(row.getText("name"), LessonText::TitleLimit);
  teacher->iconUrl = row.getText("iconUrl");
  teacher->isLoadComplete = row.getBool("isLoadComplete");
  teacher->loadImage();
  Activity::teachers.push_back(teacher);
}

void DataBaseParse::selectCourseTitle(const SqlResult& result) {
  if (!nowLesson || result.data.empty()) return;
  const SqlRow& row = result.data.front();
  auto course = nowLesson->course;
  course->courseTitle = LessonText::bounded(row.getText("courseTitle"), LessonText::TitleLimit);
  course->classTitle = LessonText::bounded(row.getText("classTitle"), LessonText::TitleLimit);
  DataBaseControl::getInstance().selectCourseResources(
      course->id, [this](const SqlResult& r) { selectPdfResourceTable(r); });
  Activity::courses.push_back(course);
}

void DataBaseParse::selectPdfResourceTable(const SqlResult& result) {
  for (const auto& row : result.data) handleDeck(row);
}

void DataBaseParse::handleDeck(const SqlRow& row) {
  if (!nowLesson) return;
  auto course = nowLesson->course;
  auto deck = std::make_shared<Resource>(ResourceTypeManager::Pdf, nullptr, course);
  deck->name = row.getText("resourceName");
  deck->size = toInt(row.getInt("size"));
  deck->url = row.getText("url");
  deck->loadState = toInt(row.getInt("loadState"));
  deck->dateDate = row.getDate("dateDate");

  nowPdfResource = deck;
  DataBaseControl::getInstance().selectImages(deck->name,
                                              [this](const SqlResult& r) { selectImageTable(r); });
  nowPdfResource.reset();

  course->resources.push_back(deck);

  if (deck->loadState == Resource::Loaded) {
    sortOn(Activity::localResources, deck);
  } else if (autoDownload() && step == 0 && !loaded) {
    loaded = true;
    sortOn(Activity::prepareResources, deck);
    DownLoadControl::getInstance().addResource(deck);
  } else if (deck->loadState != Resource::NotLoaded) {
    sortOn(Activity::prepareResources, deck);
  }
}

void DataBaseParse::selectImageTable(const SqlResult& result) {
  if (!nowPdfResource) return;
  if (!nowPdfResource->images) nowPdfResource->images.emplace();
  for (const auto& row : result.data) {
    auto image = std::make_shared<Image>(nowPdfResource);
    image->name = row.getText("imageName");
    image->page = toInt(row.getInt("page"));
    image->url = row.getText("url");
    image->size = toInt(row.getInt("size"));
    image->isLoadComplete = row.getBool("isLoadComplete");
    nowPdfResource->images->push_back(image);
  }
}

void DataBaseParse::selectAudioResourceTable(const SqlResult& result) {
  for (const auto& row : result.data) handleRecording(row);
}

void DataBaseParse::handleRecording(const SqlRow& row) {
  if (!nowLesson) return;
  auto recording = std::make_shared<Resource>(ResourceTypeManager::Audio, nowLesson);
  recording->name = row.getText("resourceName");
  recording->size = toInt(row.getInt("size"));
  recording->url = row.getText("url");
  recording->loadState = toInt(row.getInt("loadState"));
  recording->dateDate = row.getDate("dateDate");
  nowLesson->resources.push_back(recording);

  if (recording->loadState == Resource::Loaded) {
    sortOn(Activity::localResources, recording);
  } else if (autoDownload() && step == 0) {
    sortOn(Activity::prepareResources, recording);
    DownLoadControl::getInstance().addResource(recording);
  } else if (recording->loadState != Resource::NotLoaded) {
    sortOn(Activity::prepareResources, recording);
  }
}

}  // namespace quorvia
