#pragma once

#include <array>
#include <optional>
#include <string>

namespace quorvia {

class SqlValue;

// The password at rest: sealed with libsodium's secretbox under a 32-byte
// device key kept in a 0600 file outside the documents folder, and stored as
// "sb1:" + base64(nonce || ciphertext). Clear text never reaches the file.
class PasswordSeal {
 public:
  static constexpr const char* sealedPrefix = "sb1:";

  PasswordSeal() = default;
  ~PasswordSeal();
  PasswordSeal(const PasswordSeal&) = delete;
  PasswordSeal& operator=(const PasswordSeal&) = delete;

  // Reads the device key at `path`, or makes and stores a new one when there is
  // none or it is unusable. A key that cannot be stored still serves this run.
  void loadDeviceKey(const std::string& path);
  bool hasKey() const { return hasKey_; }

  // The password as stored, and back; nullopt when it cannot be sealed or opened
  // (no key, another key, not a sealed text).
  std::optional<std::string> seal(const std::string& password) const;
  std::optional<std::string> open(const SqlValue& stored) const;
  // Whether the stored password opens to `password`, compared in constant time.
  bool matches(const SqlValue& stored, const std::string& password) const;

 private:
  std::array<unsigned char, 32> key_{};
  bool hasKey_ = false;
};

}  // namespace quorvia
