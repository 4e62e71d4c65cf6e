/*
 * Stacks the frame pictures as children and shows the one at index count. changeVisible ties step
 * to the application's frame signal while the node is shown, and step moves count on and refreshes
 * the pictures.
 */
#include "view/comp/Loading.h"

#include "object/AssetsManager.h"
#include "runtime/app/Application.h"

namespace quorvia {

Loading::Loading(std::vector<std::shared_ptr<rt::BitmapData>> pictures) {
  if (pictures.size() != FrameCount)
    rt::trace("Loading: expected 8 frame pictures, got " + std::to_string(pictures.size()));
  // showFrame indexes FrameCount entries, so a short list is padded with null pictures and a long
  // one cut.
  pictures.resize(FrameCount);
  for (auto& p : pictures) {
    auto bmp = std::make_shared<rt::Bitmap>(p);
    frames.push_back(bmp);
    addChild(bmp);
  }
  showFrame();
}

Loading::Loading()
    : Loading(
          {AssetsManager::loading1Class().bitmapData(), AssetsManager::loading2Class().bitmapData(),
           AssetsManager::loading3Class().bitmapData(), AssetsManager::loading4Class().bitmapData(),
           AssetsManager::loading5Class().bitmapData(), AssetsManager::loading6Class().bitmapData(),
           AssetsManager::loading7Class().bitmapData(),
           AssetsManager::loading8Class().bitmapData()}) {}

void Loading::changeVisible(bool show) {
  // The node is created visible and unconnected, so turning starts with a show that follows a
  // hide.
  if (visible == show) return;
  visible = show;
  if (show) {
    if (rt::Application::exists()) frame_ = rt::Application::current().onFrame([this] { step(); });
  } else {
    frame_.disconnect();
  }
}

void Loading::step() {
  count = (count + 1) % FrameCount;
  showFrame();
}

void Loading::showFrame() {
  for (int i = 0; i < FrameCount; ++i) frames[i]->visible = i == count;
}

}  // namespace quorvia
