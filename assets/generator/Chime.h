#pragma once

#include <vector>

namespace quorvia::art {

// The reminder alarm: three soft bell notes rising, then a short rest so the
// alarm breathes when it repeats. MP3, mono, 44.1 kHz.
std::vector<unsigned char> chimeMp3();
// Its length in milliseconds.
int chimeLengthMs();

}  // namespace quorvia::art
