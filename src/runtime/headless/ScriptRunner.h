#pragma once

#include <cstdint>
#include <iosfwd>
#include <map>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "runtime/display/Geometry.h"

namespace rt {

class Application;
class BitmapData;
class TestClock;
class TextField;

// Whether a picture is fully opaque, by picture, with the version it was judged at.
using OpaqueCache = std::map<const BitmapData*, std::pair<uint64_t, bool>>;

// Runs a script against the headless application: one command a line, for
// tours and bug reports. Every command works on what a user sees: screen
// pixels and the texts that are visible on screen.
//
//   wait N                 N frames
//   tap X Y                press, one frame, release at screen pixels
//   tap-text TEXT          tap the centre of the visible text that shows TEXT
//                          (of equal texts the top-most, drawn over the others)
//   drag X1 Y1 X2 Y2 N     press, move over N frames, release
//   type TEXT              text input into the focused field
//   paste TEXT             TEXT through the clipboard into the focused field
//   compose TEXT           an input method's composition of TEXT, shown in
//                          the focused field for a frame, then committed
//   key back               the Back key
//   key return | key tab   Return or Tab in the focused field
//   key backspace [N]      deletes N characters (1) in the focused field
//   clock +MS              advance the clock (timers fire)
//   network TYPE           wifi, mobile or none
//   shot PATH [SCALE]      PNG of the screen (SCALE 0..1: a smaller copy)
//   expect TEXT            fails unless a visible text contains TEXT
//   expect-not TEXT        fails if a visible text contains TEXT
//   wait-for TEXT N        frames until TEXT is visible, fails after N frames
//                          (frames while a transfer or decode runs count as
//                          real time instead, up to N frame intervals)
//   wait-for-not TEXT N    frames until no visible text contains TEXT
//   expect-switch TEXT on|off
//                          fails unless the switch in the row of the visible
//                          text TEXT shows that state (Node::checked)
//   frame-stats-reset      --frame-stats counts from here on
//   on WxH COMMAND         COMMAND only on a stage of W x H units (a control
//                          that a taller screen's layout places elsewhere)
//   # ...                  comment (blank lines are skipped too)
//
// Coordinates are layout units (the stage's), so a script runs unchanged at
// any display density; pictures have the screen's device pixels. A text is
// visible when it shows on screen and no opaque node drawn above it hides it.
class ScriptRunner {
 public:
  ScriptRunner(Application& app, TestClock& clock);

  // Runs every line; on the first failing one writes "NAME:LINE: TEXT: reason"
  // (and the texts then visible) to `err` and returns false.
  bool run(const std::string& script, const std::string& name, std::ostream& err);
  // Reads and runs a file; false when it cannot be read or a line fails.
  bool runFile(const std::string& path, std::ostream& err);

  // One frame, the clock moving by one frame interval.
  void step();

  struct VisibleText {
    std::string text;  // what the field shows (bullets for a password)
    Rect rect;         // the part of the field that is on screen and not covered, in units
    TextField* field = nullptr;
  };
  // Every text on screen with a non-empty shown part, in drawing order.
  std::vector<VisibleText> visibleTexts() const;

 private:
  bool command(const std::string& line, std::string* reason);
  bool textVisible(const std::string& text) const;
  // The visible text that shows `text`: the top-most exact match, else the
  // top-most one containing it; null when none shows it.
  static const VisibleText* findText(const std::vector<VisibleText>& texts,
                                     const std::string& text);
  // The state of the shown switch whose row holds `row` (the nearest one that
  // overlaps the row's height); none when no switch shows there.
  std::optional<bool> switchInRow(const Rect& row) const;
  // A transfer or a picture decode is under way on another thread.
  bool workElsewhere() const;
  Application& app_;
  TestClock& clock_;
  double frameTime_ = 0;
  mutable OpaqueCache opaque_;
};

}  // namespace rt
