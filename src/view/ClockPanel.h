#pragma once

#include <memory>
#include <string>
#include <vector>

#include "object/BitmapScale9Grid.h"
#include "runtime/app/Clock.h"
#include "runtime/display/TextField.h"
#include "runtime/event/Connection.h"
#include "util/ReminderSchedule.h"
#include "view/SlidingPanel.h"
#include "view/comp/ShowStatusFixSprite.h"
#include "view/comp/TextLabel.h"

namespace rt {
class Sound;
class SoundChannel;
}  // namespace rt

namespace quorvia {

class Activity;

class Tween;

// The reminder overlay: shows what the reminder schedule rings and forwards
// the student's answer to it. A reminder is a sheet at the top of the screen
// over a veil that takes every touch, the looping chime, and the delay
// (again in five minutes) and cancel (never again) buttons. Sends
// "clockStart" when a reminder starts; tells the schedule when the sheet has
// faded out.
//
// The sheet is laid out for a width of at least 640 and scaled down as a
// whole on narrower screens.
class ClockPanel : public SlidingPanel {
 public:
  static constexpr int ReferenceWidth = 640;
  static constexpr const char* HourMessage = "就要上课了，快去下载课件吧。";
  static constexpr const char* DateMessage = "明天就要上课了，快去下载课件吧。";

  ClockPanel(Activity& activity, ReminderSchedule& schedule, int width, int height);
  ~ClockPanel() override;

  ReminderSchedule& schedule;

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

  // Shows a reminder with its lesson (as the schedule holds it).
  void playClock(Reminder reminder);
  void cancelClick();
  void delayClick();
  // Whether the chime is playing.
  bool ringing() const;
  // The start as the sheet shows it: "今天 HH:MM", "明天 HH:MM", or the date
  // (YYYY/MM/DD HH:MM) further away.
  std::string startText(const rt::LocalDateTime& start) const;

 private:
  void fadeTo(double alpha);
  void playSound();
  void stopSound();
  std::shared_ptr<rt::Sound> sound_;
  std::shared_ptr<rt::SoundChannel> channel_;
  rt::Connection soundEnd_;
  // Starts the chime again in the frame after it ended.
  rt::Connection soundRestart_;
  std::vector<rt::Connection> fadeConnections_;
};

}  // namespace quorvia
