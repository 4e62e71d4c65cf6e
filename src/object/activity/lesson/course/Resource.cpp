#include "object/activity/lesson/course/Resource.h"

#include <utility>

#include "object/ResourceTypeManager.h"
#include "object/activity/lesson/course/resource/Image.h"

namespace quorvia {

Resource::Resource(std::string type_, const std::shared_ptr<Lesson>& lesson_,
                   const std::shared_ptr<Course>& course_)
    : type(std::move(type_)), lesson(lesson_), course(course_) {
  if (type == ResourceTypeManager::Audio) {
    url = std::string();
  } else {
    images.emplace();
  }
}

}  // namespace quorvia
