/*
 * Builds the catalogue by having each group append to one list in turn.
 */
#include "Artwork.h"

namespace quorvia::art {

std::vector<Picture> pictures() {
  std::vector<Picture> out;
  addShellPictures(out);
  addLessonPictures(out);
  addCoursewarePictures(out);
  addAccountPictures(out);
  return out;
}

}  // namespace quorvia::art
