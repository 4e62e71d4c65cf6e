#include "runtime/headless/HeadlessBackend.h"

#include <vector>

namespace rt {

void SilentAudioOutput::pump() {
  int64_t now = clock_.nowMs();
  if (startMs_ < 0) startMs_ = now;
  int64_t due = (now - startMs_) * rate_ / 1000;
  int64_t n = due - consumed_;
  if (n <= 0 || !source_) {
    if (!source_) consumed_ = due;
    return;
  }
  std::vector<float> buf(static_cast<size_t>(n) * 2);
  source_(buf.data(), static_cast<int>(n));
  consumed_ = due;
}

}  // namespace rt
