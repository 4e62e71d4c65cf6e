/*
 * Builds a courseware item in the shape its type calls for and maps stored numbers back to load
 * states.
 */
#include "object/activity/lesson/course/Resource.h"

#include <utility>

#include "object/ResourceTypeManager.h"
#include "object/activity/lesson/course/resource/Image.h"

namespace quorvia {

Resource::Resource(std::string type_, const std::shared_ptr<Lesson>& lesson_,
                   const std::shared_ptr<Course>& course_)
    : type(std::move(type_)), lesson(lesson_), course(course_) {
  // A recording starts with an empty address and no page list, any other type with an empty page
  // list and no address.
  if (type == ResourceTypeManager::Audio) {
    url = std::string();
  } else {
    images.emplace();
  }
}

LoadState loadStateFromStored(int64_t stored) {
  // A stored 9 reads as Loaded; 3 or 7 takes the default.
  switch (stored) {
    case storedLoadState(LoadState::Waiting):
      return LoadState::Waiting;
    case storedLoadState(LoadState::Loading):
      return LoadState::Loading;
    case storedLoadState(LoadState::Loaded):
      return LoadState::Loaded;
    case storedLoadState(LoadState::NotLoaded):
      return LoadState::NotLoaded;
    default:  // a stop, or a state this version does not know: it waits to be loaded again
      return LoadState::Stopped;
  }
}

}  // namespace quorvia
