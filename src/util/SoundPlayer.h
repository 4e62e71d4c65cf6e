#pragma once

#include <array>
#include <memory>

#include "object/activity/lesson/course/Resource.h"
#include "runtime/event/Connection.h"
#include "runtime/media/Sound.h"
#include "runtime/media/SoundStream.h"

namespace quorvia {

class Activity;

// The audio player's controller: the recording held, its decoder (a stream of
// its file), the playback with its position, and the spectrum of what plays.
// It names the recording held in soundResource of the state, lets go of a
// recording whose file is being deleted, and pauses when the application
// goes to the background with the user's setting off. When the lists are
// loaded again it takes the new record of the recording it holds (the same
// item name and file address), in soundResource too, so that the rows mark
// it and its deletion reaches it; a recording no longer listed plays on (no
// row shows it, so nothing deletes its file) until it ends or is stopped.
// The player panel shows what it holds and forwards the student's intents;
// it hears through `stopped` (the recording ended or was let go: the display
// goes idle), `paused` (paused by the background) and `relinked` (the
// recording held is now the listed record of it).
class SoundPlayer {
 public:
  explicit SoundPlayer(Activity& activity);
  ~SoundPlayer();
  SoundPlayer(const SoundPlayer&) = delete;
  SoundPlayer& operator=(const SoundPlayer&) = delete;

  Activity& activity;
  std::shared_ptr<Resource> resource;
  // The recording's file, opened for streaming; null when missing or not a sound.
  std::shared_ptr<rt::SoundStream> sound;
  double soundLength = 0;  // ms
  std::shared_ptr<rt::SoundChannel> soundChannel;
  // Where the next play starts: 0, or where it was paused.
  double soundChannelPosition = 0;
  bool playState = false;

  rt::Signal<> stopped;
  rt::Signal<> paused;
  rt::Signal<> relinked;

  // Holds a recording. Another than the one held stops that one and opens the
  // new file (true); the one held goes on as it was (false).
  bool open(std::shared_ptr<Resource> recording);
  bool holds(const Resource& r) const { return resource.get() == &r; }
  // The listed record of the same recording as `held` (its name and file
  // address), none when the lists hold none.
  static std::shared_ptr<Resource> listedRecording(const Activity& activity, const Resource& held);
  void play();
  void pause();
  // Stops and rewinds; soundResource is unset.
  void stop();
  // Playback from a position in milliseconds (clamped to the recording).
  void seekTo(double ms);
  // At sign-out: stops and rewinds, soundResource stays as it was.
  void stopAudio();
  // The playback's position (ms), 0 without one.
  double position() const;
  // The spectrum of what plays: 256 left magnitudes, then 256 right.
  std::array<float, 512> spectrum() const;

 private:
  void openFile();
  void start(double ms);
  void dropChannel();
  void onComplete();
  void onDeactivate();
  void followReload();
  rt::Connection complete_;
  rt::Connection deactivate_;
  rt::Connection deleting_;
  rt::Connection reloaded_;
};

}  // namespace quorvia
