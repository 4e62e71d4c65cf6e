#pragma once

namespace rt {
class Application;
}

namespace quorvia {

// Builds the root panel on the stage.
void startApp(rt::Application& app);
// Lets go of the root panel before the application ends.
void stopApp(rt::Application& app);

}  // namespace quorvia
