// The rules a registration must keep (the same the app's form checks), and the password
// hash that is all the service keeps of a registration's password.
#pragma once

#include <optional>
#include <string>

namespace quorvia::service {

struct RegistrationForm {
  std::string telphone;
  std::string password;
  std::string email;
  std::string ename;
};

class Registration {
 public:
  static bool validPhone(const std::string& s);
  static bool validPassword(const std::string& s);
  static bool validEmail(const std::string& s);
  static bool validEnglishName(const std::string& s);
  static bool valid(const RegistrationForm& form);

  // libsodium's crypto_pwhash_str; `opsLimit`/`memLimit` 0 take the interactive limits.
  static std::optional<std::string> hashPassword(const std::string& password,
                                                 unsigned long long opsLimit = 0,
                                                 size_t memLimit = 0);
  static bool verifyPassword(const std::string& hash, const std::string& password);
};

}  // namespace quorvia::service
