#pragma once

#include <functional>
#include <string_view>
#include <vector>

#include "Canvas.h"

namespace quorvia::art {

// One picture of the catalogue: the entry it belongs to, the size it is
// drawn at and how it is drawn.
struct Picture {
  std::string_view entry;
  int width;
  int height;
  std::function<void(Canvas&)> draw;
  // What the picture is seen on in the app, for the contact sheet only
  // (transparent: shown on a checkerboard).
  Color backdrop{0x000000, 0};
};

// The same picture, marked with what it is seen on.
inline Picture on(Color backdrop, Picture p) {
  p.backdrop = backdrop;
  return p;
}

// Every picture, grouped by the screens that use them.
std::vector<Picture> pictures();

// The groups, one per screen family.
void addShellPictures(std::vector<Picture>& out);
void addLessonPictures(std::vector<Picture>& out);
void addCoursewarePictures(std::vector<Picture>& out);
void addAccountPictures(std::vector<Picture>& out);

}  // namespace quorvia::art
