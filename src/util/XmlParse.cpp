#include "util/XmlParse.h"

#include <charconv>
#include <cmath>
#include <limits>
#include <pugixml.hpp>

#include "object/Activity.h"
#include "object/ResourceTypeManager.h"
#include "runtime/app/Application.h"
#include "util/DataBaseControl.h"

namespace quorvia {

namespace {

bool isSpace(char c) {
  return c == ' ' || c == '\t' || c == '\r' || c == '\n' || c == '\f' || c == '\v';
}

std::string_view trim(std::string_view s) {
  while (!s.empty() && isSpace(s.front())) s.remove_prefix(1);
  while (!s.empty() && isSpace(s.back())) s.remove_suffix(1);
  return s;
}

int toInt(int64_t v) {
  if (v > std::numeric_limits<int>::max()) return std::numeric_limits<int>::max();
  if (v < std::numeric_limits<int>::min()) return std::numeric_limits<int>::min();
  return static_cast<int>(v);
}

// The value of a leaf: its first text node, "" when it has none.
std::string leafText(const pugi::xml_node& leaf) { return leaf.text().get(); }

// Reads the leaf `name` of `parent` into `target` when the leaf is present.
void readText(const pugi::xml_node& parent, const char* name, std::string& target) {
  if (auto leaf = parent.child(name)) target = leafText(leaf);
}

void readInt(const pugi::xml_node& parent, const char* name, int& target) {
  if (auto leaf = parent.child(name)) target = toInt(XmlParse::parseNumber(leafText(leaf)));
}

void readDate(const pugi::xml_node& parent, const char* name,
              std::optional<rt::LocalDateTime>& target) {
  if (auto leaf = parent.child(name)) target = XmlParse::parseDate(leafText(leaf));
}

// Kilobytes of a byte count, cut off toward zero. The feed's numbers may be
// anything: a count below zero reads as 0, one beyond the int range as the
// largest int.
int kilobytes(const pugi::xml_node& parent) {
  if (auto leaf = parent.child("Size")) {
    int64_t bytes = XmlParse::parseNumber(leafText(leaf));
    return bytes < 0 ? 0 : toInt(bytes / 1024);
  }
  return 0;
}

// A sum of sizes that stops at the largest int instead of wrapping.
int addSizes(int a, int b) { return toInt(static_cast<int64_t>(a) + b); }

}  // namespace

int64_t XmlParse::parseNumber(std::string_view text) {
  text = trim(text);
  if (!text.empty() && text.front() == '+') text.remove_prefix(1);
  if (text.empty()) return 0;
  double value = 0;
  auto [end, ec] =
      std::from_chars(text.data(), text.data() + text.size(), value, std::chars_format::general);
  if (ec != std::errc() || end != text.data() + text.size() || !std::isfinite(value)) return 0;
  value = std::trunc(value);
  if (value >= 9.2e18) return std::numeric_limits<int64_t>::max();
  if (value <= -9.2e18) return std::numeric_limits<int64_t>::min();
  return static_cast<int64_t>(value);
}

std::optional<rt::LocalDateTime> XmlParse::parseDate(std::string_view text) {
  return rt::LocalDateTime::fromFeedText(text);
}

std::optional<std::string> XmlParse::toSqlDate(const std::optional<rt::LocalDateTime>& dateVal) {
  return rt::LocalDateTime::toDatabaseText(dateVal);
}

XmlParse::ImportResult XmlParse::importActivityXml(const std::string& xml) {
  pugi::xml_document document;
  pugi::xml_parse_result parsed = document.load_buffer(xml.data(), xml.size());
  if (!parsed) {
    rt::trace(std::string("feed: not well-formed XML (") + parsed.description() + " at offset " +
              std::to_string(parsed.offset) + "), nothing imported");
    return ImportResult::NotXml;
  }
  return importActivityXml(document);
}

XmlParse::ImportResult XmlParse::importActivityXml(const pugi::xml_document& xml) {
  pugi::xml_node root = xml.document_element();
  pugi::xml_node lessons = root ? root.child("Lessons") : pugi::xml_node();
  if (!lessons) return ImportResult::Ok;
  auto& db = DataBaseControl::getInstance();
  if (!db.beginTransaction()) return ImportResult::Failed;
  for (pugi::xml_node element : lessons.children("Lesson")) {
    // After a failure to write nothing more of the feed can be kept.
    if (db.transactionFailure() != SqlRunner::WriteFailure::None) break;
    importLesson(element);
  }
  switch (db.endTransaction()) {
    case SqlRunner::WriteFailure::None:
      return ImportResult::Ok;
    case SqlRunner::WriteFailure::StorageFull:
      rt::trace("feed: the storage is full, nothing of the feed was kept");
      return ImportResult::StorageFull;
    case SqlRunner::WriteFailure::Other:
      break;
  }
  rt::trace("feed: writing failed, nothing of the feed was kept");
  return ImportResult::Failed;
}

bool XmlParse::parseActivityXml(const std::string& xml) {
  return importActivityXml(xml) == ImportResult::Ok;
}

void XmlParse::parseActivityXml(const pugi::xml_document& xml) { importActivityXml(xml); }

void XmlParse::importLesson(const pugi::xml_node& element) {
  auto lesson = Lesson::create();
  pugi::xml_attribute typeAttribute = element.attribute("type");
  if (!typeAttribute) return;
  int64_t type = parseNumber(typeAttribute.value());
  auto& db = DataBaseControl::getInstance();

  if (type == 3) {
    readInt(element, "Id", lesson->id);
    db.deleteLesson(lesson->id);
    return;
  }
  if (type != 1 && type != 2) return;

  readInt(element, "Id", lesson->id);
  readDate(element, "DateDate", lesson->dateDate);
  readInt(element, "Duration", lesson->duration);
  readInt(element, "State", lesson->state);
  readText(element, "Remark", lesson->remark);
  nowLesson = lesson;

  if (auto teacher = element.child("Teacher")) importTeacher(teacher);
  if (auto course = element.child("Course")) importCourse(course);
  if (auto resources = element.child("Resources")) {
    for (pugi::xml_node sound : resources.children("Sound")) importRecording(sound);
  }

  readDate(element, "LastUpdateTime", lesson->lastUpdateTime);
  nowLesson = lesson;
  db.selectLessonId(lesson->id, [this](const SqlResult& r) { updateLessonTable(r); });
  nowLesson.reset();
}

void XmlParse::importTeacher(const pugi::xml_node& element) {
  auto& teacher = nowLesson->teacher;
  readInt(element, "Id", teacher->id);
  readText(element, "Name", teacher->name);
  readText(element, "IconUrl", teacher->iconUrl);
  nowTeacher = teacher;
  DataBaseControl::getInstance().selectTeacherId(
      teacher->id, [this](const SqlResult& r) { updateTeacherTable(r); });
  nowTeacher.reset();
}

void XmlParse::importCourse(const pugi::xml_node& element) {
  auto course = nowLesson->course;
  readInt(element, "Id", course->id);
  readText(element, "CourseTitle", course->courseTitle);
  readText(element, "ClassTitle", course->classTitle);
  if (auto resources = element.child("Resources")) {
    for (pugi::xml_node pdf : resources.children("Pdf")) {
      nowCourse = course;
      importDeck(pdf);
    }
  }
  nowCourse = course;
  DataBaseControl::getInstance().selectCourseId(
      course->id, [this](const SqlResult& r) { updateCourseTable(r); });
  nowCourse.reset();
}

void XmlParse::importDeck(const pugi::xml_node& element) {
  auto deck = std::make_shared<Resource>(ResourceTypeManager::Pdf, nullptr, nowCourse);
  readText(element, "Name", deck->name);
  auto& db = DataBaseControl::getInstance();
  if (auto images = element.child("Images")) {
    int page = 0;
    for (pugi::xml_node imageElement : images.children("Image")) {
      auto image = std::make_shared<Image>(deck);
      image->page = page++;
      if (auto name = imageElement.child("Name")) image->name = deck->name + "-o-" + leafText(name);
      image->size = kilobytes(imageElement);
      readText(imageElement, "Url", image->url);
      deck->size = addSizes(deck->size, image->size);
      nowPdfResource = deck;
      nowImage = image;
      db.selectImageLoadComplete(image->name, [this](const SqlResult& r) { updateImageTable(r); });
      nowImage.reset();
    }
  }
  nowPdfResource = deck;
  db.selectResourceLoadState(deck->name, [this](const SqlResult& r) { updatePdfResourceTable(r); });
  nowPdfResource.reset();
}

void XmlParse::importRecording(const pugi::xml_node& element) {
  auto recording = std::make_shared<Resource>(ResourceTypeManager::Audio, nowLesson);
  readText(element, "Name", recording->name);
  recording->size = kilobytes(element);
  if (auto url = element.child("Url")) recording->url = leafText(url);
  nowSoundResource = recording;
  DataBaseControl::getInstance().selectResourceLoadState(
      recording->name, [this](const SqlResult& r) { updateSoundResourceTable(r); });
  nowSoundResource.reset();
}

void XmlParse::updateTeacherTable(const SqlResult& result) {
  if (!nowTeacher) return;
  auto& db = DataBaseControl::getInstance();
  if (!result.data.empty()) {
    db.updateTeacher(*nowTeacher);
  } else {
    db.insertTeacher(*nowTeacher);
  }
  nowTeacher.reset();
}

void XmlParse::updateImageTable(const SqlResult& result) {
  if (!nowImage || !nowPdfResource) return;
  auto& db = DataBaseControl::getInstance();
  if (!result.data.empty()) {
    db.updateImage(*nowImage, nowPdfResource->name);
  } else {
    db.insertImage(*nowImage, nowPdfResource->name);
  }
  nowImage.reset();
}

void XmlParse::updatePdfResourceTable(const SqlResult& result) {
  if (!nowPdfResource) return;
  auto course = nowPdfResource->course.lock();
  int courseId = course ? course->id : 0;
  auto& db = DataBaseControl::getInstance();
  if (!result.data.empty()) {
    db.updateResource(*nowPdfResource, courseId);
  } else {
    db.insertResource(*nowPdfResource, courseId);
  }
  nowPdfResource.reset();
}

void XmlParse::updateCourseTable(const SqlResult& result) {
  if (!nowCourse) return;
  auto& db = DataBaseControl::getInstance();
  if (!result.data.empty()) {
    db.updateCourse(*nowCourse);
  } else {
    db.insertCourse(*nowCourse);
  }
  nowCourse.reset();
}

void XmlParse::updateSoundResourceTable(const SqlResult& result) {
  if (!nowSoundResource) return;
  auto lesson = nowSoundResource->lesson.lock();
  int lessonId = lesson ? lesson->id : 0;
  auto& db = DataBaseControl::getInstance();
  if (!result.data.empty()) {
    db.updateResource(*nowSoundResource, lessonId);
  } else {
    db.insertResource(*nowSoundResource, lessonId);
  }
  nowSoundResource.reset();
}

void XmlParse::updateLessonTable(const SqlResult& result) {
  if (!nowLesson) return;
  auto& db = DataBaseControl::getInstance();
  const std::string& owner = Activity::user ? Activity::user->name : std::string();
  if (!result.data.empty()) {
    db.updateLesson(*nowLesson, owner);
  } else {
    db.insertLesson(*nowLesson, owner);
  }
  nowLesson.reset();
}

}  // namespace quorvia
