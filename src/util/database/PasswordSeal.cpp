/*
 * Encrypts a password for storage under a device key and opens or checks it again later.
 * loadDeviceKey has to run first: until it sets hasKey_, seal and open return nullopt and matches
 * returns false. The key stays in the object and is wiped when it is destroyed.
 */
#include "util/database/PasswordSeal.h"

#include <sodium.h>

#include <algorithm>
#include <cstring>
#include <vector>

#include "object/SqlObject.h"
#include "runtime/app/Application.h"
#include "runtime/io/Files.h"

namespace quorvia {

PasswordSeal::~PasswordSeal() { sodium_memzero(key_.data(), key_.size()); }

void PasswordSeal::loadDeviceKey(const std::string& path) {
  // sodium_init returns 1 when the library is already running, so a negative result alone is a
  // failure. hasKey_ then stays false.
  if (sodium_init() < 0) {
    rt::trace("DataBaseControl: libsodium cannot start; passwords are not stored");
    return;
  }
  if (auto bytes = rt::Files::readAbsolute(path)) {
    if (bytes->size() == key_.size()) {
      std::copy(bytes->begin(), bytes->end(), key_.begin());
      sodium_memzero(bytes->data(), bytes->size());
      hasKey_ = true;
      return;
    }
    rt::trace("DataBaseControl: the device key " + path + " is unusable; making a new one");
  }
  // Texts sealed under an earlier key no longer open once this one replaces it.
  randombytes_buf(key_.data(), key_.size());
  hasKey_ = true;
  std::string error;
  if (!rt::Files::writeAbsolute(path, key_.data(), key_.size(), &error, 0600)) {
    // Still usable for this run; stored passwords will not open after a restart.
    rt::trace("DataBaseControl: cannot store the device key: " + error);
  }
}

std::optional<std::string> PasswordSeal::seal(const std::string& password) const {
  if (!hasKey_) return std::nullopt;
  // The box holds nonce, authentication tag and ciphertext: 24 + 16 + 8 = 48 bytes for an 8-byte
  // password, which makes 64 base64 characters.
  std::vector<unsigned char> box(crypto_secretbox_NONCEBYTES + crypto_secretbox_MACBYTES +
                                 password.size());
  // A new nonce per call keeps one key usable for many seals. It also makes equal passwords seal
  // to different texts, which is why matches opens the stored one instead of comparing texts.
  randombytes_buf(box.data(), crypto_secretbox_NONCEBYTES);
  crypto_secretbox_easy(box.data() + crypto_secretbox_NONCEBYTES,
                        reinterpret_cast<const unsigned char*>(password.data()), password.size(),
                        box.data(), key_.data());
  std::string text(sodium_base64_ENCODED_LEN(box.size(), sodium_base64_VARIANT_ORIGINAL), '\0');
  sodium_bin2base64(text.data(), text.size(), box.data(), box.size(),
                    sodium_base64_VARIANT_ORIGINAL);
  // The encoded length includes a closing NUL, which is cut off here.
  text.resize(std::strlen(text.c_str()));
  return sealedPrefix + text;
}

std::optional<std::string> PasswordSeal::open(const SqlValue& stored) const {
  if (stored.isNull()) return std::nullopt;
  const std::string text = stored.toText();
  const size_t prefix = std::strlen(sealedPrefix);
  if (!hasKey_ || text.compare(0, prefix, sealedPrefix) != 0) return std::nullopt;
  std::vector<unsigned char> box(text.size());
  size_t length = 0;
  // With no end pointer given, characters left over after the base64 make the decoding fail. The
  // length check keeps the two subtractions below from wrapping; exactly 40 bytes is a sealed
  // empty password.
  if (sodium_base642bin(box.data(), box.size(), text.data() + prefix, text.size() - prefix, nullptr,
                        &length, nullptr, sodium_base64_VARIANT_ORIGINAL) != 0 ||
      length < crypto_secretbox_NONCEBYTES + crypto_secretbox_MACBYTES) {
    return std::nullopt;
  }
  const size_t cipherLength = length - crypto_secretbox_NONCEBYTES;
  std::string clear(cipherLength - crypto_secretbox_MACBYTES, '\0');
  // The tag is checked before anything is decrypted, so another key or an altered box ends in
  // nullopt, not in garbled text.
  if (crypto_secretbox_open_easy(reinterpret_cast<unsigned char*>(clear.data()),
                                 box.data() + crypto_secretbox_NONCEBYTES, cipherLength, box.data(),
                                 key_.data()) != 0) {
    return std::nullopt;
  }
  return clear;
}

bool PasswordSeal::matches(const SqlValue& stored, const std::string& password) const {
  auto opened = open(stored);
  if (!opened) return false;
  // Fixed-length digests, so the comparison takes the same time whatever the lengths.
  unsigned char given[crypto_generichash_BYTES];
  crypto_generichash(given, sizeof given, reinterpret_cast<const unsigned char*>(password.data()),
                     password.size(), nullptr, 0);
  unsigned char kept[crypto_generichash_BYTES];
  crypto_generichash(kept, sizeof kept, reinterpret_cast<const unsigned char*>(opened->data()),
                     opened->size(), nullptr, 0);
  sodium_memzero(opened->data(), opened->size());
  return sodium_memcmp(given, kept, sizeof given) == 0;
}

}  // namespace quorvia
