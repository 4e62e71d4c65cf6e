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
#include "util/DataBaseControl.h"
#include "util/LessonText.h"
#include "util/Tween.h"
#include "view/comp/PressLook.h"
#include "view/comp/TextLabel.h"

namespace quorvia {

namespace {

rt::Application* application() {
  return rt::Application::exists() ? &rt::Application::current() : nullptr;
}

// Local wall-clock times as instants, for the comparisons below.
int64_t epochOf(const rt::LocalDateTime& t) { return t.toEpochMs(); }

}  // namespace

ClockPanel::ClockPanel(Activity& activity_, int width, int height)
    : SlidingPanel(activity_, width, height, false) {
  name = "clockPanel";
  // The veil: while a reminder is up nothing beneath can be used.
  graphics.beginFill(0x000000, 0.5);
  graphics.drawRect(0, 0, width, height);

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

  for (auto& c : PressLook::attach(*delayButton, [this] { delayClick(); }))
    connections.push_back(std::move(c));
  for (auto& c : PressLook::attach(*cancelButton, [this] { cancelClick(); }))
    connections.push_back(std::move(c));

  alpha = 0;
  visible = false;
  if (auto* app = application()) frame_ = app->onFrame([this] { onFrame(); });
}

ClockPanel::~ClockPanel() {
  if (tween) tween->stop();
  stopSound();
}

int64_t ClockPanel::nowMs() const {
  auto* app = application();
  return app ? app->clock().nowMs() : 0;
}

void ClockPanel::onFrame() {
  if (restartSound_) {
    restartSound_ = false;
    if (channel_) playSound();
  }
  if (++nowStep < CheckFrames) return;
  nowStep = 0;
  check();
}

void ClockPanel::drop() {
  nowHourLesson.reset();
  nowDateLesson.reset();
  nowHourDate = 0;
  nowDateDate = 0;
  nowType = 0;
}

void ClockPanel::check() {
  // Only a signed-in user is reminded: after a sign-out one account's lessons
  // are not announced to whoever uses the device next.
  if (!activity.isLogined || activity.viewName == ViewTypeManager::None ||
      activity.viewName == ViewTypeManager::Login) {
    drop();
    return;
  }
  if (visible) return;
  if (!nowHourLesson && !activity.hourLessons.empty()) {
    nowHourLesson = activity.hourLessons.front();
    activity.hourLessons.erase(activity.hourLessons.begin());
  }
  if (!nowDateLesson && !activity.dateLessons.empty()) {
    nowDateLesson = activity.dateLessons.front();
    activity.dateLessons.erase(activity.dateLessons.begin());
  }
  auto* app = application();
  if (!app) return;
  const int64_t now = app->clock().epochMs();
  const int64_t runMs = app->clock().nowMs();

  if (nowHourLesson && (nowHourDate == 0 || runMs - nowHourDate > DelayMs)) {
    // A lesson without a start can never be due: it is dropped like one that has begun.
    const auto& start = nowHourLesson->dateDate;
    if (!start || epochOf(*start) < now) {
      nowHourLesson.reset();
      nowHourDate = 0;
      nowType = 0;
    } else if (epochOf(*start) - now < HourMs) {
      playClock(1);
      return;
    }
  }
  if (nowDateLesson && (nowDateDate == 0 || runMs - nowDateDate > DelayMs)) {
    const auto& start = nowDateLesson->dateDate;
    const int64_t t = now + DayMs;
    if (start && start->sameDay(rt::LocalDateTime::fromEpochMs(t))) {
      playClock(2);
      return;
    }
    if (!start || epochOf(*start) < t) {
      nowDateLesson.reset();
      nowDateDate = 0;
      nowType = 0;
    }
  }
}

void ClockPanel::playClock(int type) {
  SendEvent e(EventManager::ClockStart);
  dispatchEvent(e);
  nowType = type;
  messageField->text = type == 1 ? HourMessage : DateMessage;
  const double layoutWidth = std::max(showWidth, ReferenceWidth);
  messageField->x = (layoutWidth - messageField->width()) / 2;
  const std::shared_ptr<Lesson>& lesson = type == 1 ? nowHourLesson : nowDateLesson;
  titleField->setText(lesson && lesson->course ? lesson->course->classTitle : std::string());
  timeField->setText(lesson && lesson->dateDate ? startText(*lesson->dateDate) : std::string());
  for (auto* line : {&titleField, &timeField}) {
    (*line)->limitWidth(layoutWidth - 80);
    (*line)->x = std::round((layoutWidth - (*line)->width()) / 2);
  }
  visible = true;
  fadeTo(1);
  playSound();
}

void ClockPanel::cancelClick() {
  stopSound();
  if (nowType == 1 && nowHourLesson) {
    nowHourLesson->hourClock = true;
    DataBaseControl::getInstance().updateLessonHourClock(nowHourLesson->id);
    nowHourDate = 0;
    nowHourLesson.reset();
  } else if (nowType == 2 && nowDateLesson) {
    nowDateLesson->dateClock = true;
    DataBaseControl::getInstance().updateLessonDateClock(nowDateLesson->id);
    nowDateDate = 0;
    nowDateLesson.reset();
  }
  nowType = 0;
  fadeTo(0);
}

void ClockPanel::delayClick() {
  stopSound();
  // Never 0, which would read as "not delayed".
  const int64_t at = std::max<int64_t>(1, nowMs());
  if (nowType == 1) nowHourDate = at;
  if (nowType == 2) nowDateDate = at;
  fadeTo(0);
}

void ClockPanel::fadeTo(double target) {
  // The end handler of a fade that is replaced is forgotten with it.
  fadeConnections_.clear();
  if (tween) tween->stop();
  auto self = std::static_pointer_cast<rt::Node>(shared_from_this());
  tween = std::make_shared<Tween>(TweenObject(self), "alpha", &Tween::linear, alpha, target,
                                  activity.fastTween);
  fadeConnections_.push_back(tween->on(TweenEvent::MOTION_FINISH, [this](rt::Event&) {
    tween.reset();
    if (alpha <= 0) visible = false;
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
  // Over and over, until a button stops it. Started again from the frame
  // callback: the ended channel is still delivering its notice here.
  soundEnd_ =
      channel_->on(rt::SoundChannel::SoundComplete, [this](rt::Event&) { restartSound_ = true; });
}

void ClockPanel::stopSound() {
  restartSound_ = false;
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
  if (start.sameDay(rt::LocalDateTime::fromEpochMs(now.toEpochMs() + DayMs)))
    return "明天 " + clock;
  return LessonText::dateLine(start) + " " + clock;
}

bool ClockPanel::ringing() const { return channel_ && channel_->playing(); }

}  // namespace quorvia
