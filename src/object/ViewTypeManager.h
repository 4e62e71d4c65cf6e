#pragma once

#include "object/Orders.h"

namespace quorvia {

// The views, kept in Activity::viewName (None until the login view exists).
// The first five are the main views that Activity::viewOrder selects; the
// others are the sliding panels.
enum class ViewTypeManager {
  None,
  Login,              // ViewOrder::Login
  LessonArrangement,  // ViewOrder::LessonArrangement
  LessonReview,       // ViewOrder::LessonReview
  ResourceManage,     // ViewOrder::ResourceManage
  MorePanel,          // ViewOrder::MorePanel
  DetailView,         // PanelOrder::DetailView
  PdfView,            // PanelOrder::PdfView
  SoundView,          // PanelOrder::SoundView
  RegisterView,       // PanelOrder::RegisterView
};

// The name of a main view.
constexpr ViewTypeManager viewNameOf(ViewOrder order) {
  switch (order) {
    case ViewOrder::Login:
      return ViewTypeManager::Login;
    case ViewOrder::LessonArrangement:
      return ViewTypeManager::LessonArrangement;
    case ViewOrder::LessonReview:
      return ViewTypeManager::LessonReview;
    case ViewOrder::ResourceManage:
      return ViewTypeManager::ResourceManage;
    case ViewOrder::MorePanel:
      return ViewTypeManager::MorePanel;
    case ViewOrder::None:
      break;
  }
  return ViewTypeManager::None;
}

}  // namespace quorvia
