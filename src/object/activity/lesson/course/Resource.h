#pragma once

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "runtime/app/Clock.h"

namespace quorvia {

class Lesson;
class Course;
class Image;

// One courseware item: a slide deck of page images ("pdf") or a lesson recording ("audio").
class Resource {
 public:
  // Load states; 2 and a stop by the user (3) are not always stored.
  static constexpr int NotLoaded = 0;
  static constexpr int Waiting = 1;
  static constexpr int Loading = 2;
  static constexpr int Stopped = 3;
  static constexpr int Loaded = 9;

  explicit Resource(std::string type = "pdf", const std::shared_ptr<Lesson>& lesson = {},
                    const std::shared_ptr<Course>& course = {});

  // Unique over all items.
  std::string name;
  std::string type;
  // Last load-state change; orders the prepare and local lists, newest first.
  std::optional<rt::LocalDateTime> dateDate;
  // Address of a recording's file; "" for a new recording, unset for a new deck
  // and "" once a deck is loaded.
  std::optional<std::string> url;
  // Size in kilobytes.
  int size = 0;
  // A deck's pages in page order; unset for a recording.
  std::optional<std::vector<std::shared_ptr<Image>>> images;
  int loadState = NotLoaded;
  // Download progress in percent, 0 to 100.
  int progress = 0;
  // Selected in the courseware manager's edit mode.
  bool selected = false;
  // Owner of a recording (unset for a deck) and owner of a deck (unset for a
  // recording). The owners hold the item, so these links do not.
  std::weak_ptr<Lesson> lesson;
  std::weak_ptr<Course> course;
};

}  // namespace quorvia
