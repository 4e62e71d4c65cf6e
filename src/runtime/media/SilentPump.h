#pragma once

#include <cstdint>
#include <optional>
#include <vector>

#include "runtime/media/AudioOutput.h"

namespace rt {

// What an output that plays nothing does with its source: each pull() takes
// the frames due since the start, (elapsed ms * rate / 1000), in slices, so
// that playback positions and end notices follow the clock it is given. With
// no source the frames due are skipped.
class SilentPump {
 public:
  // `startMs` on the clock of pull(); unset: the first pull starts it.
  explicit SilentPump(int rate, std::optional<int64_t> startMs = std::nullopt)
      : rate_(rate), startMs_(startMs) {}

  void pull(int64_t nowMs, const AudioOutput::Source& source);

 private:
  int rate_;
  std::optional<int64_t> startMs_;
  int64_t consumed_ = 0;  // frames pulled so far
  std::vector<float> buffer_;
};

}  // namespace rt
