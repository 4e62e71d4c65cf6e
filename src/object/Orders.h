#pragma once

namespace quorvia {

// The panels of the stack, bottom to top; the value is the panel's place.
enum class PanelOrder {
  Main = 0,
  DetailView = 1,
  PdfView = 2,
  SoundView = 3,
  RegisterView = 4,
};

// The main views, in the order of the tab bar; Login before the first tab.
enum class ViewOrder {
  None = -2,  // no view has appeared yet
  Login = -1,
  LessonArrangement = 0,
  LessonReview = 1,
  ResourceManage = 2,
  MorePanel = 3,
};

// The two lists of the courseware manager.
enum class ListOrder {
  Prepare = 0,  // not downloaded: waiting, downloading or stopped
  Local = 1,    // downloaded
};

// Place of a code in its order (tab index, panel depth).
template <class Order>
constexpr int orderIndex(Order order) {
  return static_cast<int>(order);
}

}  // namespace quorvia
