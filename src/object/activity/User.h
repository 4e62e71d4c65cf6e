#pragma once

#include <optional>
#include <string>

#include "runtime/app/Clock.h"

namespace quorvia {

// The signed-in user and that user's preferences.
class User {
 public:
  User();

  std::string name;
  // Held in memory in clear text for the sign-in request and the login view;
  // stored only protected (DataBaseControl).
  std::string password;
  bool rememberPassword = true;
  // True when the platform can list the device's network interfaces.
  bool autoDownUnderWifi = true;
  bool autoPlayAudioAtBackground = true;
  int lessonArrangementCount = 10;
  int lessonReviewCount = 20;
  // The stored lessons may be opened when the service cannot be reached (off
  // for a new account).
  bool allowOffline = false;
  std::optional<rt::LocalDateTime> lastLoginTime;
};

}  // namespace quorvia
