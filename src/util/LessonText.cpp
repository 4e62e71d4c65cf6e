/*
 * Builds short, mostly Chinese texts from lesson times, class titles and recordings. Each function
 * works from its arguments alone, so calls need no order. The time functions share clockText for
 * hours and minutes, and a recording's name starts with the lesson's dateLine. Text is treated as
 * UTF-8, where one Chinese character takes several bytes.
 */
#include "util/LessonText.h"

#include <cmath>
#include <cstdint>

#include "object/ResourceTypeManager.h"
#include "object/activity/Lesson.h"
#include "object/activity/lesson/course/Resource.h"
#include "util/Convert.h"

namespace quorvia {

bool LessonText::sameDay(const rt::LocalDateTime& a, const rt::LocalDateTime& b) {
  return a.sameDay(b);
}

std::string LessonText::dayLabel(const rt::LocalDateTime& now, const rt::LocalDateTime& start) {
  // Calendar dates, so that "the next calendar date" is one more day whatever
  // the clock does that night.
  const int64_t calendarDays = rt::LocalDateTime::daysBetween(now, start);
  if (calendarDays == 0) return "今天(" + clockText(start) + ")";
  if (calendarDays == 1) return "明天";
  if (calendarDays == 2) return "后天";
  // From here on full 24-hour days count, not calendar dates: Monday 20:00 to Friday 08:00 is 84
  // hours, so d is 3 and the label "三天后", though four dates lie between.
  const int64_t ms = start.toEpochMs() - now.toEpochMs();
  const auto d = static_cast<int64_t>(std::floor(static_cast<double>(ms) / 86'400'000.0));
  // A night that loses an hour can leave a lesson on the third calendar date
  // fewer than 48 hours ahead; it still reads as the nearest later label.
  switch (d <= 2 ? 2 : d) {
    case 2:
      return "两天后";
    case 3:
      return "三天后";
    case 4:
      return "四天后";
    case 5:
      return "五天后";
    case 6:
      return "六天后";
    default:
      break;
  }
  if (d >= 7 && d <= 13) return "一周后";
  if (d >= 14 && d <= 20) return "两周后";
  if (d >= 21 && d <= 27) return "三周后";
  const int m = rt::LocalDateTime::monthsBetween(now, start);
  // True when the start's day of the month comes before today's, so the last month is not yet full
  // and the label drops by one: m = 2 gives "一月后" with e and "二月后" without.
  const bool e = start.day < now.day;
  if (m == 0 || (m == 1 && e)) return "四周后";
  if (m == 1 || (m == 2 && e)) return "一月后";
  if (m == 2 || (m == 3 && e)) return "二月后";
  if (m == 3 || (m == 4 && e)) return "三月后";
  if (m == 4 || (m == 5 && e)) return "四月后";
  if (m == 5 || (m == 6 && e)) return "五月后";
  return "半年后";
}

std::string LessonText::dateLine(const rt::LocalDateTime& t, const std::string& separator) {
  return std::to_string(t.year) + separator + Convert::convertDoubleNumeral(t.month) + separator +
         Convert::convertDoubleNumeral(t.day);
}

std::string LessonText::clockText(const rt::LocalDateTime& t) {
  return Convert::convertDoubleNumeral(t.hour) + ":" + Convert::convertDoubleNumeral(t.minute);
}

std::string LessonText::timeSpan(const rt::LocalDateTime& start, int duration) {
  // The end as the clock on the wall shows it then.
  const rt::LocalDateTime end =
      rt::LocalDateTime::fromEpochMs(start.toEpochMs() + int64_t{duration} * 60'000);
  // Only clock times appear, so an end after midnight carries no hint of the next day.
  return clockText(start) + " - " + clockText(end);
}

std::string LessonText::weekdayName(const rt::LocalDateTime& t) {
  static const char* const names[] = {"周日", "周一", "周二", "周三", "周四", "周五", "周六"};
  // The table starts with Sunday, so weekday() must give 0 for Sunday up to 6 for Saturday; the
  // index is not checked.
  return names[t.weekday()];
}

std::string LessonText::shortClassTitle(const std::string& classTitle) {
  const size_t first = classTitle.find(' ');
  if (first == std::string::npos) return classTitle;
  // Two spaces in a row count as first and second, so the cut then leaves one trailing space.
  const size_t second = classTitle.find(' ', first + 1);
  if (second == std::string::npos) return classTitle;
  return classTitle.substr(0, second);
}

size_t LessonText::characters(const std::string& text) {
  size_t n = 0;
  // Continuation bytes have the form 10xxxxxx; skipping them makes "周日" count 2, not 6.
  for (unsigned char c : text) n += (c & 0xC0) != 0x80;
  return n;
}

std::string LessonText::bounded(const std::string& text, size_t limit) {
  size_t characters = 0;
  for (size_t i = 0; i < text.size(); ++i) {
    // A character starts at every byte that does not continue one.
    if ((static_cast<unsigned char>(text[i]) & 0xC0) == 0x80) continue;
    // Reached only when a further character exists, so a text of exactly limit characters stays
    // whole. The dots come on top of the limit.
    if (characters == limit) return text.substr(0, i) + "...";
    ++characters;
  }
  return text;
}

std::string LessonText::recordingName(const Resource& recording) {
  auto lesson = recording.lesson.lock();
  return lesson ? recordingName(recording, *lesson) : std::string("上课录音");
}

std::string LessonText::recordingName(const Resource& recording, const Lesson& lesson) {
  std::string name =
      (lesson.dateDate ? dateLine(*lesson.dateDate, "") : std::string()) + "上课录音";
  int place = 0;
  for (const auto& r : lesson.resources) {
    if (!r || r->type != ResourceTypeManager::Audio) continue;
    ++place;
    // Matched by address, so an equal copy gets no number. Only Audio entries count: the second
    // recording gets " (2)" even with a deck between.
    if (r.get() != &recording) continue;
    if (place > 1) name += " (" + std::to_string(place) + ")";
    break;
  }
  return name;
}

}  // namespace quorvia
