/*
 * Plays one stored recording in the audio player and deletes it from the local list, once while
 * playing and once while paused. Each pass sets up the recording again, opens the player through a
 * PanelChange event, deletes, checks the player, the sound, the file and the list, then returns to
 * the main panel. The activity carries the selection and the panel order from step to step.
 */
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "QuorviaForAndroid.h"
#include "object/Activity.h"
#include "object/EventManager.h"
#include "object/SendEvent.h"
#include "object/activity/Lesson.h"
#include "runtime/io/Files.h"
#include "runtime/media/Sound.h"
#include "runtime/testing/Harness.h"
#include "util/CoursewareController.h"
#include "util/DataBaseControl.h"
#include "util/DownLoadControl.h"
#include "view/MainPanel.h"
#include "view/SoundViewPanel.h"

using quorvia::GestureTypeManager;
using quorvia::ListOrder;
using quorvia::LoadState;
using quorvia::NetworkTypeManager;
using quorvia::PanelOrder;
using quorvia::ViewOrder;
using quorvia::ViewTypeManager;

using quorvia::Activity;

namespace {

// Deleting the recording that the audio player holds stops the player, playing
// or paused, and only then removes its file.
TEST(CoursewarePlayer, DeletingTheHeldRecordingStopsThePlayer) {
  Activity activity;
  // Declared ahead of the harness and the root, so it is destroyed after both.
  quorvia::InputLock::Token held;
  rt::testing::Harness h;
  quorvia::DataBaseControl::resetInstance();
  quorvia::DataBaseControl::getInstance().replaceVersion(activity.version);
  auto root = rt::make<quorvia::QuorviaForAndroid>(activity);
  h.stage().addChild(root);
  h.runUntil([&] { return !activity.nowBusy; }, 100);

  auto bytes = rt::Files::readAbsolute(std::string(QUORVIA_TEST_DATA_DIR) + "/tone440.mp3");
  ASSERT_TRUE(bytes);
  auto lesson = quorvia::Lesson::create();
  auto recording = std::make_shared<quorvia::Resource>("audio", lesson);
  lesson->resources.push_back(recording);
  recording->name = "r";
  recording->url = "http://127.0.0.1/files/audio/r.mp3";
  recording->loadState = quorvia::LoadState::Loaded;
  auto path = *quorvia::DownLoadControl::storagePath(*recording->url);
  ASSERT_TRUE(h.app().files().write(path, *bytes));
  activity.localResources = {recording};

  for (bool paused : {false, true}) {
    SCOPED_TRACE(paused);
    // The pass before has deleted the file, emptied the list and left the recording NotLoaded, so
    // all three are put back.
    ASSERT_TRUE(h.app().files().write(path, *bytes));
    recording->loadState = quorvia::LoadState::Loaded;
    activity.localResources = {recording};
    activity.selectedResource = recording;
    activity.panelOrder = PanelOrder::SoundView;
    // The busy state is taken before the event is sent; the wait below ends when nowBusy reads
    // false again.
    held = activity.nowBusy.take();
    root->mainPanel->dispatchEvent(quorvia::SendEvent(quorvia::EventManager::PanelChange, true));
    h.runUntil([&] { return !activity.nowBusy; }, 100);
    auto& player = *root->soundViewPanel;
    h.tap(*player.playButton);
    ASSERT_TRUE(player.player.playState);
    if (paused) h.tap(*player.pauseButton);
    h.step(3);

    activity.listOrder = ListOrder::Local;
    recording->selected = true;
    root->courseware()->deleteSelected();
    EXPECT_FALSE(player.player.playState);
    EXPECT_EQ(h.app().sound().playingCount(), 0u);
    EXPECT_FALSE(activity.soundResource);
    EXPECT_TRUE(player.playButton->visible);
    EXPECT_FALSE(h.app().files().exists(path));
    EXPECT_TRUE(activity.localResources.empty());
    EXPECT_EQ(recording->loadState, quorvia::LoadState::NotLoaded);
    // Three more frames show that no sound starts again after the delete.
    h.step(3);
    EXPECT_EQ(h.app().sound().playingCount(), 0u);

    // Back to the main panel, so that the next pass opens the player anew.
    activity.panelOrder = PanelOrder::Main;
    held = activity.nowBusy.take();
    player.dispatchEvent(quorvia::SendEvent(quorvia::EventManager::PanelChange, true));
    h.runUntil([&] { return !activity.nowBusy; }, 100);
  }
  // The root leaves the stage first, then the reference held here goes, and the database instance
  // is reset after both.
  h.stage().removeChildren();
  root.reset();
  quorvia::DataBaseControl::resetInstance();
}

}  // namespace
