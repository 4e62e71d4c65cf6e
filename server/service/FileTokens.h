// The tokens of courseware addresses: an HMAC-SHA256 of the account and the file's path
// under a secret of the service's data folder, so that an address names one account's file,
// cannot be guessed from names and ids, and stays the same across restarts.
#pragma once

#include <filesystem>
#include <string>

namespace quorvia::service {

class FileTokens {
 public:
  static constexpr size_t kSecretBytes = 32;

  // Reads the secret from `file`, making it (owner-only, 0600) when there is none. False and
  // `error` when it cannot be read or made, or has the wrong size.
  bool open(const std::filesystem::path& file, std::string& error);

  // FileAddress::kTokenLength hex digits for `account` and `path` (FileTarget::tokenPath()).
  std::string token(const std::string& account, const std::string& path) const;
  // Whether `token` is the token of `account` and `path`, compared in constant time.
  bool matches(const std::string& token, const std::string& account, const std::string& path) const;

 private:
  unsigned char secret_[kSecretBytes] = {};
  bool ready_ = false;
};

}  // namespace quorvia::service
