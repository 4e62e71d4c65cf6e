#pragma once

namespace quorvia {

// Kinds of courseware item; the same texts are stored in `type` of resourceTable.
struct ResourceTypeManager {
  static constexpr const char* Audio = "audio";  // a lesson recording
  static constexpr const char* Pdf = "pdf";      // a slide deck of page images
};

}  // namespace quorvia
