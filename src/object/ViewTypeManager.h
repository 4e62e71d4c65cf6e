#pragma once

namespace quorvia {

// Names of the views, kept in Activity::viewName. The first five are the main
// views that Activity::viewOrder selects (-1 to 3); the others are the sliding
// panels 1 to 4.
struct ViewTypeManager {
  static constexpr const char* Login = "login";                          // viewOrder -1
  static constexpr const char* LessonArrangement = "lessonArrangement";  // viewOrder 0
  static constexpr const char* LessonReview = "lessonReview";            // viewOrder 1
  static constexpr const char* ResourceManage = "resourceManage";        // viewOrder 2
  static constexpr const char* MorePanel = "morePanel";                  // viewOrder 3
  static constexpr const char* DetailView = "detailView";                // panel 1
  static constexpr const char* PdfView = "pdfView";                      // panel 2
  static constexpr const char* SoundView = "soundView";                  // panel 3
  static constexpr const char* RegisterView = "registerView";            // panel 4
};

}  // namespace quorvia
