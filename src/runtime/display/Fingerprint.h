#pragma once

#include <cstdint>
#include <cstring>
#include <string_view>

namespace rt {

// A 64-bit running hash of what a display tree shows. The stage takes one
// each frame; an unchanged fingerprint means the last frame drawn is still
// what the screen shows.
class Fingerprint {
 public:
  void add(uint64_t v) {
    h_ ^= v + 0x9E3779B97F4A7C15ull + (h_ << 6) + (h_ >> 2);
    h_ *= 0xFF51AFD7ED558CCDull;
    h_ ^= h_ >> 33;
  }
  void add(double v) {
    uint64_t bits = 0;
    std::memcpy(&bits, &v, sizeof bits);
    add(bits);
  }
  void add(bool v) { add(static_cast<uint64_t>(v ? 1 : 2)); }
  void add(int v) { add(static_cast<uint64_t>(static_cast<int64_t>(v))); }
  void add(uint32_t v) { add(static_cast<uint64_t>(v)); }
  void add(const void* p) { add(static_cast<uint64_t>(reinterpret_cast<uintptr_t>(p))); }
  void add(std::string_view s) {
    add(static_cast<uint64_t>(s.size()));
    uint64_t word = 0;
    size_t i = 0;
    for (; i + 8 <= s.size(); i += 8) {
      std::memcpy(&word, s.data() + i, 8);
      add(word);
    }
    word = 0;
    if (i < s.size()) {
      std::memcpy(&word, s.data() + i, s.size() - i);
      add(word);
    }
  }
  uint64_t value() const { return h_; }

 private:
  uint64_t h_ = 0x6A09E667F3BCC908ull;
};

}  // namespace rt
