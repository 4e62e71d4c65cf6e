/*
 * Keeps a secret on disk and derives from it the tokens that tie a courseware path to an account.
 * open() comes first: it loads the secret or makes one, and sets ready_ on success. token() then
 * computes a keyed hash over account and path, and matches() recomputes it for the values of a
 * request and compares. No token is stored, so the tokens stay valid as long as the secret file is
 * unchanged.
 */
#include "service/FileTokens.h"

#include <fcntl.h>
#include <sodium.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "service/FileAddress.h"

namespace quorvia::service {
namespace {

bool readAll(int fd, unsigned char* out, size_t size) {
  size_t got = 0;
  while (got < size) {
    ssize_t n = ::read(fd, out + got, size - got);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return false;
    got += static_cast<size_t>(n);
  }
  // Exactly `size` bytes: a longer file is not ours.
  unsigned char extra;
  return ::read(fd, &extra, 1) == 0;
}

bool writeAll(int fd, const unsigned char* data, size_t size) {
  size_t put = 0;
  while (put < size) {
    ssize_t n = ::write(fd, data + put, size - put);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return false;
    put += static_cast<size_t>(n);
  }
  return true;
}

}  // namespace

bool FileTokens::open(const std::filesystem::path& file, std::string& error) {
  if (sodium_init() < 0) {
    error = "libsodium cannot start";
    return false;
  }
  int fd = ::open(file.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW);
  if (fd >= 0) {
    const bool ok = readAll(fd, secret_, kSecretBytes);
    ::close(fd);
    if (!ok) {
      error = file.string() + " is not a token secret of " + std::to_string(kSecretBytes) +
              " bytes (remove it to make a new one; every courseware address changes then)";
      return false;
    }
    ready_ = true;
    return true;
  }
  // Only a missing file leads on to a new secret; other failures stop here, since a fresh secret
  // would change every address.
  if (errno != ENOENT) {
    error = "cannot read " + file.string() + ": " + std::strerror(errno);
    return false;
  }
  // A fresh secret, written under a temporary name and linked into place, so that a crash
  // never leaves half a secret and two services starting on one folder agree on one.
  randombytes_buf(secret_, kSecretBytes);
  std::filesystem::path tmp = file;
  tmp += ".tmp" + std::to_string(::getpid());
  fd = ::open(tmp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOFOLLOW, 0600);
  if (fd < 0) {
    error = "cannot write " + tmp.string() + ": " + std::strerror(errno);
    return false;
  }
  // The bytes are flushed before the link, so the final name does not appear ahead of its content.
  const bool written = writeAll(fd, secret_, kSecretBytes) && ::fsync(fd) == 0;
  ::close(fd);
  if (!written) {
    ::unlink(tmp.c_str());
    error = "cannot write " + tmp.string() + ": " + std::strerror(errno);
    return false;
  }
  // link() fails when the name exists, where rename() would replace the secret another process may
  // already use.
  const bool linked = ::link(tmp.c_str(), file.c_str()) == 0;
  // The unlink below may change errno.
  const int linkErrno = errno;
  ::unlink(tmp.c_str());
  if (!linked) {
    if (linkErrno == EEXIST) return open(file, error);  // another start made it first
    error = "cannot write " + file.string() + ": " + std::strerror(linkErrno);
    return false;
  }
  ready_ = true;
  return true;
}

std::string FileTokens::token(const std::string& account, const std::string& path) const {
  unsigned char mac[crypto_auth_hmacsha256_BYTES];
  crypto_auth_hmacsha256_state state;
  crypto_auth_hmacsha256_init(&state, secret_, kSecretBytes);
  // The account's length goes first, so that no other account and path give the same text.
  const unsigned long long accountLength = account.size();
  // With "ab" and "c" or "a" and "bc" the joined text is "abc" both times, but the lengths 2 and 1
  // keep the hashed input apart. The bytes are laid out lowest first, whatever the machine's byte
  // order.
  unsigned char length[8];
  for (int i = 0; i < 8; ++i) length[i] = static_cast<unsigned char>(accountLength >> (8 * i));
  crypto_auth_hmacsha256_update(&state, length, sizeof length);
  crypto_auth_hmacsha256_update(&state, reinterpret_cast<const unsigned char*>(account.data()),
                                account.size());
  crypto_auth_hmacsha256_update(&state, reinterpret_cast<const unsigned char*>(path.data()),
                                path.size());
  crypto_auth_hmacsha256_final(&state, mac);
  char hex[FileAddress::kTokenLength + 1];
  // Half of kTokenLength in bytes: the first 16 of the 32 MAC bytes give 32 digits, and the extra
  // place in hex takes the closing zero.
  sodium_bin2hex(hex, sizeof hex, mac, FileAddress::kTokenLength / 2);
  return std::string(hex, FileAddress::kTokenLength);
}

bool FileTokens::matches(const std::string& token, const std::string& account,
                         const std::string& path) const {
  // The size check also guards the comparison, which reads kTokenLength characters from both
  // strings.
  if (!ready_ || token.size() != FileAddress::kTokenLength) return false;
  const std::string expected = this->token(account, path);
  return sodium_memcmp(expected.data(), token.data(), FileAddress::kTokenLength) == 0;
}

}  // namespace quorvia::service
