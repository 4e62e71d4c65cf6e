#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "object/BitmapScale9Grid.h"
#include "runtime/app/Clock.h"
#include "runtime/display/TextField.h"
#include "runtime/event/Connection.h"
#include "view/SlidingPanel.h"
#include "view/comp/ShowStatusFixSprite.h"
#include "view/comp/TextLabel.h"

namespace rt {
class Sound;
class SoundChannel;
}  // namespace rt

namespace quorvia {

class Activity;

class Lesson;
class Tween;

// The reminder overlay. Every 24 display frames it looks at the front of the
// two reminder lists and, while a user is signed in, rings once on the
// calendar day before a lesson and once within the hour before it: a sheet
// at the top of the screen over a veil that takes every touch, the looping
// chime, and the delay (again in five minutes) and cancel (never again,
// stored in the lesson's row) buttons. Sends "clockStart" when a reminder
// starts.
//
// The sheet is laid out for a width of at least 640 and scaled down as a
// whole on narrower screens.
class ClockPanel : public SlidingPanel {
 public:
  static constexpr int ReferenceWidth = 640;
  static constexpr int CheckFrames = 24;
  static constexpr int64_t HourMs = 3'600'000;
  static constexpr int64_t DayMs = 86'400'000;
  static constexpr int64_t DelayMs = 300'000;
  static constexpr const char* HourMessage = "就要上课了，快去下载课件吧。";
  static constexpr const char* DateMessage = "明天就要上课了，快去下载课件吧。";

  ClockPanel(Activity& activity, int width, int height);
  ~ClockPanel() override;

  int nowStep = 0;
  std::shared_ptr<Lesson> nowHourLesson;
  std::shared_ptr<Lesson> nowDateLesson;
  // Run-time clock (ms since start) of the last delay; 0 when not delayed.
  int64_t nowHourDate = 0;
  int64_t nowDateDate = 0;
  // Reminder on screen or fading out: 0 none, 1 hour-before, 2 day-before.
  int nowType = 0;

  std::shared_ptr<rt::Sprite> sheet;
  std::shared_ptr<BitmapScale9Grid> background;
  std::shared_ptr<rt::Bitmap> icon;
  std::shared_ptr<rt::TextField> messageField;
  // Under the message: the lesson's class title and its start ("今天 14:00").
  std::shared_ptr<TextLabel> titleField;
  std::shared_ptr<TextLabel> timeField;
  std::shared_ptr<ShowStatusFixSprite> delayButton;
  std::shared_ptr<ShowStatusFixSprite> cancelButton;
  std::shared_ptr<Tween> tween;

  // One check of the two lists (every CheckFrames frames).
  void check();
  // Shows reminder 1 (hour-before) or 2 (day-before).
  void playClock(int type);
  void cancelClick();
  void delayClick();
  // Whether the chime is playing.
  bool ringing() const;
  // The start as the sheet shows it: "今天 HH:MM", "明天 HH:MM", or the date
  // (YYYY/MM/DD HH:MM) further away.
  std::string startText(const rt::LocalDateTime& start) const;

 private:
  void onFrame();
  void fadeTo(double alpha);
  void playSound();
  void stopSound();
  void drop();
  int64_t nowMs() const;
  std::shared_ptr<rt::Sound> sound_;
  std::shared_ptr<rt::SoundChannel> channel_;
  rt::Connection frame_;
  rt::Connection soundEnd_;
  bool restartSound_ = false;
  std::vector<rt::Connection> fadeConnections_;
};

}  // namespace quorvia
