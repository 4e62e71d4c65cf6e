/*
 * Drives the app by taps along one student's path: sign-in, upcoming lessons, past lessons, a
 * lesson's detail, the download of its recording, the player, and Back twice. The fixture writes
 * an account to a JSON file and starts a local service on it; the test then gives the app that
 * service's address. Service and app share one fixed clock, so the day and month labels can be
 * compared as exact text. The steps form a chain, each starting on the view the one before it
 * left.
 */
#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <nlohmann/json.hpp>
#include <string>

#include "QuorviaForAndroid.h"
#include "fixture_service.h"
#include "object/ViewTypeManager.h"
#include "runtime/display/BitmapData.h"
#include "service/Service.h"
#include "signin_fixture.h"
#include "view/DetailViewPanel.h"
#include "view/MainPanel.h"
#include "view/MobileDownloadPanel.h"
#include "view/mainPanel/NavigatorPanel.h"
#include "view/mainPanel/ViewPanel.h"
#include "view/mainPanel/viewPanel/lessonArrangementPanel/LessonArrangementPanel.h"
#include "view/mainPanel/viewPanel/lessonReviewPanel/LessonReviewPanel.h"

namespace quorvia::testing {
namespace {

// The whole application against the reference service: an account with
// coming lessons (none that reminds today) and past ones, one of them with
// a recording, on each screen size.
class LessonsApp : public SignInApp, public ::testing::WithParamInterface<std::pair<int, int>> {
 protected:
  void SetUp() override {
    dataDir = rt::testing::makeTempDir("quorvia-lessons-app-");
    const int day = 24 * 60;
    // startsIn counts minutes from the fixture's clock, negative for the past: 300 after 09:30
    // gives the 14:30 that the first card must show.
    auto lesson = [](int id, int startsIn, int state) {
      return nlohmann::json{
          {"id", id},
          {"startsIn", startsIn},
          {"duration", 45},
          {"state", state},
          {"teacher", {{"id", 3}, {"name", "Cathy 老师"}, {"portrait", true}}},
          {"course",
           {{"courseTitle", "少儿英语 Level 1"},
            {"classTitle", "Unit1 Lesson" + std::to_string(id % 10) + " Hello friends"},
            {"decks", {{{"name", "d" + std::to_string(id)}, {"theme", "family"}, {"pages", 2}}}}}}};
    };
    // The one lesson with a recording. Its single deck and this recording make the two rows the
    // detail is checked for.
    auto attended = lesson(90, -3 * day, 3);
    attended["remark"] = "课堂表现很好，口语流利，继续加油！";
    attended["recordings"] = {{{"name", "r90"}, {"size", 900000}, {"kind", "speech"}}};
    nlohmann::json fixture = {
        {"accounts",
         {{{"name", "alice"},
           {"password", "secret1"},
           {"lessons",
            {lesson(101, 300, 1), lesson(102, 3 * day + 600, 1), lesson(103, 9 * day, 2),
             lesson(104, 16 * day, 1), lesson(105, 40 * day, 1), attended, lesson(91, -10 * day, 4),
             lesson(92, -40 * day, 3), lesson(93, -70 * day, 3)}}}}}};
    // The temporary stream closes at the end of this statement, so the file is complete before the
    // service starts.
    std::ofstream(dataDir + "/fixture.json") << fixture.dump();
    auto o = fixtureServiceOptions(dataDir, now);
    startFixtureService(service, o);
  }
  // The app stops before the service it talks to, and the directory goes last. The service is null
  // if SetUp failed before starting it.
  void TearDown() override {
    stop();
    if (service) service->stop();
    rt::testing::removeTree(dataDir);
  }
  // Does nothing unless QUORVIA_SCREENSHOTS names a directory. A failed ASSERT in here leaves only
  // this helper: the test is marked failed but runs on.
  void shot(const std::string& name) {
    const char* dir = std::getenv("QUORVIA_SCREENSHOTS");
    if (!dir) return;
    const auto [w, hh] = GetParam();
    const std::string base =
        std::string(dir) + "/app-" + name + "-" + std::to_string(w) + "x" + std::to_string(hh);
    ASSERT_TRUE(h->screenshot(base + ".png"));
    // And at half size, for the README.
    const rt::BitmapData& frame = h->render();
    // Integer halves: 640x1136 becomes 320x568.
    rt::BitmapData half(frame.width() / 2, frame.height() / 2);
    half.drawBitmap(frame, {0, 0, double(frame.width()), double(frame.height())},
                    {0, 0, double(half.width()), double(half.height())}, true);
    ASSERT_TRUE(half.writePng((base + "-half.png").c_str()));
  }

