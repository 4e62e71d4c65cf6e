#include "AppMain.h"

#include "QuorviaForAndroid.h"
#include "runtime/app/Application.h"
#include "runtime/display/Stage.h"
#include "util/DataBaseControl.h"

namespace quorvia {

void startApp(rt::Application& app) {
  app.stage().color = 0x000000;
  app.stage().addChild(rt::make<QuorviaForAndroid>());
}

void stopApp(rt::Application& app) {
  app.stage().removeChildren();
  DataBaseControl::resetInstance();
}

}  // namespace quorvia
