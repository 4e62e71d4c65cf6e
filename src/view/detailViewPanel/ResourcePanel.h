#pragma once

#include <optional>

#include <memory>
#include <string>

#include "object/BitmapScale9Grid.h"
#include "object/activity/Lesson.h"
#include "object/activity/lesson/course/Resource.h"
#include "runtime/display/Bitmap.h"
#include "runtime/display/Graphics.h"
#include "view/comp/ShowStatusFixSprite.h"
#include "view/comp/TextLabel.h"

namespace quorvia::detailViewPanel {

// One courseware row of the lesson detail: type icon, name, size, the
// download notice or the playing marker, and the state button. It shows the
// very record that the prepare and local lists hold; the detail calls
// changeLoadShowState when the courseware controller tells of a change.
//
// How a load state shows (state button picture, notice) and what a tap does:
//   0 not downloaded   picture 1, no notice                a tap queues it
//   1 queued, 2 running picture 2, "正在下载中..."          nothing
//                       ("等待网络..." while nothing arrives)
//   3 stopped, failed  picture 2, "请点击重新下载"          a tap queues it again
//   9 downloaded       picture 0, no notice                a tap opens the viewer
class ResourcePanel : public rt::Sprite {
 public:
  static constexpr int referenceWidth = 560;
  static constexpr int rowHeight = 150;

  // `lesson` names the recording (its date); `width` is the column's width.
  ResourcePanel(std::shared_ptr<Resource> resource, const std::shared_ptr<Lesson>& lesson,
                int width);

  std::shared_ptr<Resource> resource;
  // The load state the row shows.
  std::optional<LoadState> loadShowState;
  // Shows "等待网络..." (downloading, nothing arriving) instead of "正在下载中...".
  bool waitShown = false;
  int showWidth = 0;
  int showHeight = rowHeight;
  double scale = 1;

  std::shared_ptr<BitmapScale9Grid> background, selectedBackground;
  std::shared_ptr<rt::Bitmap> icon;
  std::shared_ptr<TextLabel> nameLabel, sizeLabel, stateLabel;
  std::shared_ptr<rt::Bitmap> playMarker;
  std::shared_ptr<ShowStatusFixSprite> stateButton;

  // Brings the row up to the resource's load state (nothing when it shows it already).
  void changeLoadShowState();
  // Pressed (true) or normal background.
  void changeShowState(bool selected);
  // Shows or hides the playing marker.
  void changePlayState(bool isPlayed);

  // The row's name: a deck's class title without its first two words, a
  // recording's date as eight digits and "上课录音".
  static std::string resourceName(const Resource& resource, const Lesson& lesson);
};

}  // namespace quorvia::detailViewPanel
