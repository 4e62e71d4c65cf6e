/*
 * Starts and ends the application: the root panel is put on the stage, where being added makes it
 * build itself, and taken off again before the database singleton is reset.
 */
#include "AppMain.h"

#include <vector>

#include "QuorviaForAndroid.h"
#include "object/AssetsManager.h"
#include "runtime/app/Application.h"
#include "runtime/app/Backend.h"
#include "runtime/display/BitmapData.h"
#include "runtime/display/Stage.h"
#include "util/DataBaseControl.h"

namespace quorvia {

void startApp(rt::Application& app) {
  if (!app.backend().headless()) {
    // The window's icon: the app's emblem (straight, not premultiplied, ARGB).
    if (auto icon = AssetsManager::appIconClass().bitmapData()) {
      std::vector<uint32_t> argb;
      // Row by row, so pixel (x, y) lands at y * width + x: in an icon 48 wide, (5, 2) is entry
      // 101.
      for (int y = 0; y < icon->height(); ++y) {
        for (int x = 0; x < icon->width(); ++x) argb.push_back(icon->getPixel(x, y));
      }
      app.backend().setIcon(argb, icon->width(), icon->height());
    }
  }
  app.stage().color = 0x000000;
  app.stage().addChild(rt::make<QuorviaForAndroid>());
}

void stopApp(rt::Application& app) {
  app.stage().removeChildren();
  DataBaseControl::resetInstance();
}

}  // namespace quorvia
