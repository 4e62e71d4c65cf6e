#pragma once

#include <array>
#include <memory>
#include <string>
#include <vector>

#include "object/BitmapScale9Grid.h"
#include "runtime/display/Bitmap.h"
#include "runtime/display/Graphics.h"
#include "runtime/display/TextField.h"
#include "runtime/event/Connection.h"
#include "util/MoveControl.h"
#include "util/ScrollControl.h"
#include "view/comp/ShowStatusFixSprite.h"

namespace quorvia {
class Activity;
class Preferences;
}  // namespace quorvia

namespace quorvia::morePanel {

// The settings: the Wi-Fi switch of "自动下载课件", the two steppers of how many
// lessons the lists hold, the display size of the device, the about block, and the switch
// "允许离线使用" at the end. Every change goes through `Preferences` into the user's record and
// that user's row at once.
//
// Laid out on a logical width of at least 560; on a narrower screen the whole
// content is drawn at (screen width / 560). It scrolls when taller than the view.
class ContentPanel : public rt::Node {
 public:
  Activity& activity;
  Preferences& preferences;
  static constexpr int ReferenceWidth = 560;
  // The steps of both counts.
  static constexpr std::array<int, 10> lessonCounts = {10, 20, 30, 40, 50, 60, 70, 80, 90, 99};

  ContentPanel(Activity& activity, Preferences& preferences, int width, int height);

  int showWidth = 0;
  int showHeight = 0;
  // Logical width and height, and the factor the content is drawn at.
  double layoutWidth = 0;
  double layoutHeight = 0;
  double layoutScale = 1;

  // Everything that scrolls, in logical units.
  std::shared_ptr<rt::Sprite> contentSprite;
  std::shared_ptr<rt::Bitmap> switchTrack;
  std::shared_ptr<ShowStatusFixSprite> switchKnob;
  std::shared_ptr<ShowStatusFixSprite> arrangementLeft, arrangementRight;
  std::shared_ptr<ShowStatusFixSprite> reviewLeft, reviewRight;
  std::shared_ptr<rt::TextField> arrangementCountField, reviewCountField;
  std::shared_ptr<rt::TextField> phoneField, emailField, versionField;
  // "显示大小": standard, larger, largest; the stored choice is marked (it
  // takes effect at the next start).
  std::array<std::shared_ptr<rt::TextField>, 3> displaySizeFields;
  // "允许离线使用": the row's text, the track and the knob.
  static constexpr const char* offlineText = "允许离线使用";
  std::shared_ptr<rt::TextField> offlineLabel;
  std::shared_ptr<rt::Bitmap> offlineTrack;
  std::shared_ptr<ShowStatusFixSprite> offlineSwitch;
  std::shared_ptr<rt::Sprite> offlineRow;
  // Turns offline use on or off for the signed-in account (not the guest).
  void offlineClick();

  // Shows the stored preferences and scrolls back to the top.
  void setUI();
  // The knob's drag controller: while moving, and at the end.
  void setSwitch(double ratioX, double ratioY);
  void setCloseState(double ratioX, double ratioY);

  // The step below and above a count (the count itself when there is none).
  static int stepDown(int count);
  static int stepUp(int count);
  // The knob's range, in the content's logical units.
  rt::Rect knobRange() const;

 private:
  double addHeading(const std::string& text, double y);
  std::shared_ptr<rt::TextField> addText(const std::string& text, double size, uint32_t color,
                                         double x, double centreY);
  void addStepper(double rowCentreY, bool arrangement);
  double addDisplaySize(double y);
  double addOfflineRow(double y);
  void placeOfflineSwitch(bool on);
  void showDisplaySize();
  void placeKnob(bool on);
  void stepperClick(bool arrangement, bool up);
  void showCounts();
  std::unique_ptr<MoveControl> knobControl_;
  std::unique_ptr<ScrollControl> scrollControl_;
  std::vector<rt::Connection> connections_;
  double boxX_ = 20, boxWidth_ = 0;
};

}  // namespace quorvia::morePanel
