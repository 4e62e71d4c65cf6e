#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "runtime/app/Clock.h"

namespace quorvia {

class Lesson;
class Course;
class Image;

// Load states of a courseware item; the values are the ones stored in
// resourceTable. Loading and a stop by the user (Stopped) are not always stored.
enum class LoadState {
  NotLoaded = 0,
  Waiting = 1,
  Loading = 2,
  Stopped = 3,
  Loaded = 9,
};

// The load state that a stored value names; an unknown value reads as Stopped.
LoadState loadStateFromStored(int64_t stored);
constexpr int storedLoadState(LoadState state) { return static_cast<int>(state); }

// One courseware item: a slide deck of page images ("pdf") or a lesson recording ("audio").
class Resource {
 public:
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
  LoadState loadState = LoadState::NotLoaded;
  // Download progress in percent, 0 to 100.
  int progress = 0;
  // Downloading, but nothing has arrived for a while (the rows say so).
  bool waitingForNetwork = false;
  // Selected in the courseware manager's edit mode.
  bool selected = false;
  // Owner of a recording (unset for a deck) and owner of a deck (unset for a
  // recording). The owners hold the item, so these links do not.
  std::weak_ptr<Lesson> lesson;
  std::weak_ptr<Course> course;
};

}  // namespace quorvia
