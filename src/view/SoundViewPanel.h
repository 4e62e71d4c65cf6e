#pragma once

#include <memory>
#include <string>

#include "object/BitmapScale9Grid.h"
#include "object/activity/lesson/course/Resource.h"
#include "runtime/display/Graphics.h"
#include "runtime/display/TextField.h"
#include "util/SoundPlayer.h"
#include "view/SlidingPanel.h"
#include "view/comp/ShowStatusFixSprite.h"
#include "view/soundViewPanel/ProgressBarSprite.h"

namespace quorvia {

class Activity;

// The audio player: one downloaded lesson recording with play, pause, stop,
// seeking in whole percents on the time bar, the elapsed and total time and,
// where the screen is tall enough, the live spectrum. Playback goes on while
// other panels are in front. What plays is the controller's (SoundPlayer);
// the panel shows it and forwards the taps.
class SoundViewPanel : public SlidingPanel {
 public:
  // Shows what `player` holds; the player lives beyond the panel.
  SoundViewPanel(Activity& activity, SoundPlayer& player, std::shared_ptr<Resource> resource,
                 int width, int height);
  // Shows another recording (a new one stops the one held) and announces
  // that the panel is ready to slide in.
  void changeResource(std::shared_ptr<Resource> resource);
  // Stops playback when the user signs out; the display keeps its time.
  void stopAudio();
  // Stops as the stop button does and leaves the player idle; for a
  // recording that is being deleted. Works whatever the buttons show.
  void stopSound();

  // The name of a recording as its rows show it: the lesson's date as
  // YYYYMMDD followed by "上课录音".
  static std::string recordingName(const Resource& r);

  // The controller: the recording held, its decoder, position and spectrum.
  SoundPlayer& player;
  std::shared_ptr<Resource> resource;

  // Nodes, top to bottom.
  std::shared_ptr<BitmapScale9Grid> titleBackground;
  std::shared_ptr<ShowStatusFixSprite> backButton;
  std::shared_ptr<rt::TextField> nameField;
  std::shared_ptr<ShowStatusFixSprite> playButton, pauseButton, stopButton;
  std::shared_ptr<rt::Bitmap> playShadow, stopShadow;
  std::shared_ptr<BitmapScale9Grid> table;
  std::shared_ptr<BitmapScale9Grid> timeBackground;
  std::shared_ptr<rt::TextField> elapsedField, totalField;
  std::shared_ptr<soundViewPanel::ProgressBarSprite> progressBar;
  std::shared_ptr<ShowStatusFixSprite> playerIcon;
  std::shared_ptr<BitmapScale9Grid> waveBackground;  // null on short screens
  std::shared_ptr<rt::Shape> spectrum;               // null on short screens
  double spectrumWidth = 0, spectrumHeight = 0;
  // The spacing above the buttons (the layout rule).
  int spacing = 0;

  // The control actions, as the buttons and the time bar run them.
  void play();
  void pause();
  void stop();
  void seek(double localX);
  // Playback from a position in milliseconds (a drag along the bar ends so).
  void seekTo(double ms);

  // A press on the time bar that moves along it by more than DragSlop
  // becomes a drag: the time and the icon follow the finger, and playback
  // goes on from where it lifts.
  static constexpr double DragSlop = 6;
  bool dragging = false;
  bool dragMoved = false;
  double dragStartX = 0, dragX = 0;

 private:
  void openSound();
  void showIdle();
  void setProgress(int p);
  void onFrame();
  void startUpdater();
  void layoutName();
  void startDrag(double localX);
  void followDrag();
  void endDrag(double localX);
  double barRatio(double localX) const;

  rt::Connection frame_;
  rt::Connection drag_;
};

}  // namespace quorvia
