/*
 * Puts a reminder on screen with a looping chime and takes it away once it is answered. The
 * schedule drives it: its rang signal leads to playClock, which fills in the texts, fades the
 * panel in and starts the chime. The buttons only call back into the schedule, and its answered
 * signal stops the chime and fades the panel out. When that fade ends, the panel hides and calls
 * schedule.closed().
 */
#include "view/ClockPanel.h"

#include <algorithm>
#include <cmath>

#include "object/Activity.h"
#include "object/AssetsManager.h"
#include "object/EventManager.h"
#include "object/SendEvent.h"
#include "object/TweenEvent.h"
#include "object/ViewTypeManager.h"
#include "object/activity/Lesson.h"
#include "object/activity/lesson/Course.h"
#include "runtime/app/Application.h"
#include "runtime/media/Sound.h"
#include "util/LessonText.h"
#include "util/Tween.h"
#include "view/comp/PressLook.h"
#include "view/comp/TextLabel.h"

namespace quorvia {

namespace {

// Null when no application exists; playSound then stays silent and startText takes the start
// itself as now.
rt::Application* application() {
  return rt::Application::exists() ? &rt::Application::current() : nullptr;
}

}  // namespace

ClockPanel::ClockPanel(Activity& activity_, ReminderSchedule& schedule_, int width, int height)
    : SlidingPanel(activity_, width, height, false), schedule(schedule_) {
  name = "clockPanel";
  // The veil: while a reminder is up nothing beneath can be used.
  graphics.beginFill(0x000000, 0.5);
  graphics.drawRect(0, 0, width, height);

  // A width of 480 is laid out at 640 and scaled by 0.75; a width of 800 is laid out at 800 with
  // scale 1.
  const int layoutWidth = std::max(width, ReferenceWidth);
  sheet = rt::make<rt::Sprite>();
  sheet->name = "clockSheet";
  const double scale = static_cast<double>(width) / layoutWidth;
  auto entry = AssetsManager::clockBackgroundClass();
  double sheetHeight = entry.height();
  // Stretched to its drawn size in whole pixels, not scaled with the sheet:
  // scaled nine-slice pieces would leave seams between them.
  background = rt::make<BitmapScale9Grid>(entry, 10, 320, 10, 630);
  background->setWidth(width);
  addChild(background);

  icon = AssetsManager::clockIconClass().create();
  icon->x = (layoutWidth - icon->width()) / 2;
  icon->y = 40;
  sheet->addChild(icon);

  messageField = rt::make<rt::TextField>();
  messageField->name = "clockMessage";
  messageField->format.size = 30;
  messageField->format.color = 0x2B3440;
  messageField->autoSize = rt::AutoSize::Left;
  messageField->mouseEnabled = false;
  messageField->y = 140;
  sheet->addChild(messageField);

  // Which lesson and when, one line each under the message.
  titleField = rt::make<TextLabel>("课", 26, 0x2B3440);
  titleField->name = "clockTitle";
  titleField->y = messageField->y + messageField->height() + 8;
  sheet->addChild(titleField);
  timeField = rt::make<TextLabel>("今天 00:00", 26, 0x5B6B7D);
  timeField->name = "clockTime";
  timeField->y = titleField->y + titleField->height() + 4;
  sheet->addChild(timeField);

  // The sheet grows to hold the two lines; its buttons move down with it.
  {
    const double linesBottom = timeField->y + timeField->height() + 20;
    const double buttonTop = sheetHeight - 60 - AssetsManager::clockDelayClass().height();
    // Grows only when the lines reach below the button's top: 330.4 against 310 adds 21, while
    // lines that end higher add 0.
    sheetHeight += std::max(0.0, std::ceil(linesBottom - buttonTop));
  }
  background->setHeight(std::round(sheetHeight * scale));

  delayButton = rt::make<ShowStatusFixSprite>(std::vector<PictureClass>{
      AssetsManager::clockDelayClass(), AssetsManager::clockDelayClickClass()});
  delayButton->name = "clockDelay";
  delayButton->x = 40;
  delayButton->y = sheetHeight - 60 - delayButton->showHeight;
  sheet->addChild(delayButton);
  cancelButton = rt::make<ShowStatusFixSprite>(std::vector<PictureClass>{
      AssetsManager::clockCanelClass(), AssetsManager::clockCanelClickClass()});
  cancelButton->name = "clockCancel";
  cancelButton->x = layoutWidth - 40 - cancelButton->showWidth;
  cancelButton->y = sheetHeight - 60 - cancelButton->showHeight;
  sheet->addChild(cancelButton);

  sheet->scaleX = sheet->scaleY = scale;
  addChild(sheet);

  PressLook::attach(
      *delayButton, [this] { delayClick(); }, connections);
  PressLook::attach(
      *cancelButton, [this] { cancelClick(); }, connections);

  connections.push_back(schedule.rang.connect([this](Reminder r) { playClock(r); }));
  connections.push_back(schedule.answered.connect([this] {
    stopSound();
    fadeTo(0);
  }));

  alpha = 0;
  visible = false;
}

ClockPanel::~ClockPanel() {
  if (tween) tween->stop();
  // The chime's handlers capture this, and stopSound disconnects them before the panel is gone.
  stopSound();
}

void ClockPanel::playClock(Reminder reminder) {
  SendEvent e(EventManager::ClockStart);
  dispatchEvent(e);
  messageField->text = reminder == Reminder::HourBefore ? HourMessage : DateMessage;
  const double layoutWidth = std::max(showWidth, ReferenceWidth);
  messageField->x = (layoutWidth - messageField->width()) / 2;
  // The lesson, its course or its date may be absent; the line concerned is then emptied, so no
  // text from the previous reminder remains.
  const std::shared_ptr<Lesson> lesson = schedule.lessonOf(reminder);
  titleField->setText(lesson && lesson->course ? lesson->course->classTitle : std::string());
  timeField->setText(lesson && lesson->dateDate ? startText(*lesson->dateDate) : std::string());
  // Limited first and centred after, since the limit can change the width: on a 640 layout a line
  // gets 560, which leaves 40 on each side.
  for (auto* line : {&titleField, &timeField}) {
    (*line)->limitWidth(layoutWidth - 80);
    (*line)->x = std::round((layoutWidth - (*line)->width()) / 2);
  }
  visible = true;
  fadeTo(1);
  playSound();
}

void ClockPanel::cancelClick() { schedule.cancel(); }

void ClockPanel::delayClick() { schedule.delay(); }

// Fades from the current alpha, so a reminder that rings during a fade out turns back without a
// jump. The panel must already be held by a shared_ptr for shared_from_this, which rules out calls
// from the constructor.
void ClockPanel::fadeTo(double target) {
  // The end handler of a fade that is replaced is forgotten with it.
  fadeConnections_.clear();
  if (tween) tween->stop();
  auto self = std::static_pointer_cast<rt::Node>(shared_from_this());
  tween = std::make_shared<Tween>(TweenObject(self), "alpha", &Tween::linear, alpha, target,
                                  activity.fastTween);
  fadeConnections_.push_back(tween->on(TweenEvent::MOTION_FINISH, [this](rt::Event&) {
    tween.reset();
    // A finished fade in stops here; only a finished fade out goes on to hide the panel and notify
    // the schedule.
    if (alpha > 0) return;
    visible = false;
    schedule.closed();
  }));
}

void ClockPanel::playSound() {
  stopSound();
  auto* app = application();
  if (!app) return;
  if (!sound_ || sound_->sampleRate() != app->sound().sampleRate())
    sound_ = AssetsManager::clockClass().create(app->sound().sampleRate());
  if (!sound_) return;
  channel_ = app->sound().play(sound_);
  if (!channel_) return;
  // Over and over, until a button stops it. Started again in this frame's
  // frame signal: the ended channel is still delivering its notice here.
  soundEnd_ = channel_->on(rt::SoundChannel::SoundComplete, [this, app](rt::Event&) {
    soundRestart_ = app->onFrame([this] {
      // Disconnected first so that it runs for one frame only; playSound then sets up a new
      // channel and a new end handler.
      soundRestart_.disconnect();
      if (channel_) playSound();
    });
  });
}

void ClockPanel::stopSound() {
  // Both handlers go before the channel is stopped, so a completion notice during stop() could not
  // start the chime again.
  soundRestart_.disconnect();
  soundEnd_.disconnect();
  if (channel_) channel_->stop();
  channel_.reset();
}

std::string ClockPanel::startText(const rt::LocalDateTime& start) const {
  auto* app = application();
  const rt::LocalDateTime now =
      app ? rt::LocalDateTime::fromEpochMs(app->clock().epochMs()) : start;
  const std::string clock = LessonText::clockText(start);
  if (start.sameDay(now)) return "今天 " + clock;
  // Compares calendar days, not hours apart: at 23:00, a start at 08:00 the next morning is "明天".
  if (start.sameDay(rt::LocalDateTime::fromEpochMs(now.toEpochMs() + ReminderSchedule::DayMs)))
    return "明天 " + clock;
  return LessonText::dateLine(start) + " " + clock;
}

// channel_ stays set between the end of one chime and its restart, so holding a channel is not
// enough.
bool ClockPanel::ringing() const { return channel_ && channel_->playing(); }

}  // namespace quorvia
