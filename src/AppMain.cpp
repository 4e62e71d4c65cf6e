#include "AppMain.h"

#include "runtime/app/Application.h"
#include "runtime/display/Stage.h"

namespace quorvia {

// The application background, until the root panel draws its own.
constexpr unsigned kBackground = 0xF3F5F8;

void startApp(rt::Application& app) { app.stage().color = kBackground; }

void stopApp(rt::Application& app) { app.stage().removeChildren(); }

}  // namespace quorvia
