/*
 * Builds the settings page from top to bottom and keeps its controls in step with the user's
 * record. The constructor carries a running y through the sections; the section helpers draw at y
 * and return where the next part may start, so the last y gives the scroll height. Changes are
 * written through `preferences`, except the display size, which goes to the application. setUI
 * reads the stored values back and runs last in the constructor, because it needs the controls to
 * exist. `activity.gestureName` is shared by the scrolling, the knob and the buttons, so that one
 * gesture can hold off another.
 */
#include "view/mainPanel/viewPanel/morePanel/ContentPanel.h"

#include <algorithm>

#include "object/Activity.h"
#include "object/AssetsManager.h"
#include "object/GestureTypeManager.h"
#include "runtime/app/Application.h"
#include "runtime/net/NetworkInfo.h"
#include "util/Preferences.h"
#include "view/comp/PressLook.h"

namespace quorvia::morePanel {

namespace {

constexpr uint32_t kInk = 0x2B3440;
constexpr uint32_t kMuted = 0x7A8796;
constexpr uint32_t kChosen = 0x3D8BDA;
constexpr double kTrackInset = 5;

// Null when no application exists, so callers test the result before using it.
rt::Application* application() {
  return rt::Application::exists() ? &rt::Application::current() : nullptr;
}

// When this is false the Wi-Fi knob gets no drag control, and setCloseState cannot turn the
// preference on.
bool interfacesListable() {
  auto* app = application();
  return app && app->network().isSupported();
}

// The 15s place the cut lines of the scale-9 grid: a picture 60 high is cut at 15 and 45, so its
// corners keep their size while the middle stretches to fill w by h.
std::shared_ptr<BitmapScale9Grid> box(const PictureClass& entry, double x, double y, double w,
                                      double h) {
  auto b = rt::make<BitmapScale9Grid>(entry, 15, entry.height() - 15, 15, entry.width() - 15);
  b->x = x;
  b->y = y;
  b->setWidth(w);
  b->setHeight(h);
  return b;
}

}  // namespace

ContentPanel::ContentPanel(Activity& activity_, Preferences& preferences_, int width, int height)
    : activity(activity_), preferences(preferences_), showWidth(width), showHeight(height) {
  name = "moreContent";
  // A view 420 wide is laid out at 560 and drawn at 0.75, so a height of 600 holds 800 logical
  // units; a view 720 wide is drawn at 1. The width must be above zero, since the scale divides
  // the height.
  layoutWidth = std::max(width, ReferenceWidth);
  layoutScale = static_cast<double>(width) / layoutWidth;
  layoutHeight = height / layoutScale;
  boxWidth_ = layoutWidth - 2 * boxX_;
  const double x = boxX_, w = boxWidth_, right = boxX_ + boxWidth_ - 24;
  // The mask belongs to this node, outside the scaled sprite, so it is in view units and not in
  // logical ones.
  mask = rt::Rect{0, 0, static_cast<double>(width), static_cast<double>(height)};

  contentSprite = rt::make<rt::Sprite>();
  contentSprite->name = "moreScroll";
  contentSprite->scaleX = contentSprite->scaleY = layoutScale;
  addChild(contentSprite);
  // Added first so that it lies beneath the controls. Its rectangle is drawn at the end, once the
  // total height is known.
  auto hitArea = rt::make<rt::Sprite>();
  contentSprite->addChild(hitArea);

  // 1. Courseware: the Wi-Fi switch and its hint.
  double y = addHeading("课件管理", 30);
  const double boxTop1 = y;
  auto box1 = contentSprite->add(box(AssetsManager::moreArrangeBackgroundClass(), x, y, w, 147));
  addText("自动下载课件", 30, kInk, x + 24, y + 45);
  switchTrack = AssetsManager::selectedBackgroundClass().create();
  switchTrack->x = right - switchTrack->width();
  switchTrack->y = y + 45 - switchTrack->height() / 2;
  contentSprite->addChild(switchTrack);
  switchKnob = rt::make<ShowStatusFixSprite>(
      std::vector<PictureClass>{AssetsManager::offIconClass(), AssetsManager::onIconClass()});
  switchKnob->name = "wifiSwitch";
  // Only y is settled here; x follows from the preference and is set by placeKnob.
  switchKnob->y = switchTrack->y + (switchTrack->height() - switchKnob->showHeight) / 2;
  contentSprite->addChild(switchKnob);
  auto hint = rt::make<rt::TextField>();
  hint->format.size = 24;
  hint->format.color = kMuted;
  hint->wordWrap = hint->multiline = true;
  hint->autoSize = rt::AutoSize::Left;
  hint->boxWidth = w - 48;
  hint->text = "当有WIFI时，系统检测到有课件，会自动下载。";
  hint->mouseEnabled = false;
  hint->x = x + 24;
  hint->y = y + 92;
  contentSprite->addChild(hint);
  // The box grows with the wrapped hint: a hint 60 high needs 92 + 60 + 20 = 172, more than the
  // 147 the box starts with. The next section starts below the real height.
  const double box1Height = std::max(147.0, hint->y + hint->height() + 20 - boxTop1);
  box1->setHeight(box1Height);
  y += box1Height + 30;

  // 2. How many lessons the lists hold.
  y = addHeading("课程显示", y);
  contentSprite->addChild(box(AssetsManager::moreShowBackgroundClass(), x, y, w, 182));
  addText("近期安排显示", 30, kInk, x + 24, y + 45);
  addStepper(y + 45, true);
  addText("回顾课程显示", 30, kInk, x + 24, y + 136);
  addStepper(y + 136, false);
  y += 182 + 30;

  // The display size of this device, for the next start.
  y = addDisplaySize(y);

  // 3. About.
  y = addHeading("关于岚栖", y);
  contentSprite->addChild(box(AssetsManager::moreAboutBackgroundClass(), x, y, w, 272));
  std::string phone, email;
  if (auto* app = application()) {
    phone = app->settings().supportPhoneNumber;
    email = app->settings().supportEmailAddress;
  }
  const char* labels[] = {"联系电话", "电子邮件", "版本号"};
  const std::string values[] = {phone, email, activity.version};
  std::shared_ptr<rt::TextField>* fields[] = {&phoneField, &emailField, &versionField};
  for (int r = 0; r < 3; ++r) {
    // The row centres fall at 45, 136 and 227 within the box of 272.
    const double cy = y + 45 + r * 91;
    auto label = addText(labels[r], 30, kInk, x + 24, cy);
    auto value = addText(values[r], 26, kMuted, 0, cy);
    // A long value is drawn smaller rather than over its label.
    const double room = right - (label->x + label->width() + 20);
    // With 300 of room, a value 400 wide is drawn at 0.75. The test on `room` keeps the scale from
    // becoming zero or negative when the label leaves no space.
    if (value->width() > room && room > 0) value->scaleX = value->scaleY = room / value->width();
    value->x = right - value->width();
    *fields[r] = value;
  }
  y += 272 + 30;

  // Offline use, below everything else.
  y = addOfflineRow(y);

  // A press anywhere in the content, also between the boxes, can start a scroll.
  hitArea->graphics.beginFill(0xFFFFFF, 0);
  hitArea->graphics.drawRect(0, 0, layoutWidth, y);

  // y is logical while `height` is in view units, so y is scaled before the two are compared. A y
  // of 1200 at 0.75 makes 900; in a view 600 high the sprite's y may then run from -300 to 0.
  // Content that fits gives a travel of 0.
  const double contentHeight = y * layoutScale;
  const double travel = std::max(0.0, contentHeight - height);
  scrollControl_ = std::make_unique<ScrollControl>(activity.gestureName, *this, *contentSprite,
                                                   rt::Rect{0, -travel, 0, travel}, false, true);

  if (interfacesListable()) {
    // The range is computed once, here, so the track's place and the knob's y must be final by
    // now.
    knobControl_ = std::make_unique<MoveControl>(
        activity.gestureName, *contentSprite, *switchKnob, knobRange(), true, false,
        [this](double rx, double ry) { setSwitch(rx, ry); },
        [this](double rx, double ry) { setCloseState(rx, ry); });
  }
  setUI();
}

// Returns the y below the row and its gap of 30. The switch gets its x later, from
// placeOfflineSwitch.
double ContentPanel::addOfflineRow(double y) {
  // A tap anywhere on the row, its text or its switch, turns it.
  const double x = boxX_, w = boxWidth_, right = boxX_ + boxWidth_ - 24;
  contentSprite->addChild(box(AssetsManager::moreArrangeBackgroundClass(), x, y, w, 91));
  offlineLabel = addText(offlineText, 30, kInk, x + 24, y + 45);
  offlineLabel->name = "offlineLabel";
  offlineTrack = AssetsManager::selectedBackgroundClass().create();
  offlineTrack->name = "offlineTrack";
  offlineTrack->x = right - offlineTrack->width();
  offlineTrack->y = y + 45 - offlineTrack->height() / 2;
  contentSprite->addChild(offlineTrack);
  offlineSwitch = rt::make<ShowStatusFixSprite>(
      std::vector<PictureClass>{AssetsManager::offIconClass(), AssetsManager::onIconClass()});
  offlineSwitch->name = "offlineSwitch";
  offlineSwitch->mouseEnabled = false;
  offlineSwitch->y = offlineTrack->y + (offlineTrack->height() - offlineSwitch->showHeight) / 2;
  contentSprite->addChild(offlineSwitch);
  // The whole row takes the tap, over its text and its switch.
  offlineRow = rt::make<rt::Sprite>();
  offlineRow->name = "offlineRow";
  offlineRow->graphics.beginFill(0xFFFFFF, 0);
  offlineRow->graphics.drawRect(x, y, w, 91);
  contentSprite->addChild(offlineRow);
  connections_.push_back(
      offlineRow->on(rt::EventType::Tap, [this](rt::Event&) { offlineClick(); }));
  return y + 91 + 30;
}

// Only shows a state; storing it is the caller's part. The guest is not filtered out of `on` here,
// so setUI and offlineClick each check for it themselves.
void ContentPanel::placeOfflineSwitch(bool on) {
  // As the Wi-Fi switch: the knob on the left is on. The guest has no
  // offline use: its switch stays off and dimmed.
  const double from = offlineTrack->x + kTrackInset;
  const double travel =
      offlineTrack->width() - kTrackInset - offlineSwitch->showWidth - kTrackInset;
  offlineSwitch->x = on ? from : from + travel;
  offlineSwitch->changeShowState(on ? 1 : 0);
  offlineSwitch->checked = on;
  const double alpha = activity.probation ? 0.4 : 1.0;
  offlineSwitch->alpha = offlineTrack->alpha = offlineLabel->alpha = alpha;
}

// Ignored while another gesture runs and for the guest. The flag is read again after storing, so
// the switch shows what the record holds and not merely what was asked for.
void ContentPanel::offlineClick() {
  if (activity.gestureName != GestureTypeManager::None || activity.probation) return;
  preferences.setAllowOffline(!activity.user->allowOffline);
  placeOfflineSwitch(activity.user->allowOffline);
}

// Places the choices from right to left, because each x depends on the measured width of the text
// to its right: from 516, a text 56 wide starts at 460 and the next one ends at 432. The loop
// index is also the value given to setDisplaySize, so the order of `names` must match the stored
// numbers.
double ContentPanel::addDisplaySize(double y) {
  const double x = boxX_, w = boxWidth_, right = boxX_ + boxWidth_ - 24;
  contentSprite->addChild(box(AssetsManager::moreArrangeBackgroundClass(), x, y, w, 91));
  addText("显示大小", 30, kInk, x + 24, y + 45);
  const char* names[] = {"标准", "较大", "最大"};
  double at = right;
  for (int i = 2; i >= 0; --i) {
    auto choice = addText(names[i], 28, kMuted, 0, y + 45);
    choice->x = at - choice->width();
    // addText makes its fields deaf to the mouse; a choice has to take taps.
    choice->mouseEnabled = true;
    at = choice->x - 28;
    displaySizeFields[i] = choice;
    connections_.push_back(choice->on(rt::EventType::Tap, [this, i](rt::Event&) {
      if (activity.gestureName != GestureTypeManager::None) return;
      if (auto* app = application()) app->setDisplaySize(i);
      showDisplaySize();
    }));
  }
  return y + 91 + 30;
}

// Marks the choice the application has stored, so a tap must store before calling this. Without an
// application the first choice is marked; a stored value outside 0 to 2 would mark none.
void ContentPanel::showDisplaySize() {
  auto* app = application();
  const int chosen = app ? app->storedDisplaySize() : 0;
  for (int i = 0; i < 3; ++i) {
    displaySizeFields[i]->format.color = i == chosen ? kChosen : kMuted;
    displaySizeFields[i]->format.bold = i == chosen;
  }
}

// Takes the top of the heading and returns the top of the box below it: for y = 30 the text is
// centred on 50 and the box starts at 80.
double ContentPanel::addHeading(const std::string& text, double y) {
  auto f = addText(text, 30, kMuted, boxX_ + 10, y + 20);
  f->name = "heading";
  return y + 50;
}

// x is the left edge, but `centreY` is the middle of the line. The format and text are set before
// the height is read, since the height depends on them. Callers that align to the right pass 0 for
// x and move the field once its width is known.
std::shared_ptr<rt::TextField> ContentPanel::addText(const std::string& text, double size,
                                                     uint32_t color, double x, double centreY) {
  auto f = rt::make<rt::TextField>();
  f->format.size = size;
  f->format.color = color;
  f->autoSize = rt::AutoSize::Left;
  f->mouseEnabled = false;
  f->text = text;
  f->x = x;
  f->y = centreY - f->height() / 2;
  contentSprite->addChild(f);
  return f;
}

// Works leftwards from the unit text: the track ends 15 before it, and the buttons sit inside the
// track's two ends with the count between them. `arrangement` chooses which set of members is
// filled, so both rows must be added before showCounts runs.
void ContentPanel::addStepper(double cy, bool arrangement) {
  const double right = boxX_ + boxWidth_ - 24;
  auto unit = addText("次课", 30, kInk, 0, cy);
  unit->x = right - unit->width();
  auto track = AssetsManager::selectedBackgroundClass().create();
  track->x = unit->x - 15 - track->width();
  track->y = cy - track->height() / 2;
  contentSprite->addChild(track);

  auto left = rt::make<ShowStatusFixSprite>(std::vector<PictureClass>{
      AssetsManager::leftIconClass(), AssetsManager::leftIconClickClass()});
  auto rightButton = rt::make<ShowStatusFixSprite>(std::vector<PictureClass>{
      AssetsManager::rightIconClass(), AssetsManager::rightIconClickClass()});
  left->x = track->x + kTrackInset;
  rightButton->x = track->x + track->width() - kTrackInset - rightButton->showWidth;
  left->y = cy - left->showHeight / 2.0;
  rightButton->y = cy - rightButton->showHeight / 2.0;
  contentSprite->addChild(left);
  contentSprite->addChild(rightButton);

  auto value = addText("", 30, kInk, 0, cy);
  value->format.bold = true;
  value->format.align = rt::TextAlign::Center;
  // A fixed box, 44 high and centred on the row, lets the number change without shifting; its
  // width is the gap between the buttons.
  value->autoSize = rt::AutoSize::None;
  value->boxWidth = rightButton->x - (left->x + left->showWidth);
  value->boxHeight = 44;
  value->x = left->x + left->showWidth;
  value->y = cy - 22;

  left->name = arrangement ? "arrangementLeft" : "reviewLeft";
  rightButton->name = arrangement ? "arrangementRight" : "reviewRight";
  (arrangement ? arrangementLeft : reviewLeft) = left;
  (arrangement ? arrangementRight : reviewRight) = rightButton;
  (arrangement ? arrangementCountField : reviewCountField) = value;

  for (auto& b : {left, rightButton}) {
    const bool up = b == rightButton;
    // Held, the button keeps the content from scrolling.
    auto show = [this, raw = b.get()](int s) {
      raw->changeShowState(s);
      // Any state but 1 clears the shared gesture name, which the offline and display size taps
      // wait for.
      activity.gestureName = s == 1 ? GestureTypeManager::Click : GestureTypeManager::None;
    };
    PressLook::attach(
        *b, show, [this, arrangement, up] { stepperClick(arrangement, up); }, connections_);
  }
}

// The left end, x, means on, and x + width means off. With a track 100 wide and a knob 40 wide,
// the width is 100 - 5 - 40 - 5 = 50. The height of 0 leaves no vertical movement.
rt::Rect ContentPanel::knobRange() const {
  const double from = switchTrack->x + kTrackInset;
  return {from, switchKnob->y,
          switchTrack->width() - kTrackInset - switchKnob->showWidth - kTrackInset, 0};
}

// Moves the knob fully to one end and sets picture and `checked` to match, without storing
// anything.
void ContentPanel::placeKnob(bool on) {
  const rt::Rect r = knobRange();
  switchKnob->x = on ? r.x : r.x + r.width;
  switchKnob->changeShowState(on ? 1 : 0);
  switchKnob->checked = on;
}

// Relies on `lessonCounts` ascending: the last step below the count wins. 35 gives 30, 99 gives
// 90, and 10 stays 10.
int ContentPanel::stepDown(int count) {
  int best = count;
  for (int v : lessonCounts) {
    if (v < count) best = v;
  }
  return best;
}

// The first step above the count wins, again because the steps ascend: 35 gives 40, 90 gives 99,
// and 99 stays 99.
int ContentPanel::stepUp(int count) {
  for (int v : lessonCounts) {
    if (v > count) return v;
  }
  return count;
}

void ContentPanel::showCounts() {
  arrangementCountField->text = std::to_string(activity.user->lessonArrangementCount);
  reviewCountField->text = std::to_string(activity.user->lessonReviewCount);
}

// Nothing is stored here, so it can be called whenever the view returns. For the guest the offline
// switch is shown off whatever the record says.
void ContentPanel::setUI() {
  placeKnob(activity.user->autoDownUnderWifi);
  placeOfflineSwitch(activity.user->allowOffline && !activity.probation);
  showCounts();
  showDisplaySize();
  contentSprite->y = 0;
}

// Runs during the drag and changes the picture alone; position, `checked` and the preference wait
// for setCloseState. A ratio of 0.2 shows on, 0.8 shows off.
void ContentPanel::setSwitch(double ratioX, double) {
  switchKnob->changeShowState(ratioX > 0.5 ? 0 : 1);
}

void ContentPanel::setCloseState(double, double) {
  // The decision comes from where the knob stands: a tap without a drag
  // leaves it, and the preference, as they were.
  const rt::Rect r = knobRange();
  // Must be read before placeKnob moves the knob. In a range 50 wide, a knob 15 from the left
  // gives 0.3, so it snaps to on. A range without width counts as 1, which is off.
  const double ratio = r.width > 0 ? (switchKnob->x - r.x) / r.width : 1;
  const bool on = interfacesListable() && ratio < 0.5;
  placeKnob(on);
  preferences.setAutoDownUnderWifi(on);
}

void ContentPanel::stepperClick(bool arrangement, bool up) {
  const auto& user = *activity.user;
  const int count = arrangement ? user.lessonArrangementCount : user.lessonReviewCount;
  const int next = up ? stepUp(count) : stepDown(count);
  // Stored on every tap, also when the count stayed.
  if (arrangement)
    preferences.setLessonArrangementCount(next);
  else
    preferences.setLessonReviewCount(next);
  // Reads the user's record, so it has to come after the new count is stored.
  showCounts();
}

}  // namespace quorvia::morePanel
