#include "object/activity/User.h"

#include "runtime/app/Application.h"
#include "runtime/net/NetworkInfo.h"

namespace quorvia {

// Automatic download needs to know when Wi-Fi is up, so it defaults to on only
// where the interfaces can be listed. Without a running application (records
// made at static start-up) the desktop and phone runtimes both can.
User::User()
    : autoDownUnderWifi(!rt::Application::exists() ||
                        rt::Application::current().network().isSupported()) {}

}  // namespace quorvia
