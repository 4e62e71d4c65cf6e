/*
 * Builds a complete ServiceModel from one instant. For each account a weekly plan is turned into
 * sorted start times, absences are settled over that list, and then every start becomes a lesson
 * with decks, a remark and recordings. One Details generator per account is passed through all of
 * these steps, so adding, removing or reordering a draw changes what follows it. Passwords come
 * from libsodium instead and differ between runs.
 */
#include "service/DemoData.h"

#include <sodium.h>

#include <algorithm>
#include <array>
#include <cstdio>
#include <random>

#include "service/SlideArt.h"

namespace quorvia::service {
namespace {

struct DeckTemplate {
  const char* theme;
  int pages;
};

// Decks with the same theme and page count share their drawn pages.
constexpr std::array<DeckTemplate, 10> kDecks = {{{"family", 12},
                                                  {"animals", 8},
                                                  {"colors", 5},
                                                  {"food", 20},
                                                  {"school", 6},
                                                  {"weather", 40},
                                                  {"travel", 10},
                                                  {"sports", 15},
                                                  {"time", 7},
                                                  {"shopping", 24}}};

constexpr std::array<const char*, 8> kRemarks = {
    "课堂表现积极，发音清晰，继续保持！",     "单词掌握得很好，句型还需多加练习。",
    "今天回答问题很主动，老师为你点赞。",     "听力有进步，课后请跟读录音两遍。",
    "能用完整的句子表达自己的想法了，很棒！", "注意力比上次集中，作业完成得认真。",
    "口语流利了许多，语法细节还要注意。",     "拼读规则运用得不错，请复习本课生词。"};

constexpr const char* kAbsentRemark = "本次课程缺席，请联系老师预约补课。";

// A weekly plan with two slots, each a local weekday and a full hour on the 24-hour clock.
struct Student {
  const char* name;
  const char* courseTitle;
  int weekdayA;  // 0 = Sunday
  int hourA;
  int weekdayB;
  int hourB;
};

constexpr std::array<Student, 3> kStudents = {{{"xiaoming", "少儿英语 Level 2", 2, 19, 6, 10},
                                               {"meimei", "少儿英语 Level 3", 1, 18, 5, 15},
                                               {"tongtong", "青少英语 口语进阶", 3, 20, 0, 9}}};

constexpr const char* kGuestCourse = "少儿英语 体验课程";

uint32_t pick(uint32_t n) { return randombytes_uniform(n); }

// The demo details (decks, recordings, remarks, absences) follow from the
// time the data is made and the account: the same `now` gives the same
// lessons, so tours and tests see one set of data, not a draw.
class Details {
 public:
  // The factor 4 leaves room for account indexes 0 to 3 between neighbouring instants: 600 gives
  // the seeds 2400 to 2403.
  Details(LocalTime now, int account)
      : gen_(static_cast<std::mt19937::result_type>(now * 4 + account)) {}
  // Gives 0 to n - 1; n must not be 0. A plain remainder is used because the standard
  // distributions may give different values in different libraries, while mt19937 itself is fixed.
  uint32_t below(uint32_t n) { return static_cast<uint32_t>(gen_() % n); }

