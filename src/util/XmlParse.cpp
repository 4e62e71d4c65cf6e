/*
 * Turns the feed's XML into rows by walking the element tree, one Lesson after another in document
 * order. beginImport() opens the transaction and prepares the statements, importSome() moves next_
 * from Lesson to Lesson, and finishImport() ends the transaction and turns its outcome into an
 * ImportResult; importActivityXml() runs the three in one go. Under each Lesson the import
 * functions fill records and hand them, with the matching prepared statement, to the table
 * classes. The read helpers leave their target untouched when a leaf is absent, so a record's
 * initial value stands for whatever the feed leaves out.
 */
#include "util/XmlParse.h"

#include <charconv>
#include <chrono>
#include <cmath>
#include <limits>

#include "object/Activity.h"
#include "object/ResourceTypeManager.h"
#include "runtime/app/Application.h"
#include "util/DataBaseControl.h"

namespace quorvia {

namespace {

// Compares with the six characters itself: std::isspace depends on the locale and is undefined for
// a negative char, which a byte of UTF-8 text can be.
bool isSpace(char c) {
  return c == ' ' || c == '\t' || c == '\r' || c == '\n' || c == '\f' || c == '\v';
}

std::string_view trim(std::string_view s) {
  while (!s.empty() && isSpace(s.front())) s.remove_prefix(1);
  while (!s.empty() && isSpace(s.back())) s.remove_suffix(1);
  return s;
}

// Clamps instead of wrapping: 3000000000 gives 2147483647.
int toInt(int64_t v) {
  if (v > std::numeric_limits<int>::max()) return std::numeric_limits<int>::max();
  if (v < std::numeric_limits<int>::min()) return std::numeric_limits<int>::min();
  return static_cast<int>(v);
}

// The value of a leaf: its first text node, "" when it has none.
std::string leafText(const pugi::xml_node& leaf) { return leaf.text().get(); }

// Reads the leaf `name` of `parent` into `target` when the leaf is present
// (into its buffer: a record reused for many elements allocates once).
void readText(const pugi::xml_node& parent, const char* name, std::string& target) {
  if (auto leaf = parent.child(name)) target.assign(leaf.text().get());
}

// A leaf that is present but not a number sets the target to 0; only an absent leaf keeps the old
// value.
void readInt(const pugi::xml_node& parent, const char* name, int& target) {
  if (auto leaf = parent.child(name)) target = toInt(XmlParse::parseNumber(leafText(leaf)));
}

// A leaf that is present but unreadable clears the target, so an earlier date does not survive it.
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
    // For example, 2047 bytes give 1 and 1023 bytes give 0.
    return bytes < 0 ? 0 : toInt(bytes / 1024);
  }
  return 0;
}

// A sum of sizes that stops at the largest int instead of wrapping.
int addSizes(int a, int b) { return toInt(static_cast<int64_t>(a) + b); }

}  // namespace

