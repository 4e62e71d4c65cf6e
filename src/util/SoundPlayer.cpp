/*
 * Plays one recording at a time from its stored file and marks it in the state's soundResource.
 * open() picks the recording and opens its stream, play() and seekTo() both go through start(),
 * which opens a channel on that stream, and dropChannel() ends the channel. The position lives in
 * the channel during playback and in soundChannelPosition between playbacks, so pause() has to
 * carry it over.
 */
#include "util/SoundPlayer.h"

#include <algorithm>
#include <optional>
#include <string>

#include "object/Activity.h"
#include "object/activity/Lesson.h"
#include "object/activity/User.h"
#include "runtime/app/Application.h"
#include "runtime/io/Files.h"
#include "util/DownLoadControl.h"

namespace quorvia {

SoundPlayer::SoundPlayer(Activity& activity_) : activity(activity_) {
  // A recording whose file is deleted is no longer played.
  deleting_ = activity.resourceDeleting.connect([this](const Resource& r) {
    // Compared by address, which is why followReload() must swap in the new record after a reload.
    if (!holds(r)) return;
    if (activity.soundResource == resource) activity.soundResource = nullptr;
    stop();
    stopped.emit();
  });
  // The lists' records are new: the recording held goes on as its new record.
  reloaded_ = activity.listsLoaded.connect([this] { followReload(); });
  if (rt::Application::exists()) {
    // Whether or not the player is in front, for its whole life.
    deactivate_ = rt::Application::current().onDeactivate([this] { onDeactivate(); });
  }
}

SoundPlayer::~SoundPlayer() { dropChannel(); }

// The same record is left alone, playing or not; a new record of the same file counts as another
// recording. soundResource changes in start(), not here.
bool SoundPlayer::open(std::shared_ptr<Resource> recording) {
  if (recording == resource && (resource || sound)) return false;
  resource = std::move(recording);
  playState = false;
  dropChannel();
  soundChannelPosition = 0;
  openFile();
  return true;
}

void SoundPlayer::openFile() {
  sound.reset();
  soundLength = 0;
  if (resource && resource->url) {
    auto path = DownLoadControl::storagePath(*resource->url);
    std::optional<std::string> absolute;
    if (path && rt::Application::exists())
      absolute = rt::Application::current().files().resolve(*path);
    std::string error;
    if (absolute) sound = rt::SoundStream::open(*absolute, &error);
    if (!sound) {
      rt::trace("audio player: the recording cannot be played: " +
                (error.empty() ? std::string("no storage path for ") + *resource->url : error));
    }
  } else {
    rt::trace("audio player: the recording has no address");
  }
  if (sound) soundLength = sound->lengthMs();
}

// The completion handler goes first, so that stopping the channel cannot be taken for the
// recording's end.
void SoundPlayer::dropChannel() {
  complete_.disconnect();
  if (soundChannel) soundChannel->stop();
  soundChannel.reset();
}

void SoundPlayer::start(double ms) {
  dropChannel();
  playState = true;
  activity.soundResource = resource;
  soundChannel = rt::Application::current().sound().playStream(sound, ms);
  if (soundChannel) {
    complete_ =
        soundChannel->on(rt::SoundChannel::SoundComplete, [this](rt::Event&) { onComplete(); });
  }
}

void SoundPlayer::play() {
  if (!sound || !rt::Application::exists()) {
    rt::trace("audio player: nothing to play");
    return;
  }
  start(soundChannelPosition);
}

// The position is read before the channel goes; without a channel the stored one stays, so a
// second pause does not rewind.
void SoundPlayer::pause() {
  playState = false;
  if (soundChannel) soundChannelPosition = soundChannel->position();
  dropChannel();
}

void SoundPlayer::stop() {
  playState = false;
  soundChannelPosition = 0;
  dropChannel();
  activity.soundResource = nullptr;
}

// Starts playback even from a pause. With a length of 60000, 75000 becomes 60000 and -5 becomes 0.
void SoundPlayer::seekTo(double ms) {
  if (!sound || !rt::Application::exists()) {
    rt::trace("audio player: nothing to seek in");
    return;
  }
  start(std::clamp(ms, 0.0, soundLength));
}

void SoundPlayer::stopAudio() {
  if (!playState) return;
  dropChannel();
  playState = false;
  soundChannelPosition = 0;
}

double SoundPlayer::position() const { return soundChannel ? soundChannel->position() : 0; }

std::array<float, 512> SoundPlayer::spectrum() const {
  if (!rt::Application::exists()) return {};
  return rt::Application::current().sound().computeSpectrum();
}

// The state is already idle when stopped goes out, so a listener can read it as it stands.
void SoundPlayer::onComplete() {
  playState = false;
  dropChannel();
  activity.soundResource = nullptr;
  soundChannelPosition = 0;
  stopped.emit();
}

// Type, name and address must all match; arrangementLessons is searched before reviewLessons and
// the first match wins.
std::shared_ptr<Resource> SoundPlayer::listedRecording(const Activity& activity,
                                                       const Resource& held) {
  for (const auto* list : {&activity.arrangementLessons, &activity.reviewLessons}) {
    for (const auto& lesson : *list) {
      if (!lesson) continue;
      for (const auto& r : lesson->resources) {
        if (r && r->type == held.type && r->name == held.name && r->url == held.url) return r;
      }
    }
  }
  return nullptr;
}

// soundResource and resource are followed separately, since open() can hold a recording that has
// not been started while another is still marked.
void SoundPlayer::followReload() {
  // The playback, its position and the open file stay as they are: only the
  // record that names them changes. What is no longer listed is kept.
  const std::shared_ptr<Resource> marked = activity.soundResource;
  if (marked) {
    if (auto now = listedRecording(activity, *marked)) activity.soundResource = now;
  }
  if (!resource) return;
  auto now = listedRecording(activity, *resource);
  if (!now || now == resource) return;
  resource = std::move(now);
  relinked.emit();
}

// Without a user the playback goes on.
void SoundPlayer::onDeactivate() {
  if (playState && activity.user && !activity.user->autoPlayAudioAtBackground) {
    pause();
    paused.emit();
  }
}

}  // namespace quorvia
