/*
 * Checks the fields of a registration by byte rules that ignore the locale, and makes or tests
 * password hashes with libsodium. The hashing functions do not call the checks, so the length
 * limits hold only where a caller has run validPassword or valid first. No state is kept between
 * calls.
 */
#include "service/Registration.h"

#include <sodium.h>

#include <vector>

namespace quorvia::service {
namespace {

bool inLocalSet(char c) {
  return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '_' ||
         c == '-' || c == '.';
}

bool inGroupSet(char c) {
  return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '_';
}

size_t codePoints(const std::string& s) {
  size_t n = 0;
  // UTF-8 continuation bytes have the form 10xxxxxx and are not counted: a letter stored as C3 A9
  // adds 1, for its C3.
  for (unsigned char c : s) n += (c & 0xC0) != 0x80;
  return n;
}

}  // namespace

bool Registration::validPhone(const std::string& s) {
  if (s.size() != 11) return false;
  for (char c : s) {
    if (c < '0' || c > '9') return false;
  }
  return true;
}

bool Registration::validPassword(const std::string& s) {
  // At least six characters of any kind; the upper bound keeps hashing cheap and bounded.
  const size_t n = codePoints(s);
  // The minimum counts characters, the maximum bytes: six two-byte letters are 12 bytes and pass,
  // five of them fail.
  return n >= 6 && s.size() <= 256;
}

bool Registration::validEmail(const std::string& s) {
  // local@domain: both from A-Z a-z 0-9 _ - . ; the domain ends in one or more ".word"
  // groups of A-Z a-z 0-9 _, with at least one character before the first of them.
  if (s.size() > 254) return false;
  const size_t at = s.find('@');
  if (at == std::string::npos || at == 0 || s.find('@', at + 1) != std::string::npos) return false;
  for (size_t i = 0; i < at; ++i) {
    if (!inLocalSet(s[i])) return false;
  }
  const std::string domain = s.substr(at + 1);
  for (char c : domain) {
    if (!inLocalSet(c)) return false;
  }
  // Only what follows the last dot must keep to the narrower set: the domain "x-y.z9" passes,
  // "x.y-z" fails for its '-'.
  const size_t dot = domain.rfind('.');
  if (dot == std::string::npos || dot == 0 || dot + 1 == domain.size()) return false;
  for (size_t i = dot + 1; i < domain.size(); ++i) {
    if (!inGroupSet(domain[i])) return false;
  }
  return true;
}

bool Registration::validEnglishName(const std::string& s) {
  if (s.empty() || s.size() > 100) return false;
  for (char c : s) {
    bool letter = (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z');
    bool space = c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\v' || c == '\f';
    if (!letter && !space) return false;
  }
  return true;
}

bool Registration::valid(const RegistrationForm& form) {
  return validPhone(form.telphone) && validPassword(form.password) && validEmail(form.email) &&
         validEnglishName(form.ename);
}

std::optional<std::string> Registration::hashPassword(const std::string& password,
                                                      unsigned long long opsLimit,
                                                      size_t memLimit) {
  // sodium_init may be called again and again; it returns 1 when the library is already set up,
  // and only a negative result is a failure.
  if (sodium_init() < 0) return std::nullopt;
  std::vector<char> out(crypto_pwhash_STRBYTES);
  // The text written here carries the random salt and both limits along with the hash. So equal
  // passwords give different strings, and verifyPassword needs nothing but that string.
  if (crypto_pwhash_str(out.data(), password.data(), password.size(),
                        opsLimit ? opsLimit : crypto_pwhash_OPSLIMIT_INTERACTIVE,
                        memLimit ? memLimit : crypto_pwhash_MEMLIMIT_INTERACTIVE) != 0) {
    return std::nullopt;
  }
  return std::string(out.data());
}

bool Registration::verifyPassword(const std::string& hash, const std::string& password) {
  if (sodium_init() < 0) return false;
  return crypto_pwhash_str_verify(hash.c_str(), password.data(), password.size()) == 0;
}

}  // namespace quorvia::service
