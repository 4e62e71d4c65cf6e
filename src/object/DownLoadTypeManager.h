#pragma once

namespace quorvia {

// Kinds of courseware list in the courseware manager.
struct DownLoadTypeManager {
  static constexpr const char* Downing = "downing";  // the prepare list
  static constexpr const char* Downed = "downed";    // the local list
};

}  // namespace quorvia