int64_t XmlParse::parseNumber(std::string_view text) {
  text = trim(text);
  // std::from_chars accepts a minus sign but no plus sign, so a leading plus has to go first.
  if (!text.empty() && text.front() == '+') text.remove_prefix(1);
  if (text.empty()) return 0;
  double value = 0;
  auto [end, ec] =
      std::from_chars(text.data(), text.data() + text.size(), value, std::chars_format::general);
  // The whole text must be consumed: "12abc" stops at the "a" and gives 0. from_chars also reads
  // "inf" and "nan", which the finite check turns into 0, and a number outside the range of
  // double, such as 1e999, comes back as an error.
  if (ec != std::errc() || end != text.data() + text.size() || !std::isfinite(value)) return 0;
  value = std::trunc(value);
  // Converting a double beyond the int64_t range is undefined, so the value saturates first. The
  // bounds lie a little inside the true limit of about 9.223e18, so whatever passes both tests
  // fits.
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

// The import's statements, prepared once for the whole feed.
struct XmlParse::Writes {
  // Holds its own copy of the owner, so a change to XmlParse::owner between two importSome() calls
  // does not split one feed between two accounts.
  Writes(DataBaseControl& db, std::string owner_)
      : teacher(db.prepareUpsertTeacher()),
        image(db.prepareUpsertImage()),
        deck(db.prepareUpsertDeck()),
        recording(db.prepareUpsertRecording()),
        course(db.prepareUpsertCourse()),
        lesson(db.prepareUpsertLesson()),
        removal(db.prepareDeleteLesson()),
        owner(std::move(owner_)) {}

  SqlRunner::Statement teacher, image, deck, recording, course, lesson, removal;
  // The account the lessons are written for.
  std::string owner;
};

XmlParse::XmlParse(std::string owner_) : owner(std::move(owner_)) {}

XmlParse::~XmlParse() {
  // An import left unfinished keeps nothing.
  if (importing_) {
    writes_.reset();
    DataBaseControl::getInstance().rollbackTransaction();
  }
}

XmlParse::ImportResult XmlParse::importActivityXml(const pugi::xml_document& xml) {
  // Ok without importing_ set means a feed with no Lessons, so there is no transaction to end.
  if (ImportResult begun = beginImport(xml); begun != ImportResult::Ok || !importing_) {
    return begun;
  }
  // With an infinite budget importSome() comes back only when the lessons have run out or a write
  // has failed. Both return true, so the loop needs no body.
  while (!importSome(std::numeric_limits<double>::infinity())) {
  }
  return finishImport();
}

XmlParse::ImportResult XmlParse::beginImport(const pugi::xml_document& xml) {
  pugi::xml_node root = xml.document_element();
  pugi::xml_node lessons = root ? root.child("Lessons") : pugi::xml_node();
  if (!lessons) return ImportResult::Ok;
  auto& db = DataBaseControl::getInstance();
  // The import may span frames: writes of other parts of the program
  // meanwhile wait for its end, so they are kept whatever becomes of it.
  if (!db.beginTransaction(SqlRunner::OtherWrites::AfterEnd)) return ImportResult::Failed;
  writes_ = std::make_unique<Writes>(db, owner);
  next_ = lessons.child("Lesson");
  // Set only once the transaction is open and the statements exist; importSome(), finishImport()
  // and the destructor all go by it.
  importing_ = true;
  return ImportResult::Ok;
}

// True means "stop calling", not "stored": it is also returned after a failed write, and only
// finishImport() tells the two apart.
bool XmlParse::importSome(double budgetMs) {
  if (!importing_) return true;
  auto& db = DataBaseControl::getInstance();
  const auto start = std::chrono::steady_clock::now();
  while (next_) {
    // After a failure to write nothing more of the feed can be kept.
    if (db.transactionFailure() != SqlRunner::WriteFailure::None) return true;
    importLesson(*writes_, next_);
    next_ = next_.next_sibling("Lesson");
    const std::chrono::duration<double, std::milli> spent =
        std::chrono::steady_clock::now() - start;
    // The time is checked after a lesson, not within one, so a call can overrun by one lesson's
    // work. A budget of 0 writes one lesson per call.
    if (spent.count() >= budgetMs) break;
  }
  return !next_;
}

XmlParse::ImportResult XmlParse::finishImport() {
  // Nothing under way counts as Ok, even after beginImport() returned Failed, so a caller has to
  // act on that earlier result itself.
  if (!importing_) return ImportResult::Ok;
  // The statements are released before the transaction ends, as in the destructor, and clearing
  // importing_ keeps the destructor from rolling back afterwards.
  writes_.reset();
  importing_ = false;
  switch (DataBaseControl::getInstance().endTransaction()) {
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

void XmlParse::importLesson(Writes& writes, const pugi::xml_node& element) {
  pugi::xml_attribute typeAttribute = element.attribute("type");
  if (!typeAttribute) return;
  int64_t type = parseNumber(typeAttribute.value());
  // Type 3 removes the stored lesson by its Id alone; nothing else of the element is read.
  if (type == 3) {
    int id = 0;
    readInt(element, "Id", id);
    writes.removal.run({id});
    return;
  }
  // Types 1 and 2 share one path, as the upsert serves new and stored lessons alike. Other types
  // are skipped, including text that is not a number, which reads as 0.
  if (type != 1 && type != 2) return;

  auto lesson = Lesson::create();
  // Read before the children, because importRecording() passes lesson->id on with each recording.
  readInt(element, "Id", lesson->id);
  readDate(element, "DateDate", lesson->dateDate);
  readInt(element, "Duration", lesson->duration);
  readInt(element, "State", lesson->state);
  readText(element, "Remark", lesson->remark);

  if (auto teacher = element.child("Teacher")) importTeacher(writes, teacher, *lesson->teacher);
  if (auto course = element.child("Course")) importCourse(writes, course, lesson->course);
  if (auto resources = element.child("Resources")) {
    for (pugi::xml_node sound : resources.children("Sound")) importRecording(writes, sound, lesson);
  }

  readDate(element, "LastUpdateTime", lesson->lastUpdateTime);
  // Written last, when the teacher and course records of the lesson have been filled from their
  // elements.
  LessonTable::upsertLesson(writes.lesson, *lesson, writes.owner);
}

void XmlParse::importTeacher(Writes& writes, const pugi::xml_node& element, Teacher& teacher) {
  readInt(element, "Id", teacher.id);
  readText(element, "Name", teacher.name);
  readText(element, "IconUrl", teacher.iconUrl);
  TeacherTable::upsertTeacher(writes.teacher, teacher);
}

void XmlParse::importCourse(Writes& writes, const pugi::xml_node& element,
                            const std::shared_ptr<Course>& course) {
  // Needed before the decks, as importDeck() passes course->id on with each deck's row.
  readInt(element, "Id", course->id);
  readText(element, "CourseTitle", course->courseTitle);
  readText(element, "ClassTitle", course->classTitle);
  if (auto resources = element.child("Resources")) {
    for (pugi::xml_node pdf : resources.children("Pdf")) importDeck(writes, pdf, course);
  }
  CourseTable::upsertCourse(writes.course, *course);
}

void XmlParse::importDeck(Writes& writes, const pugi::xml_node& element,
                          const std::shared_ptr<Course>& course) {
  Resource deck(ResourceTypeManager::Pdf, nullptr, course);
  readText(element, "Name", deck.name);
  if (auto images = element.child("Images")) {
    // Pages are numbered from 0 by their order in the document, not by anything in the element.
    int page = 0;
    Image image;
    for (pugi::xml_node imageElement : images.children("Image")) {
      image.page = page++;
      // The one Image serves all pages, so name and url are emptied each time; otherwise a page
      // lacking the leaf would keep the previous page's text.
      image.name.clear();
      if (auto name = imageElement.child("Name")) {
        // A page "p1" of the deck "Intro" is stored as "Intro-o-p1", which keeps pages of the same
        // name in different decks apart in imageTable, whose key is the name.
        image.name.append(deck.name).append("-o-").append(name.text().get());
      }
      image.size = kilobytes(imageElement);
      image.url.clear();
      readText(imageElement, "Url", image.url);
      // Adds the kilobytes already cut off: two pages of 2047 bytes make 1 + 1 = 2, not 3.
      deck.size = addSizes(deck.size, image.size);
      ImageTable::upsertImage(writes.image, image, deck.name);
    }
  }
  // The deck's row follows its pages because its size is complete only after the loop.
  ResourceTable::upsertResource(writes.deck, deck, course->id);
}

void XmlParse::importRecording(Writes& writes, const pugi::xml_node& element,
                               const std::shared_ptr<Lesson>& lesson) {
  Resource recording(ResourceTypeManager::Audio, lesson);
  // The name is the key of resourceTable, so a second Sound with the same Name updates the first
  // one's row instead of adding another.
  readText(element, "Name", recording.name);
  recording.size = kilobytes(element);
  if (auto url = element.child("Url")) recording.url = leafText(url);
  ResourceTable::upsertResource(writes.recording, recording, lesson->id);
}

}  // namespace quorvia
