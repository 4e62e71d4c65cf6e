#include "runtime/media/SilentPump.h"

#include <algorithm>

namespace rt {

void SilentPump::pull(int64_t nowMs, const AudioOutput::Source& source) {
  if (!startMs_) startMs_ = nowMs;
  const int64_t due = std::max<int64_t>(0, nowMs - *startMs_) * rate_ / 1000;
  if (!source) {
    consumed_ = std::max(consumed_, due);
    return;
  }
  // Slices keep the buffer small when the clock moves by hours at once.
  constexpr int64_t Slice = 4096;
  buffer_.resize(static_cast<size_t>(Slice) * 2);
  while (consumed_ < due) {
    auto n = static_cast<int>(std::min(Slice, due - consumed_));
    source(buffer_.data(), n);
    consumed_ += n;
  }
}

}  // namespace rt