  // Midweek, early in March: the past lessons then fall on 1 March, 22 February, 23 January and 24
  // December, one in each month group. Moving this date changes the expected labels.
  int64_t now = rt::LocalDateTime{2026, 3, 4, 9, 30}.toEpochMs();
  std::string dataDir;
  std::unique_ptr<service::Service> service;
};

TEST_P(LessonsApp, ListsOpenTheDetailWhichDownloadsAndOpensTheRecordingAndBackReturns) {
  const auto [width, height] = GetParam();
  start(service->baseUrl(), now, width, height);
  signIn("alice", "secret1");
  ASSERT_EQ(activity().viewName, ViewTypeManager::LessonArrangement);
  auto& views = *mainPanel().viewPanel;
  auto& tabBar = *mainPanel().navigatorPanel;

  // The coming lessons, labelled from the service's times, clear of the tab bar.
  auto& upcoming = *views.lessonArrangementPanel;
  const auto& cards = upcoming.content->lessonCardPanels;
  std::vector<std::string> labels;
  for (const auto& c : cards) labels.push_back(c->dayLabel->text);
  // Offsets of 5 hours, 3 days 10 hours, 9, 16 and 40 days, in the order of the cards.
  EXPECT_EQ(labels,
            (std::vector<std::string>{"今天(14:30)", "三天后", "一周后", "两周后", "一月后"}));
  // Measured on the stage, and used again for the past lessons.
  const double tabTop = tabBar.getBounds(&h->stage()).y;
  EXPECT_LE(upcoming.showHeight, tabTop) << "the view ends where the tab bar begins";
  for (const auto& c : cards) {
    const auto b = c->getBounds(&h->stage());
    // Half a pixel is allowed for rounding in the scaled layout.
    EXPECT_LE(b.x + b.width, width + 0.5);
  }
  shot("upcoming");

  // Tab 1: the past lessons by month.
  h->tap(*tabBar.tabs[1]);
  ASSERT_TRUE(settle());
  ASSERT_EQ(activity().viewName, ViewTypeManager::LessonReview);
  auto& review = *views.lessonReviewPanel;
  std::vector<std::string> months;
  for (const auto& g : review.content->monthlyGatherPanels) months.push_back(g->monthLabel->text);
  EXPECT_EQ(months,
            (std::vector<std::string>{"2026年03月", "2026年02月", "2026年01月", "2025年12月"}));
  EXPECT_LE(review.showHeight, tabTop);
  shot("review");

  // The attended lesson opens into the detail.
  auto card = review.content->monthlyGatherPanels[0]->lessonCardPanels[0];
  ASSERT_EQ(card->lesson->id, 90);
  // Kept to compare after the two Backs: the list must not have scrolled or been reset.
  const double listY = review.content->list->y;
  h->tap(*card);
  ASSERT_TRUE(settle());
  ASSERT_NE(root->detailViewPanel, nullptr);
  auto& detail = *root->detailViewPanel;
  EXPECT_EQ(activity().viewName, ViewTypeManager::DetailView);
  EXPECT_EQ(detail.x, 0);
  // The picture arrives after the view has settled, so it is waited for separately.
  ASSERT_TRUE(pump([&] { return detail.contentPanel->teacherPic != nullptr; }));
  auto& rows = detail.contentPanel->resourcePanels;
  ASSERT_EQ(rows.size(), 2u);
  // Decks come before recordings, so row 0 is the deck.
  auto recording = rows[1];
  ASSERT_EQ(recording->resource->type, "audio");

  // A tap downloads the recording, on mobile data once the student has
  // said so; the row follows until it is there.
  h->tap(*recording);
  ASSERT_NE(root->mobileDownloadPanel, nullptr);
  EXPECT_EQ(root->mobileDownloadPanel->showState, 1);
  EXPECT_NE(recording->stateButton->showState, 2);
  // Lets the panel finish its entrance before its button is tapped.
  h->step(activity().fastTween + 1);
  h->tap(root->mobileDownloadPanel->continueButton());
  // Checked with no frame in between: the row must change on the tap itself, not when data
  // arrives.
  EXPECT_EQ(recording->stateButton->showState, 2);
  EXPECT_TRUE(recording->stateLabel->visible);
  shot("detail-downloading");
  ASSERT_TRUE(pump([&] { return recording->loadShowState == LoadState::Loaded; }));
  EXPECT_FALSE(recording->stateLabel->visible);

  // Downloaded, it opens in the audio player.
  h->tap(*recording);
  ASSERT_TRUE(settle());
  EXPECT_EQ(activity().viewName, ViewTypeManager::SoundView);
  // The same record, not merely an equal one.
  EXPECT_EQ(activity().selectedResource, recording->resource);

  // Back to the detail, then back to the review where it was.
  h->back();
  ASSERT_TRUE(settle());
  EXPECT_EQ(activity().viewName, ViewTypeManager::DetailView);
  h->back();
  ASSERT_TRUE(settle());
  EXPECT_EQ(activity().viewName, ViewTypeManager::LessonReview);
  EXPECT_EQ(review.content->list->y, listY);
  EXPECT_TRUE(review.visible);
}

INSTANTIATE_TEST_SUITE_P(Screens, LessonsApp,
                         ::testing::Values(std::pair{640, 1136}, std::pair{480, 800}),
                         [](const auto& info) {
                           // Names the runs by size, such as 640x1136, instead of by index; the
                           // name may hold only letters, digits and underscores.
                           return std::to_string(info.param.first) + "x" +
                                  std::to_string(info.param.second);
                         });

}  // namespace
}  // namespace quorvia::testing
