/*
 * Drives the lesson detail screen from feed data to taps, against a test server and a real
 * download path. A test describes lessons, signs in with them, looks one up by id, shows it in a
 * panel and then reads labels and rows or touches them. Rows mirror the load state of their
 * resource, and a tap either queues a download or asks for another panel through the shared
 * activity. That activity also holds the input lock, the front view and the playing recording, so
 * tests set these before they tap.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include "lesson_view_fixture.h"
#include "object/ViewTypeManager.h"
#include "object/activity/Teacher.h"
#include "object/activity/lesson/Course.h"
#include "view/DetailViewPanel.h"

namespace quorvia::testing {
namespace {

using detailViewPanel::ResourcePanel;

// Adds a sample lesson, a lookup and the panel under test to LessonViewTest, which supplies the
// activity, harness and server used here.
class DetailView : public LessonViewTest {
 protected:
  // A lesson with all sections filled: one deck, one recording and a remark. It starts at 23:30
  // and lasts 45 minutes, so its end falls on the next day. It is returned by value, so a test can
  // change its copy before signIn.
  FeedLesson fullLesson() {
    FeedLesson l;
    l.id = 7;
    l.start = "2026-03-12 23:30:00";
    l.duration = 45;
    l.remark = "课堂表现很好，口语流利，继续加油！";
    l.teacherId = 3;
    l.teacherName = "Emily Stone";
    l.iconUrl = picture("/files/teacher/3.png", 200, 150, 0xFFE0606A);
    l.courseId = 11;
    l.courseTitle = "新概念英语 第二册";
    l.classTitle = "Lesson 12 Travel plans";
    l.decks = {deck("travel", 2)};
    l.sounds = {recording("rec7", 64 * 1024)};
    return l;
  }
  // Searches both lesson lists, as the caller need not know which one the lesson's date put it in.
  // A miss fails the test but returns an empty lesson, so callers can use the result without a
  // null check.
  std::shared_ptr<Lesson> lessonById(int id) {
    for (auto* list : {&activity.arrangementLessons, &activity.reviewLessons}) {
      for (const auto& l : *list) {
        if (l->id == id) return l;
      }
    }
    ADD_FAILURE() << "no lesson " << id;
    return Lesson::create();
  }
  // Replaces the panel on the stage and runs one frame. The old panel must still be on the stage
  // when it is removed, so tests that clear the stage reset the pointer first.
  DetailViewPanel& show(const std::shared_ptr<Lesson>& lesson, int width = 640, int height = 1136) {
    if (panel) harness->stage().removeChild(panel.get());
    panel = rt::make<DetailViewPanel>(activity, courseware(), lesson, width, height);
    harness->stage().addChild(panel);
    harness->step();
    return *panel;
  }
  // The list of the current panel, by reference. changeLesson changes it, so fetch rows again
  // after that call instead of keeping an old reference.
  std::vector<std::shared_ptr<ResourcePanel>>& rows() {
    return panel->contentPanel->resourcePanels;
  }
  ResourcePanel& recordingRow() {
    for (auto& r : rows()) {
      if (r->resource->type == "audio") return *r;
    }
    // A reference cannot be null, so a missing row ends the test by an exception, which GoogleTest
    // reports as a failure.
    throw std::runtime_error("no recording row");
  }

  std::shared_ptr<DetailViewPanel> panel;
};

TEST_F(DetailView, ShowsTheLessonItsCoursewareAndTheRemark) {
  signIn({fullLesson()});
  auto& p = show(lessonById(7));
  auto& c = *p.contentPanel;
  EXPECT_EQ(activity.viewName, ViewTypeManager::DetailView);
  EXPECT_EQ(c.classTitleLabel->text, "Lesson 12 Travel plans");
  EXPECT_EQ(c.dateLabel->text, "2026/03/12");
  EXPECT_EQ(c.timeLabel->text, "23:30 - 00:15") << "the end passes midnight, the date stays";
  EXPECT_EQ(c.teacherNameLabel->text, "Emily") << "the teacher's name up to the first blank";
  ASSERT_TRUE(c.durationBadge->textField);
  EXPECT_EQ(*c.durationBadge->text, "时长 : 45分钟");

  ASSERT_EQ(rows().size(), 2u);
  EXPECT_EQ(rows()[0]->resource->type, "pdf") << "decks first, then recordings";
  // The deck is named from the class title without its first two words: "Lesson 12 Travel plans"
  // gives "Travel plans".
  EXPECT_EQ(rows()[0]->nameLabel->text, "Travel plans");
  // The name comes from the lesson's start date, not from the name "rec7" given to the recording.
  EXPECT_EQ(rows()[1]->nameLabel->text, "20260312上课录音");
  EXPECT_EQ(rows()[1]->sizeLabel->text, "64kb");
  const auto texts = textsOf(*c.resourceColumn);
  // A text that is not found gives texts.size(), larger than any real index. The chain of
  // comparisons below therefore also proves that each text is there, with the last one checked
  // against the size.
  auto at = [&](const std::string& t) {
    return std::find(texts.begin(), texts.end(), t) - texts.begin();
  };
  EXPECT_LT(at("课件"), at("Travel plans"));
  EXPECT_LT(at("Travel plans"), at("音频"));
  EXPECT_LT(at("音频"), at("20260312上课录音"));
  EXPECT_LT(at("20260312上课录音"), at("评价"));
  EXPECT_LT(at("评价"), at("课堂表现很好，口语流利，继续加油！"));
  EXPECT_LT(at("课堂表现很好，口语流利，继续加油！"), static_cast<long>(texts.size()));
}

TEST_F(DetailView, EmptySectionsSayThereIsNothingAndShortTitlesGiveAnEmptyDeckName) {
  FeedLesson bare;
  bare.id = 8;
  bare.courseId = 12;
  bare.classTitle = "Lesson 3";
  // The copy keeps the title "Lesson 3", which has nothing left after its first two words.
  FeedLesson deckOnly = bare;
  deckOnly.id = 9;
  deckOnly.courseId = 13;
  deckOnly.decks = {deck("solo", 1)};
  signIn({bare, deckOnly});
  show(lessonById(8));
  auto texts = textsOf(*panel->contentPanel->resourceColumn);
  for (const char* t : {"暂无课件", "暂无音频", "暂无评论"}) {
    EXPECT_NE(std::find(texts.begin(), texts.end(), t), texts.end()) << t;
  }
  EXPECT_TRUE(rows().empty());

  panel->changeLesson(lessonById(9));
  ASSERT_EQ(rows().size(), 1u);
  EXPECT_EQ(rows()[0]->nameLabel->text, "") << "a two-word class title names no deck";
}

TEST_F(DetailView, LoadStatesShowAndAnswerTapsByTheTable) {
  signIn({fullLesson()});
  const auto lesson = lessonById(7);
  // The lesson keeps the recording at index 0 although the panel lists the deck first, so resource
  // and row indexes do not match.
  auto recording = lesson->resources.at(0);
  enum Effect { Queues, Nothing, Opens };
  struct Case {
    int state;
    int picture;
    const char* notice;  // null: no notice
    Effect effect;
  };
  // Columns are the stored load state, the button picture, the notice and what a tap does. State
  // 3, for example, shows picture 2 and asks for another tap; that tap queues the recording and
  // the notice turns to the running one.
  const Case cases[] = {
      {0, 1, nullptr, Queues},          {1, 2, "正在下载中...", Nothing},
      {2, 2, "正在下载中...", Nothing}, {3, 2, "请点击重新下载", Queues},
      {9, 0, nullptr, Opens},
  };
  show(lesson);
  for (const Case& c : cases) {
    SCOPED_TRACE("load state " + std::to_string(c.state));
    // A fresh download manager, and a panel made on it.
    panel.reset();
    harness->stage().removeChildren();
    // The test's pointer and the stage have both let go of the old panel by now, so no panel made
    // on the old manager stays on the stage.
    dropDownLoadControl();
    show(lesson);
    // The queue, the lock and the counter are shared by all cases. Without this reset a recording
    // queued by one case would still be in the list when the next one checks it.
    activity.prepareResources.clear();
    activity.nowBusy.release();
    activity.panelOrder = PanelOrder::DetailView;
    panelChangeCount = 0;
    // The state is written straight to the recording, so changeLesson has to follow for the row to
    // be set up from it.
    recording->loadState = loadStateFromStored(c.state);
    panel->changeLesson(lesson);
    auto& row = recordingRow();
    EXPECT_EQ(row.loadShowState, loadStateFromStored(c.state));
    EXPECT_EQ(row.stateButton->showState, c.picture);
    EXPECT_EQ(row.stateLabel->visible, c.notice != nullptr);
    if (c.notice) {
      EXPECT_EQ(row.stateLabel->text, c.notice);
    }

    harness->tap(row);
    switch (c.effect) {
      case Queues:
        EXPECT_EQ(activity.prepareResources, std::vector{recording});
        // The manager may already have started the transfer by the time this is checked, so either
        // state is right.
        EXPECT_TRUE(recording->loadState == LoadState::Waiting ||
                    recording->loadState == LoadState::Loading);
        EXPECT_EQ(row.stateButton->showState, 2) << "the row follows at once";
        EXPECT_EQ(row.stateLabel->text, "正在下载中...");
        EXPECT_EQ(panelChangeCount, 0);
        break;
      case Nothing:
        EXPECT_EQ(recording->loadState, loadStateFromStored(c.state));
        EXPECT_TRUE(activity.prepareResources.empty());
        EXPECT_EQ(panelChangeCount, 0);
        break;
      case Opens:
        EXPECT_EQ(panelChangeCount, 1);
        EXPECT_EQ(activity.panelOrder, PanelOrder::SoundView);
        EXPECT_EQ(activity.fromPanelOrder, PanelOrder::DetailView);
        EXPECT_EQ(activity.selectedResource, recording);
        EXPECT_TRUE(activity.nowBusy);
        break;
    }
  }

  // A transfer that receives nothing says so in its row until bytes come.
  recording->loadState = LoadState::Loading;
  recording->waitingForNetwork = true;
  panel->changeLesson(lesson);
  EXPECT_EQ(recordingRow().stateLabel->text, "等待网络...");
  recording->waitingForNetwork = false;
  // The flag was changed directly on the recording, so the row is told to read it again.
  recordingRow().changeLoadShowState();
  EXPECT_EQ(recordingRow().stateLabel->text, "正在下载中...");

  // While a transition holds the input lock a downloaded row does not open;
  // a row that is not downloaded still queues.
  panel.reset();
  harness->stage().removeChildren();
  dropDownLoadControl();
  show(lesson);
  activity.prepareResources.clear();
  panelChangeCount = 0;
  held = activity.nowBusy.take();
  recording->loadState = LoadState::Loaded;
  panel->changeLesson(lesson);
  harness->tap(recordingRow());
  EXPECT_EQ(panelChangeCount, 0);
  auto deckRow = rows()[0];
  // The tap below queues a deck that is not loaded, so this must hold first. The count of 1 after
  // it then means the deck alone, as the locked recording added nothing.
  ASSERT_EQ(deckRow->resource->loadState, LoadState::NotLoaded);
  harness->tap(*deckRow);
  EXPECT_EQ(deckRow->stateButton->showState, 2);
  EXPECT_EQ(activity.prepareResources.size(), 1u);
}

TEST_F(DetailView, ATouchThatBecomesAScrollNeitherDownloadsNorOpens) {
  auto lesson = fullLesson();
  lesson.sounds = {recording("a", 4096), recording("b", 4096), recording("c", 4096),
                   recording("d", 4096), recording("e", 4096)};
  signIn({lesson});
  show(lessonById(7));
  auto& c = *panel->contentPanel;
  // The column must be longer than the screen, or the drag could not move it and the test would
  // prove nothing. scrollBounds.y is the highest position the column may come to rest at.
  ASSERT_LT(c.scrollBounds.y, 300) << "five recordings overflow the screen";
  const double top = c.resourceColumn->y;
  auto row = rows()[0];
  // The drag starts on a deck that is not downloaded, where a plain tap would have queued it.
  harness->drag(*row, 0, -150);
  EXPECT_EQ(row->resource->loadState, LoadState::NotLoaded);
  EXPECT_TRUE(activity.prepareResources.empty());
  EXPECT_LT(c.resourceColumn->y, top) << "the column moved instead";
  harness->step(20);
  EXPECT_GE(c.resourceColumn->y, c.scrollBounds.y) << "never above its range";

  // Another lesson puts the column back at its top.
  panel->changeLesson(lessonById(7));
  EXPECT_EQ(c.resourceColumn->y, top);
}

TEST_F(DetailView, ATappedRecordingDownloadsAndItsRowTurnsToDownloaded) {
  auto lesson = fullLesson();
  lesson.sounds = {recording("slow", 256 * 1024, 20)};
  signIn({lesson});
  show(lessonById(7));
  auto& row = recordingRow();
  harness->tap(row);
  bool sawRunning = false;
  // Loading is a passing state that is gone once the wait ends, so the second function samples it
  // during the wait and keeps what it saw.
  ASSERT_TRUE(pump([&] { return row.loadShowState == LoadState::Loaded; },
                   [&] { sawRunning = sawRunning || row.loadShowState == LoadState::Loading; }));
  EXPECT_TRUE(sawRunning) << "the row followed the download while it ran";
  EXPECT_EQ(row.stateButton->showState, 0);
  EXPECT_FALSE(row.stateLabel->visible);

  harness->tap(row);
  // One change in all: the first tap queued the download and asked for no panel.
  EXPECT_EQ(panelChangeCount, 1);
  EXPECT_EQ(activity.panelOrder, PanelOrder::SoundView);
}

TEST_F(DetailView, RowsFollowWhileTheDetailIsInFrontAndCatchUpWhenItShowsAgain) {
  auto lesson = fullLesson();
  lesson.sounds = {recording("later", 96 * 1024, 10)};
  signIn({lesson});
  show(lessonById(7));
  auto& row = recordingRow();
  harness->tap(row);
  activity.viewName = ViewTypeManager::SoundView;  // a viewer in front
  // Waits on the resource, not on the row, because the row is expected to lag behind while
  // viewName names another view.
  ASSERT_TRUE(pump([&] { return row.resource->loadState == LoadState::Loaded; }));
  harness->step(2);
  EXPECT_NE(row.loadShowState, LoadState::Loaded) << "nobody looked while the viewer was in front";

  activity.viewName = ViewTypeManager::DetailView;
  activity.soundResource = row.resource;
  // Showing the panel again is what brings its rows up to date; setting viewName alone is not
  // relied on here.
  panel->startMaskEffect(true);
  harness->step();
  EXPECT_EQ(row.loadShowState, LoadState::Loaded);
  EXPECT_TRUE(row.playMarker->visible) << "the recording the player holds";

  activity.viewName = ViewTypeManager::SoundView;  // the player in front again
  harness->step();
  activity.soundResource = nullptr;  // and stopped there
  harness->step(2);
  EXPECT_TRUE(row.playMarker->visible) << "stopped in the player, not yet looked at";
  activity.viewName = ViewTypeManager::DetailView;
  panel->startMaskEffect(true);
  harness->step();
  EXPECT_FALSE(row.playMarker->visible);

  // While the detail is in front the marker follows the player at once.
  activity.soundResource = row.resource;
  // No step lies between the assignment and this check, so setting soundResource must itself reach
  // the row.
  EXPECT_TRUE(row.playMarker->visible);
  activity.soundResource = nullptr;
  EXPECT_FALSE(row.playMarker->visible);
}

TEST_F(DetailView, PortraitComesFromTheStorageFolderSizedIntoItsFrame) {
  signIn({fullLesson()});
  auto lesson = lessonById(7);
  show(lesson);
  ASSERT_TRUE(pump([&] { return panel->contentPanel->teacherPic != nullptr; }));
  EXPECT_TRUE(lesson->teacher->isLoadComplete);
  auto& pic = *panel->contentPanel->teacherPic;
  // The portrait is 200 by 150, so the width is scaled by 0.57 and the height by 0.78: the frame
  // is filled and the proportions are not kept.
  EXPECT_EQ(pic.width(), 114);
  EXPECT_EQ(pic.height(), 117) << "each side on its own";
  EXPECT_TRUE(pic.smoothing);

  // Reopened, the stored portrait is read at once, without a transfer.
  const size_t requests = server.requests();
  panel->changeLesson(lesson);
  ASSERT_TRUE(pump([&] { return panel->contentPanel->teacherPic != nullptr; }));
  EXPECT_EQ(server.requests(), requests);

  // A damaged file, an empty one and one gone since it was stored leave the frame empty.
  const auto path = DownLoadControl::portraitPath(*lesson->teacher);
  // The list type is written out because a null pointer and string literals give no common type to
  // deduce. Null stands for removing the file.
  for (const char* damage : std::initializer_list<const char*>{"no png", "", nullptr}) {
    SCOPED_TRACE(damage ? damage : "gone");
    if (damage) {
      ASSERT_TRUE(harness->app().files().write(path, std::string(damage)));
    } else {
      ASSERT_TRUE(harness->app().files().remove(path));
    }
    panel->changeLesson(lesson);
    // No event marks a picture that never comes, so the wait is a fixed time. The check that no
    // decode is pending shows that the result is final and not just late.
    pumpFor(std::chrono::milliseconds(200));
    EXPECT_EQ(panel->contentPanel->teacherPic, nullptr);
    EXPECT_EQ(harness->app().images().pending(), 0u);
  }
}

TEST_F(DetailView, BackAsksForTheMainPanelOnlyWhileTheLockIsClear) {
  signIn({fullLesson()});
  show(lessonById(7));
  activity.panelOrder = PanelOrder::DetailView;
  // Set to something other than Main, so that the check at the end can see the tap change it.
  activity.fromPanelOrder = PanelOrder::DetailView;
  held = activity.nowBusy.take();
  harness->tap(*panel->titlePanel->backButton);
  EXPECT_EQ(panelChangeCount, 0);
  activity.nowBusy.release();
  // Press and release are split to see the pressed picture, 1, between them. The release is at the
  // button's centre, so it still counts as a tap.
  harness->press(*panel->titlePanel->backButton);
  EXPECT_EQ(panel->titlePanel->backButton->showState, 1);
  harness->releaseAt(harness->centre(*panel->titlePanel->backButton).x,
                     harness->centre(*panel->titlePanel->backButton).y);
  EXPECT_EQ(panel->titlePanel->backButton->showState, 0);
  EXPECT_EQ(panelChangeCount, 1);
  EXPECT_EQ(activity.panelOrder, PanelOrder::Main);
  EXPECT_EQ(activity.fromPanelOrder, PanelOrder::Main);
  // The accepted tap takes the lock, so by the first half of this test another tap on the button
  // would be ignored until it is released.
  EXPECT_TRUE(activity.nowBusy);
}

}  // namespace
}  // namespace quorvia::testing

namespace quorvia::testing {
namespace {

// Screens to look at: QUORVIA_SCREENSHOTS=DIR writes the detail with a row
// downloading at both screen sizes.
TEST_F(DetailView, Screenshots) {
  auto lesson = fullLesson();
  lesson.sounds = {recording("rec7", 300 * 1024), recording("slow7", 900 * 1024, 200)};
  signIn({lesson});
  for (auto [w, h] : {std::pair{640, 1136}, std::pair{480, 800}}) {
    startAt(w, h);
    activity.viewName = ViewTypeManager::None;
    // The lessons are read from the data base again after startAt, so lessonById has to come after
    // this.
    DataBaseParse(activity, downLoadControl()).parseDataBase();
    show(lessonById(7), w, h);
    // Waits for the portrait, so that the picture does not depend on how fast it loads.
    ASSERT_TRUE(pump([&] { return panel->contentPanel->teacherPic != nullptr; }));
    harness->tap(*rows()[2]);  // the slow recording
    pumpFor(std::chrono::milliseconds(100));
    // Row 0 is the deck, so this is the first recording. It is held down while the picture is
    // taken and then released at the corner, away from the row.
    harness->press(*rows()[1]);
    harness->step();
    checkShot("detail-" + std::to_string(w) + "x" + std::to_string(h));
    harness->releaseAt(0, 0);
  }
}

}  // namespace
}  // namespace quorvia::testing