 private:
  std::mt19937 gen_;
};

// The digits are appended one by one, so leading zeros stay, as in maple0372.
std::string randomPassword() {
  static constexpr std::array<const char*, 8> stems = {"lanqi", "yufang", "cloud", "river",
                                                       "maple", "lotus",  "pearl", "amber"};
  std::string p = stems[pick(stems.size())];
  for (int i = 0; i < 4; ++i) p += static_cast<char>('0' + pick(10));
  return p;
}

bool sameDay(LocalTime a, LocalTime b) { return localDayAt(a, 0, 0, 0) == localDayAt(b, 0, 0, 0); }

// Minutes. Both lessonsFor and makeLesson take the length from here, so they agree on when a
// lesson ends.
int durationOf(int seq) { return seq % 3 == 0 ? 60 : 45; }

// `seq` is the lesson's place in the account's sorted list and drives state, title, decks and kind
// of recording. `absent` counts only for a lesson that ended at least 24 hours before `now`.
LessonInfo makeLesson(int id, LocalTime start, LocalTime now, int seq, int teacherId,
                      const std::string& courseTitle, const std::string& who, bool absent,
                      Details& draw) {
  LessonInfo l;
  l.id = id;
  l.start = start;
  l.duration = durationOf(seq);
  l.teacherId = teacherId;
  const LocalTime end = start + l.duration * 60;
  if (start >= now) {
    l.state = seq % 2 == 0 ? 1 : 2;
    // Between one and 20 days before `now`, less up to an hour more, so the last change is never
    // in the future.
    l.lastUpdate = now - static_cast<LocalTime>(1 + draw.below(20)) * 86400 - draw.below(3600);
  } else if (end + 86400 > now) {
    // Held within the last day: attendance is still being longPast.
    l.state = seq % 2 == 0 ? 1 : 2;
    l.lastUpdate = std::min(now - 60, start - 86400);
  } else {
    l.state = absent ? 4 : 3;
    // An absent lesson takes its fixed remark without a draw, so flipping an absence also shifts
    // the later draws.
    l.remark = l.state == 3 ? kRemarks[draw.below(kRemarks.size())] : kAbsentRemark;
    // Three to four hours after the end, which has already passed because the lesson ended at
    // least a day ago.
    l.lastUpdate = std::min(now - 60, end + 3 * 3600 + draw.below(3600));
  }
  const auto& unit = kDecks[static_cast<size_t>(seq) % kDecks.size()];
  const SlideTheme* theme = nullptr;
  for (const auto& t : SlideArt::themes()) {
    if (t.key == unit.theme) theme = &t;
  }
  CourseInfo c;
  c.id = id;
  c.courseTitle = courseTitle;
  // Four lessons to a unit, twelve units, then round again: seq 50 gives Unit1 Lesson3. The theme
  // is that of the first deck below, as both use seq % 10.
  c.classTitle = "Unit" + std::to_string(seq / 4 % 12 + 1) + " Lesson" +
                 std::to_string(seq % 4 + 1) + " " + (theme ? theme->english : unit.theme);
  const int deckCount = 1 + static_cast<int>(draw.below(3));
  for (int k = 0; k < deckCount; ++k) {
    // Steps of three through ten templates keep up to three decks distinct: seq 8 takes entries 8,
    // 1 and 4.
    const auto& t = kDecks[static_cast<size_t>(seq + k * 3) % kDecks.size()];
    const SlideTheme* th = nullptr;
    for (const auto& x : SlideArt::themes()) {
      if (x.key == t.theme) th = &x;
    }
    DeckInfo d;
    d.name = who + "-" + std::to_string(id) + "-deck" + std::to_string(k + 1);
    d.title = th ? th->english + " " + th->chinese : t.theme;
    d.theme = t.theme;
    d.pageCount = t.pages;
    c.decks.push_back(d);
  }
  l.course = std::move(c);
  // A lesson that has ended gets recordings even while its state is still 1 or 2; an absent one
  // gets none. About one in five has two.
  if (start + l.duration * 60 < now && l.state != 4) {
    const int recordings = draw.below(5) == 0 ? 2 : 1;
    for (int r = 0; r < recordings; ++r) {
      RecordingInfo rec;
      rec.name = who + "-" + std::to_string(id) + "-rec" + std::to_string(r + 1);
      // Whole KiB, from 500 to 4999.
      rec.size = 500 * 1024 + static_cast<int64_t>(draw.below(4500)) * 1024;
      rec.kind = (seq + r) % 3 == 2 ? "music" : "speech";
      l.recordings.push_back(rec);
    }
  }
  return l;
}

std::vector<LessonInfo> lessonsFor(int accountIndex, const Student& s, const std::string& who,
                                   LocalTime now) {
  std::vector<LessonInfo> out;
  // Each account has its own block of 1000 ids. The 245 days below are 35 weeks, so two weekly
  // slots and three specials make at most 73 lessons.
  const int firstId = 10000 + accountIndex * 1000;
  const int teacherA = 1 + accountIndex % 5;
  // The offset of 2 modulo 5 keeps the two teachers different, and both ids stay within the five
  // teachers that make() sets up.
  const int teacherB = 1 + (accountIndex + 2) % 5;
  // Lessons that the reminders and the day views rely on.
  const LocalTime soon = (now + 35 * 60) - (now + 35 * 60) % 300;
  LocalTime laterToday = now + 3 * 3600;
  laterToday -= laterToday % 900;
  // Close to midnight, three hours ahead falls on the next day, so 23:30 today is tried instead.
  if (!sameDay(laterToday, now)) laterToday = localDayAt(now, 0, 23, 30);
  const LocalTime tomorrow = localDayAt(now, 1, s.hourA, 30);
  std::vector<LocalTime> specials = {soon, tomorrow};
  // Dropped when too close to `soon`: at 22:00 `soon` is 22:35, and 23:30 is less than an hour
  // later.
  if (laterToday > soon + 3600) specials.push_back(laterToday);

  std::vector<LocalTime> starts;
  for (int day = -183; day <= 61; ++day) {
    LocalTime midnight = localDayAt(now, day, 0, 0);
    int wd = weekdayOf(midnight);
    for (auto [w, h] : {std::pair{s.weekdayA, s.hourA}, std::pair{s.weekdayB, s.hourB}}) {
      if (wd != w) continue;
      LocalTime t = localDayAt(now, day, h, 0);
      bool clash = false;
      // A weekly lesson gives way on a day that already holds a special one.
      for (LocalTime sp : specials) clash = clash || sameDay(sp, t);
      if (!clash) starts.push_back(t);
    }
  }
  starts.insert(starts.end(), specials.begin(), specials.end());
  // The index in this sorted list becomes both `seq` and the id offset, so ids rise with the start
  // time.
  std::sort(starts.begin(), starts.end());
  // About one in seven lessons held before the last day was missed, and at
  // least one was: every account shows an absence.
  Details draw(now, accountIndex);
  std::vector<bool> absent(starts.size(), false);
  std::vector<size_t> longPast;
  for (size_t seq = 0; seq < starts.size(); ++seq) {
    const LocalTime end = starts[seq] + durationOf(static_cast<int>(seq)) * 60;
    // The same test as the last branch of makeLesson; the two must change together, or a chosen
    // absence would have no effect.
    if (starts[seq] >= now || end + 86400 > now) continue;
    longPast.push_back(seq);
    absent[seq] = draw.below(7) == 0;
  }
  // The check for an empty list also keeps below() from being called with 0.
  if (!longPast.empty() && std::find(absent.begin(), absent.end(), true) == absent.end()) {
    absent[longPast[draw.below(static_cast<uint32_t>(longPast.size()))]] = true;
  }
  // Runs after all absences are settled, since both loops draw from the same generator. Teachers
  // alternate from lesson to lesson.
  for (size_t seq = 0; seq < starts.size(); ++seq) {
    const int n = static_cast<int>(seq);
    out.push_back(makeLesson(firstId + n, starts[seq], now, n, n % 2 == 0 ? teacherA : teacherB,
                             s.courseTitle, who, absent[seq], draw));
  }
  return out;
}

}  // namespace

ServiceModel DemoData::make(LocalTime now) {
  // Passwords and demo details are drawn from libsodium's random source.
  if (sodium_init() < 0) std::fprintf(stderr, "quorvia-service: libsodium did not start\n");
  // Rounded down to the minute, so lesson times have no stray seconds and calls within one minute
  // share a seed.
  now -= now % 60;
  ServiceModel m;
  m.created = formatDateText(now);
  m.teachers = {{1, "Amy 老师", true, ""},
                {2, "Ben 老师", true, ""},
                {3, "Cathy 老师", true, ""},
                {4, "David 老师", true, ""},
                {5, "Emma 老师", true, ""}};
  for (size_t i = 0; i < kStudents.size(); ++i) {
    AccountInfo a;
    a.name = kStudents[i].name;
    a.password = randomPassword();
    a.lessons = lessonsFor(static_cast<int>(i), kStudents[i], a.name, now);
    m.accounts.push_back(std::move(a));
  }
  AccountInfo guest;
  guest.guest = true;
  const Student guestPlan{"guest", kGuestCourse, 4, 19, 6, 16};
  // The guest takes the index after the students, 3, and so the ids from 13000.
  guest.lessons = lessonsFor(static_cast<int>(kStudents.size()), guestPlan, "guest", now);
  m.accounts.push_back(std::move(guest));
  // Runs last, when every account and lesson is in place.
  m.reindex();
  return m;
}

}  // namespace quorvia::service
