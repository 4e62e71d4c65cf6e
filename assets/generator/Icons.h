#pragma once

#include "Canvas.h"

// Line icons on a 24-unit grid, drawn centred on (cx, cy) at `size` pixels
// with strokes `stroke` pixels wide, so every icon of the app shares one
// weight and one set of round caps.
namespace quorvia::art::icons {

enum class Icon {
  Calendar,
  Review,
  Download,
  More,
  User,
  Lock,
  ChevronLeft,
  ChevronRight,
  Check,
  Exclamation,
  Logout,
  MusicNote,
  Speaker,
  Hourglass,
  Pause,
  Refresh,
  Alarm,
  Signal,
  Wifi,
  Trash,
  Plus,
  Minus,
  Folder,
  Book,
  Clock,
};

void draw(Canvas& c, Icon icon, double cx, double cy, double size, Color color, double stroke);

// Filled shapes used by the player buttons.
void playTriangle(Canvas& c, double cx, double cy, double size, Color color);
void pauseBars(Canvas& c, double cx, double cy, double size, Color color);
void stopSquare(Canvas& c, double cx, double cy, double size, Color color);

}  // namespace quorvia::art::icons
