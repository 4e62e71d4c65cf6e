#include "runtime/headless/HeadlessBackend.h"

#include <algorithm>

namespace rt {

void SilentAudioOutput::pump() {
  int64_t now = clock_.nowMs();
  int64_t due = std::max<int64_t>(0, now - startMs_) * rate_ / 1000;
  if (!source_) {
    consumed_ = std::max(consumed_, due);
    return;
  }
  // Slices keep the buffer small when a test moves the clock by hours at once.
  constexpr int64_t Slice = 4096;
  buffer_.resize(static_cast<size_t>(Slice) * 2);
  while (consumed_ < due) {
    auto n = static_cast<int>(std::min(Slice, due - consumed_));
    source_(buffer_.data(), n);
    consumed_ += n;
  }
}

}  // namespace rt
