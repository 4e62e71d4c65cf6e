#include "object/activity/Teacher.h"

#include "object/Activity.h"

namespace quorvia {

std::string Teacher::imagePath() const {
  // "http://" is seven characters: the file lands in a folder named after the host.
  if (iconUrl.size() <= 7) return {};
  return Activity::basePath + iconUrl.substr(7);
}

void Teacher::loadImage() {}

}  // namespace quorvia
