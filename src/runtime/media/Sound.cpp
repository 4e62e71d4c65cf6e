// Placeholder until the mpg123 decoder and mixer land.
#include "runtime/media/Sound.h"

#include "runtime/media/AudioOutput.h"

namespace rt {
std::shared_ptr<Sound> Sound::fromMp3(const uint8_t*, size_t, int, std::string*) { return nullptr; }
double Sound::lengthMs() const { return 0; }
struct SoundChannel::State {};
double SoundChannel::position() const { return 0; }
void SoundChannel::stop() {}
bool SoundChannel::playing() const { return false; }
struct SoundMixer::Impl {
  AudioOutput* out = nullptr;
};
SoundMixer::SoundMixer(AudioOutput& output) : impl_(std::make_unique<Impl>()) {
  impl_->out = &output;
}
SoundMixer::~SoundMixer() = default;
int SoundMixer::sampleRate() const { return impl_->out->sampleRate(); }
std::shared_ptr<SoundChannel> SoundMixer::play(std::shared_ptr<Sound>, double) { return nullptr; }
void SoundMixer::stopAll() {}
std::array<float, 512> SoundMixer::computeSpectrum() const { return {}; }
void SoundMixer::poll() {}
}  // namespace rt
