#pragma once

#include <string>

#include "runtime/app/Clock.h"

namespace quorvia {

class Lesson;
class Resource;

// The texts that the lesson lists and the lesson detail show for a lesson's
// time and titles. All times are local wall-clock times.
class LessonText {
 public:
  LessonText() = delete;

  // How far away a lesson starting at `start` is, seen at `now`: 今天(HH:MM)
  // on the same calendar day, "明天" and "后天" on the next two calendar
  // dates, then by whole 24-hour periods "两天后" to "六天后", "一周后" to
  // "三周后", and from four weeks on by calendar months "四周后", "一月后" to
  // "五月后", and "半年后".
  static std::string dayLabel(const rt::LocalDateTime& now, const rt::LocalDateTime& start);
  // Whether both times fall on the same calendar date.
  static bool sameDay(const rt::LocalDateTime& a, const rt::LocalDateTime& b);
  // Year, two-digit month and two-digit day joined by `separator`: 2013/05/08.
  static std::string dateLine(const rt::LocalDateTime& t, const std::string& separator = "/");
  // Two-digit hour ":" two-digit minute.
  static std::string clockText(const rt::LocalDateTime& t);
  // Start and end (start plus `duration` minutes) as "19:30 - 20:15".
  static std::string timeSpan(const rt::LocalDateTime& start, int duration);
  // "周日" to "周六" by the date's day of the week.
  static std::string weekdayName(const rt::LocalDateTime& t);
  // The first two words of a class title (split at single spaces) joined by
  // one space; a title of fewer words whole.
  static std::string shortClassTitle(const std::string& classTitle);

  // How long a text from the service may be on screen, in characters: titles
  // and names, and a teacher's remark. Longer ones are cut there with "...".
  static constexpr size_t TitleLimit = 200;
  static constexpr size_t RemarkLimit = 2000;
  // The text cut after `limit` characters (UTF-8 code points) with "..."
  // added; a text no longer than that as it is.
  static std::string bounded(const std::string& text, size_t limit);
  // The number of characters (UTF-8 code points) of a text.
  static size_t characters(const std::string& text);
  // A recording as the rows and the player name it: the lesson's date as
  // YYYYMMDD followed by "上课录音"; the second recording of the same lesson
  // gets " (2)", the third " (3)" and so on, by its place among the lesson's
  // recordings. Only what is shown; the stored name stays as it is.
  static std::string recordingName(const Resource& recording);
  static std::string recordingName(const Resource& recording, const Lesson& lesson);
};

}  // namespace quorvia
