/*
 * Shows one recording held by a SoundPlayer and turns taps and drags on the buttons and time bar
 * into calls on it. The constructor builds the nodes, then opens the recording and starts a frame
 * callback. That callback copies the player's position and spectrum to the display until
 * activity.viewName names another view; changeResource starts it again. The player can also change
 * state by itself, so its signals drive the same buttons. A drag sets dragMoved, which holds off
 * the frame callback until endDrag seeks.
 */
#include "view/SoundViewPanel.h"

#include <algorithm>
#include <cmath>

#include "object/Activity.h"
#include "object/AssetsManager.h"
#include "object/EventManager.h"
#include "object/SendEvent.h"
#include "object/ViewTypeManager.h"
#include "object/activity/Lesson.h"
#include "runtime/app/Application.h"
#include "runtime/display/Stage.h"
#include "runtime/event/Event.h"
#include "util/Convert.h"
#include "util/LessonText.h"
#include "view/comp/PressLook.h"
#include "view/comp/TextLabel.h"

namespace quorvia {

namespace {

constexpr int TitleHeight = 88;
constexpr int NameMargin = 30;
constexpr int TimeBarHeight = 138;
constexpr int ControlHeight = 270;
constexpr int TableHeight = 128;
constexpr uint32_t Ink = 0x2B3A4A;
constexpr uint32_t InkSoft = 0x5B6B7D;
constexpr uint32_t SpectrumBlue = 0x2F7FE0;

}  // namespace

std::string SoundViewPanel::recordingName(const Resource& r) {
  return LessonText::recordingName(r);
}

SoundViewPanel::SoundViewPanel(Activity& activity_, SoundPlayer& player_,
                               std::shared_ptr<Resource> r, int width, int height)
    : SlidingPanel(activity_, width, height, true), player(player_), resource(std::move(r)) {
  name = "soundViewPanel";
  activity.viewName = ViewTypeManager::SoundView;
  // What the player does by itself: the end of the recording, or letting go
  // of one being deleted, leaves the display idle; the background pauses.
  connections.push_back(player.stopped.connect([this] { showIdle(); }));
  // The lists were loaded again: the recording shown is the player's new
  // record of it (its lesson's date as it now stands names it).
  connections.push_back(player.relinked.connect([this] {
    // changeResource compares pointers, so with the old record kept here it would take the
    // player's new one for another recording and open it again.
    resource = player.resource;
    nameField->text = resource ? recordingName(*resource) : "";
    layoutName();
  }));
  connections.push_back(player.paused.connect([this] {
    playButton->visible = true;
    pauseButton->visible = false;
  }));
  const double W = width, H = height;
  graphics.beginFill(0xEEF3F9);
  graphics.drawRect(0, 0, W, H);

  // Title bar.
  titleBackground =
      rt::make<BitmapScale9Grid>(AssetsManager::resourceTitleBackgroundClass(), 10, 78, 10, 630);
  titleBackground->setWidth(W);
  titleBackground->setHeight(TitleHeight);
  addChild(titleBackground);
  backButton = rt::make<ShowStatusFixSprite>(
      std::vector<PictureClass>{AssetsManager::pdfBackClass(), AssetsManager::pdfBackClickClass()});
  backButton->name = "soundBack";
  backButton->x = 16;
  backButton->y = (TitleHeight - backButton->height()) / 2;
  addChild(backButton);
  PressLook::attachUnlessUnavailable(
      *backButton, [this] { backToFromPanel(); }, connections);

  // The name, centred below the title.
  nameField = rt::make<TextLabel>(resource ? recordingName(*resource) : "", 30, Ink, true);
  nameField->name = "soundName";
  nameField->y = TitleHeight + NameMargin;
  addChild(nameField);
  layoutName();

  // The layout rule: what is left for the spacing and the spectrum.
  const double nameHeight = nameField->height();
  const int F =
      static_cast<int>(H - TitleHeight - NameMargin - nameHeight - TimeBarHeight - ControlHeight);
  // F is what the fixed parts leave. With H 1136 and a name 40 high, F is 570, so the spacing is
  // 122 and the spectrum is shown; with H 600, F is 34, so all of it goes to spacing and there is
  // no spectrum. At the limit, F 80, the spacing is 0.
  const bool withSpectrum = F >= 80;
  // A screen shorter than the panel's fixed parts gets no negative spacing.
  spacing = withSpectrum ? (F - 80) / 4 : std::max(0, F);

  // The control area.
  const double areaY = TitleHeight + NameMargin + nameHeight;
  const double tableY = areaY + spacing + ControlHeight - TableHeight;
  table = rt::make<BitmapScale9Grid>(AssetsManager::tableClass(), 122, 125, 110, 530);
  table->setWidth(W);
  table->setHeight(TableHeight);
  table->y = tableY;
  addChild(table);
  const double playCentre = std::round(W * 200 / 640);
  const double stopCentre = std::round(W * 420 / 640);
  playShadow = AssetsManager::playShadowClass().create();
  playShadow->x = playCentre - playShadow->width() / 2;
  playShadow->y = tableY + 48;
  addChild(playShadow);
  stopShadow = AssetsManager::stopShadowClass().create();
  stopShadow->x = stopCentre - stopShadow->width() / 2;
  stopShadow->y = tableY + 52;
  addChild(stopShadow);

  playButton = rt::make<ShowStatusFixSprite>(
      std::vector<PictureClass>{AssetsManager::playClass(), AssetsManager::playClickClass()});
  playButton->name = "play";
  playButton->x = playCentre - playButton->width() / 2;
  playButton->y = tableY - 90;
  addChild(playButton);
  PressLook::attachUnlessUnavailable(
      *playButton, [this] { play(); }, connections);

  pauseButton = rt::make<ShowStatusFixSprite>(
      std::vector<PictureClass>{AssetsManager::pauseClass(), AssetsManager::pauseClickClass()});
  pauseButton->name = "pause";
  // Pause takes the very place of play; the code that shows one hides the other.
  pauseButton->x = playButton->x;
  pauseButton->y = playButton->y;
  pauseButton->visible = false;
  addChild(pauseButton);
  PressLook::attachUnlessUnavailable(
      *pauseButton, [this] { pause(); }, connections);

  stopButton = rt::make<ShowStatusFixSprite>(
      std::vector<PictureClass>{AssetsManager::stopClass(), AssetsManager::stopClickClass(),
                                AssetsManager::stopInvalidClass()});
  stopButton->name = "stop";
  stopButton->x = stopCentre - stopButton->width() / 2;
  stopButton->y = tableY - 46;
  addChild(stopButton);
  PressLook::attachUnlessUnavailable(
      *stopButton,
      [this] {
        // State 2 is the disabled state that showIdle sets; play and seekTo set state 0 once
        // playback runs, and pausing leaves it, so a paused recording can be stopped.
        if (stopButton->showState != 2) stop();
      },
      connections);
  stopButton->changeShowState(2);

  // The time area, down to the bottom of the screen.
  const double timeY = areaY + spacing + ControlHeight;
  timeBackground =
      rt::make<BitmapScale9Grid>(AssetsManager::soundViewBackgroundClass(), 10, 543, 10, 630);
  timeBackground->setWidth(W);
  timeBackground->setHeight(std::max(timeBackground->minHeight, H - timeY));
  timeBackground->y = timeY;
  addChild(timeBackground);

  elapsedField = rt::make<TextLabel>("00:00:00", 24, InkSoft);
  elapsedField->name = "elapsedTime";
  elapsedField->x = 30 * W / 640;
  // 69 is half of TimeBarHeight, which puts the times level with the icon's middle.
  elapsedField->y = timeY + 69 - elapsedField->height() / 2;
  addChild(elapsedField);
  totalField = rt::make<TextLabel>("00:00:00", 24, InkSoft);
  totalField->name = "totalTime";
  totalField->x = W - 30 * W / 640 - totalField->width();
  totalField->y = elapsedField->y;
  addChild(totalField);

  // The position icon stands centred on the bar's ends: room for its half.
  const double iconRoom = 24;
  const double barX = std::round(elapsedField->x + elapsedField->width() + iconRoom);
  // With W 640 and times 100 wide, the bar starts at 154 and the total time at 510, which leaves
  // 332. The floor of 20 keeps the width positive on very narrow screens.
  const int barWidth = std::max(20, static_cast<int>(totalField->x - iconRoom - barX));
  progressBar = rt::make<soundViewPanel::ProgressBarSprite>(barWidth, TimeBarHeight);
  progressBar->x = barX;
  progressBar->y = timeY;
  addChild(progressBar);
  connections.push_back(progressBar->on(rt::EventType::Press, [this](rt::Event& e) {
    startDrag(progressBar->globalToLocal({e.stageX, e.stageY}).x);
  }));
  connections.push_back(progressBar->on(rt::EventType::Tap, [this](rt::Event& e) {
    const double x = progressBar->globalToLocal({e.stageX, e.stageY}).x;
    // The end of a drag lifts the finger on the bar: playback goes on from there.
    if (dragging && dragMoved) {
      endDrag(x);
      return;
    }
    // No drag took place: seek goes to a whole percent, while endDrag keeps the exact position
    // under the finger.
    dragging = false;
    drag_.disconnect();
    seek(x);
  }));

  playerIcon = rt::make<ShowStatusFixSprite>(std::vector<PictureClass>{
      AssetsManager::playerIconClass(), AssetsManager::playerIconInvalidClass()});
  playerIcon->name = "playerIcon";
  // Inside the bar and without touches of its own: a tap on the icon seeks too.
  playerIcon->mouseEnabled = false;
  playerIcon->mouseChildren = false;
  playerIcon->y = TimeBarHeight / 2.0 - playerIcon->height() / 2;
  progressBar->addChild(playerIcon);

  if (withSpectrum) {
    // Leaves 23 free below the frame, as at its sides: with F 570 and spacing 122 it is 425 high,
    // and the spectrum inside it 385.
    const double frameHeight = F - spacing - 23;
    waveBackground =
        rt::make<BitmapScale9Grid>(AssetsManager::waveBackgroundClass(), 20, 207, 30, 610);
    waveBackground->setWidth(W - 46);
    waveBackground->setHeight(frameHeight);
    waveBackground->x = 23;
    waveBackground->y = timeY + TimeBarHeight;
    addChild(waveBackground);
    spectrum = rt::make<rt::Shape>();
    spectrum->name = "spectrum";
    spectrum->x = waveBackground->x + 30;
    spectrum->y = waveBackground->y + 20;
    spectrumWidth = W - 46 - 60;
    spectrumHeight = frameHeight - 40;
    addChild(spectrum);
  }
  setProgress(0);

  // Comes after the nodes: openSound writes totalField, and a stopped signal raised while opening
  // would run showIdle, which needs the buttons and the bar.
  openSound();
  startUpdater();
}

void SoundViewPanel::layoutName() {
  // Run again after each change of the name, since the centre depends on the text's width: 303
  // wide on 640 gives 169, rounded from 168.5.
  nameField->x = std::round((showWidth - nameField->width()) / 2);
}

void SoundViewPanel::openSound() {
  player.open(resource);
  totalField->text = Convert::convertTimeToString(static_cast<int64_t>(player.soundLength));
}

void SoundViewPanel::changeResource(std::shared_ptr<Resource> r) {
  activity.viewName = ViewTypeManager::SoundView;
  // The same record reopened leaves playback and display as they are; a different one resets the
  // display before the player opens it.
  if (r != resource) {
    resource = std::move(r);
    showIdle();
    // The name keeps the form the rows show, centred again.
    nameField->text = resource ? recordingName(*resource) : "";
    layoutName();
    openSound();
  }
  startUpdater();
  sendPanelChangeStart();
}

// Elapsed 00:00:00, bar and icon at the start, spectrum cleared, stop
// disabled, play shown.
void SoundViewPanel::showIdle() {
  elapsedField->text = "00:00:00";
  setProgress(0);
  if (spectrum) spectrum->graphics.clear();
  stopButton->changeShowState(2);
  playButton->visible = true;
  pauseButton->visible = false;
}

void SoundViewPanel::setProgress(int p) {
  progressBar->setProgress(p);
  // The icon's middle marks the position, so at 0 half of it stands left of the bar. On a bar 332
  // wide, 50 percent with an icon 40 wide gives x 146.
  playerIcon->x = progressBar->showWidth * p / 100.0 - playerIcon->width() / 2;
}

void SoundViewPanel::play() {
  player.play();
  // The player may not have started; the buttons change only when it has.
  if (!player.playState) return;
  playButton->visible = false;
  pauseButton->visible = true;
  stopButton->changeShowState(0);
}

void SoundViewPanel::pause() {
  player.pause();
  playButton->visible = true;
  pauseButton->visible = false;
}

void SoundViewPanel::stop() {
  player.stop();
  showIdle();
}

void SoundViewPanel::stopSound() {
  if (activity.soundResource == resource) activity.soundResource = nullptr;
  stop();
}

void SoundViewPanel::seek(double localX) {
  if (!player.sound) {
    rt::trace("audio player: nothing to seek in");
    return;
  }
  double ratio = progressBar->showWidth > 0 ? localX / progressBar->showWidth : 0;
  // The percent is cut, not rounded, and held to 0 to 100 because the icon can reach past the
  // bar's ends. On a bar 332 wide, x 100 gives 30 percent, so a 200000 ms recording goes to 60000
  // ms.
  int p = std::clamp(static_cast<int>(ratio * 100), 0, 100);
  seekTo(p * player.soundLength / 100);
  // The bar shows the whole percent that was tapped.
  setProgress(p);
}

void SoundViewPanel::seekTo(double ms) {
  player.seekTo(ms);
  // Without playback the time, bar and buttons stay as they were.
  if (!player.playState) return;
  const double length = player.soundLength;
  ms = std::clamp(ms, 0.0, length);
  elapsedField->text = Convert::convertTimeToString(static_cast<int64_t>(ms));
  // The 1e-9 makes up for floating-point loss: 290 of 1000 ms works out as 28.999999999999996,
  // which would be cut to 28 instead of 29.
  const int p = length > 0 ? std::clamp(static_cast<int>(ms / length * 100 + 1e-9), 0, 100) : 0;
  setProgress(p);
  playButton->visible = false;
  pauseButton->visible = true;
  stopButton->changeShowState(0);
}

void SoundViewPanel::startDrag(double localX) {
  dragging = true;
  dragMoved = false;
  dragStartX = localX;
  dragX = localX;
  if (rt::Application::exists())
    drag_ = rt::Application::current().onFrame([this] { followDrag(); });
}

// Once the finger has moved along the bar, the time and the icon follow it;
// playback goes on where it was until the finger lifts.
void SoundViewPanel::followDrag() {
  rt::Stage* stage = progressBar->stage();
  if (!stage || !stage->pointerDown()) {
    // Lifted off the bar: no tap follows, so the drag ends here.
    if (dragMoved) {
      endDrag(dragX);
    } else {
      dragging = false;
      drag_.disconnect();
    }
    return;
  }
  dragX = progressBar->mouseX();
  // The slop applies only until the drag begins: from a press at 100, x 105 does nothing and 106
  // starts it, after which moving back to 102 is followed too.
  if (!dragMoved && std::abs(dragX - dragStartX) < DragSlop) return;
  // With no sound dragMoved stays false, so lifting on the bar counts as a tap and seek reports
  // it.
  if (!player.sound) return;
  dragMoved = true;
  const double ratio = barRatio(dragX);
  elapsedField->text =
      Convert::convertTimeToString(static_cast<int64_t>(ratio * player.soundLength));
  // The bar takes whole percents while the icon follows the exact ratio: 0.456 on a bar 332 wide
  // gives 45 percent and an icon centred near 151.4.
  progressBar->setProgress(static_cast<int>(ratio * 100));
  playerIcon->x = progressBar->showWidth * ratio - playerIcon->width() / 2;
}

void SoundViewPanel::endDrag(double localX) {
  dragging = false;
  dragMoved = false;
  drag_.disconnect();
  seekTo(barRatio(localX) * player.soundLength);
}

double SoundViewPanel::barRatio(double localX) const {
  if (progressBar->showWidth <= 0) return 0;
  return std::clamp(localX / progressBar->showWidth, 0.0, 1.0);
}

void SoundViewPanel::stopAudio() {
  if (!player.playState) return;
  player.stopAudio();
  playButton->visible = true;
  pauseButton->visible = false;
}

void SoundViewPanel::startUpdater() {
  if (!rt::Application::exists()) return;
  frame_ = rt::Application::current().onFrame([this] { onFrame(); });
}

void SoundViewPanel::onFrame() {
  if (activity.viewName != ViewTypeManager::SoundView) {
    frame_.disconnect();
    return;
  }
  // While a drag moves, followDrag writes the time and icon; returning here also leaves the
  // spectrum as last drawn.
  if (!player.playState || !player.soundChannel || dragMoved) return;
  const double position = player.position();
  const double soundLength = player.soundLength;
  elapsedField->text = Convert::convertTimeToString(static_cast<int64_t>(position));
  // A recording of length 0 stands at 0 %.
  int p = soundLength > 0 ? std::clamp(static_cast<int>(position / soundLength * 100), 0, 100) : 0;
  setProgress(p);
  if (spectrum) {
    auto values = player.spectrum();
    rt::Graphics& g = spectrum->graphics;
    g.clear();
    g.lineStyle(1, SpectrumBlue);
    const double w = spectrumWidth, h = spectrumHeight;
    // The line starts at the bottom left; 0 lies on the bottom edge and 1 at the top, so with h
    // 385 a value of 0.25 is drawn at 288.75. Values 0 to 254 are read, so the player must give at
    // least 255.
    g.moveTo(0, h);
    for (int i = 1; i < 256; ++i) {
      double v = values[static_cast<size_t>(i - 1)];
      g.lineTo(w / 256 * i, h - h * v);
    }
  }
}

}  // namespace quorvia
