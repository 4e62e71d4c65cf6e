// Offline use: the switch stored with the account (and the migration that
// gives an earlier database its column), the offer under a network failure,
// the lessons opened from storage with the banner, and the quiet sign-in that
// ends it when the service answers again.
#include <gtest/gtest.h>

#include <fstream>
#include <nlohmann/json.hpp>
#include <string>

#include "fixture_service.h"
#include "runtime/io/Files.h"
#include "service/Service.h"
#include "signin_fixture.h"
#include "util/CoursewareController.h"
#include "util/OfflineSync.h"
#include "util/ReminderSchedule.h"
#include "view/ClockPanel.h"
#include "view/DetailViewPanel.h"
#include "view/MobileDownloadPanel.h"
#include "view/SoundViewPanel.h"
#include "view/detailViewPanel/ContentPanel.h"
#include "view/detailViewPanel/ResourcePanel.h"
#include "view/mainPanel/DeletePanel.h"
#include "view/mainPanel/viewPanel/lessonArrangementPanel/LessonCardPanel.h"
#include "view/mainPanel/viewPanel/resourceManagePanel/ContentPanel.h"
#include "view/mainPanel/viewPanel/resourceManagePanel/LoadedResourcePanel.h"
#include "view/mainPanel/viewPanel/resourceManagePanel/ResourceManagePanel.h"
#include "view/mainPanel/viewPanel/resourceManagePanel/SubheadPanel.h"
#include "view/mainPanel/viewPanel/resourceManagePanel/TitlePanel.h"

namespace quorvia::testing {
namespace {

class OfflineUse : public SignInApp {
 protected:
  void SetUp() override {
    dataDir = rt::testing::makeTempDir("quorvia-offline-");
    nlohmann::json fixture = {
        {"accounts",
         {{{"name", "alice"},
           {"password", "secret1"},
           {"lessons",
            {{{"id", 101},
              {"dateDate", "2026-03-14 09:00:00"},
              {"course",
               {{"id", 501},
                {"classTitle", "Unit1 Lesson1 Hello"},
                {"decks", {{{"name", "d101"}, {"pageSizes", {1500, 1200}}}}}}},
              {"recordings", {{{"name", "r101"}, {"size", 30000}}}}},
             {{"id", 102}, {"dateDate", "2026-03-02 09:00:00"}}}}},
          {{"name", "bob"},
           {"password", "secret2"},
           {"lessons", {{{"id", 901}, {"dateDate", "2026-03-12 09:00:00"}}}}}}}};
    std::ofstream(dataDir + "/fixture.json") << fixture.dump();
    startService(0);
  }
  void TearDown() override {
    stop();
    if (service) service->stop();
    rt::testing::removeTree(dataDir);
  }
  void startService(int port) {
    auto o = fixtureServiceOptions(dataDir, now, port);
    startFixtureService(service, o);
  }
  void stopService() {
    port = service->port();
    service->stop();
    service.reset();
  }
  // Signed in once with the switch as given, signed out, the service
  // stopped, the app started again: the login view without the service.
  void signedInOnceThenServiceStopped(bool allowOffline, int width = 640, int height = 1136) {
    start(service->baseUrl(), now, width, height);
    signIn("alice", "secret1");
    ASSERT_TRUE(activity().isLogined);
    DataBaseControl::getInstance().updateUserAllowOffline("alice", allowOffline);
    baseUrl = service->baseUrl();
    stopService();
    start(baseUrl, now, width, height);
  }
  // The service back with another password for the account.
  void serviceBackWithPassword(const std::string& password) {
    setPassword(password);
    startService(port);
  }
  void setPassword(const std::string& password) {
    nlohmann::json fixture;
    std::ifstream(dataDir + "/fixture.json") >> fixture;
    fixture["accounts"][0]["password"] = password;
    std::ofstream(dataDir + "/fixture.json") << fixture.dump();
  }
  // A text on screen: its field and every parent visible.
  bool shown(const std::string& text) {
    return h->findType<rt::TextField>([&](rt::TextField& f) {
      if (f.text.find(text) == std::string::npos) return false;
      for (const rt::Node* n = &f; n; n = n->parent()) {
        if (!n->visible || n->alpha == 0) return false;
      }
      return true;
    }) != nullptr;
  }
  bool offerShown() { return form().offlineButton->visible; }
  rt::Node& banner() { return *mainPanel().offlineBanner; }
  std::string bannerText() {
    return banner().visible ? mainPanel().offlineBannerText->text : std::string();
  }
  // Fills the form and signs in; without the service it fails.
  void tryPassword(const std::string& password) {
    fill(nameField(), "alice");
    fill(passwordField(), password);
    h->tap(*form().loginButton);
    ASSERT_TRUE(settle());
  }
  void openOffline() {
    tryPassword("secret1");
    ASSERT_TRUE(offerShown()) << error();
    h->tap(*form().offlineButton);
    ASSERT_TRUE(settle());
    ASSERT_TRUE(activity().isLogined);
    ASSERT_TRUE(activity().offline);
  }
  void tapTab(int i) {
    h->step(activity().slowTween);  // the tab bar in place
    h->tap(*mainPanel().navigatorPanel->tabs[i]);

    ASSERT_TRUE(settle());
  }
  bool hasLesson(int id) {
    for (const auto& l : activity().arrangementLessons)
      if (l->id == id) return true;
    return false;
  }

  std::vector<int> listedLessons() {
    std::vector<int> ids;
    for (const auto* list : {&activity().arrangementLessons, &activity().reviewLessons})
      for (const auto& l : *list) ids.push_back(l->id);
    return ids;
  }
  // The service back (on its port) with `count` new lessons of alice from id
  // `firstId`, an hour apart from an hour on: before her stored ones.
  void serviceBackWithNewLessons(int firstId, int count) {
    startService(port);
    for (int i = 0; i < count; ++i) {
      service::LessonInfo lesson;
      lesson.id = firstId + i;
      lesson.start = static_cast<std::time_t>(now / 1000) + 3600 * (i + 1);
      ASSERT_TRUE(service->addLesson("alice", lesson));
    }
  }
  // The upcoming lesson's card tapped: its detail in front.
  void openDetail(int lessonId) {
    h->step(activity().slowTween);
    auto* card = h->findType<lessonArrangementPanel::LessonCardPanel>(
        [lessonId](lessonArrangementPanel::LessonCardPanel& c) {
          return c.lesson && c.lesson->id == lessonId;
        });
    ASSERT_NE(card, nullptr);
    h->tap(*card);
    ASSERT_TRUE(settle());
    ASSERT_NE(root->detailViewPanel, nullptr);
    ASSERT_EQ(activity().viewName, ViewTypeManager::DetailView);
  }
  // The next quiet try (the 60 s interval) has run to its end.
  void syncAfterTheInterval() {
    h->advance(OfflineSync::retryMs);
    ASSERT_TRUE(pump([this] { return !activity().offline; }));
    ASSERT_TRUE(pump([this] { return !root->offlineSync()->retrying(); }));
    h->step(2);
  }
  std::shared_ptr<Lesson> listedLesson(int id) {
    for (const auto* list : {&activity().arrangementLessons, &activity().reviewLessons})
      for (const auto& l : *list)
        if (l->id == id) return l;
    return nullptr;
  }
  // Signed in online, lesson 101's recording downloaded, offline use allowed,
  // then the app started again without the service and opened offline.
  // The recording is 125 s long, so that it plays on through the minute
  // before the sync.
  void offlineWithTheRecordingDownloaded() {
    nlohmann::json fixture;
    std::ifstream(dataDir + "/fixture.json") >> fixture;
    fixture["accounts"][0]["lessons"][0]["recordings"][0]["size"] = 1000000;
    std::ofstream(dataDir + "/fixture.json") << fixture.dump();
    stopService();
    startService(port);
    start(service->baseUrl(), now);
    signIn("alice", "secret1");
    ASSERT_TRUE(activity().isLogined);
    auto recording = listedLesson(101)->resources.at(0);
    root->courseware()->download(recording);
    ASSERT_TRUE(pump([&] { return recording->loadState == LoadState::Loaded; }));
    DataBaseControl::getInstance().updateUserAllowOffline("alice", true);
    baseUrl = service->baseUrl();
    stopService();
    start(baseUrl, now);
    openOffline();
  }
  // The recording's row of the open detail (decks first, then recordings).
  detailViewPanel::ResourcePanel& recordingRow() {
    auto& rows = root->detailViewPanel->contentPanel->resourcePanels;
    EXPECT_EQ(rows.size(), 2u);
    return *rows.back();
  }
  // From the open detail, the recording's row opens the player; it plays and
  // the student goes back to the detail.
  void playFromTheDetail() {
    h->tap(recordingRow());
    ASSERT_TRUE(settle());
    ASSERT_EQ(activity().viewName, ViewTypeManager::SoundView);
    h->tap(*root->soundViewPanel->playButton);
    ASSERT_TRUE(root->soundViewPanel->player.playState);
    h->step(30);
    h->back();
    ASSERT_TRUE(settle());
    ASSERT_EQ(activity().viewName, ViewTypeManager::DetailView);
  }
  bool playing() {
    return root->soundViewPanel && root->soundViewPanel->player.playState &&
           h->app().sound().playingCount() == 1;
  }

  bool allowedInStorage(const std::string& name) {
    bool on = false;
    DataBaseControl::getInstance().selectUserPreferences(name, [&on](const SqlResult& r) {
      if (!r.data.empty()) on = r.data[0].getBool("allowOffline");
    });
    return on;
  }
  std::vector<std::string> userColumns() {
    std::vector<std::string> out;
    DataBaseControl::getInstance().addSql("PRAGMA table_info(userTable)", {},
                                          [&out](const SqlResult& r) {
                                            for (const auto& row : r.data)
                                              out.push_back(row.getText("name"));
                                          });
    return out;
  }

  int64_t now = rt::LocalDateTime{2026, 3, 10, 10}.toEpochMs();
  int port = 0;
  std::string baseUrl;
  std::string dataDir;
  std::unique_ptr<service::Service> service;
};

// A database written before offline use existed: userTable as that version
// made it, with the account it stored. At the next start the column is added
// (off), the account is restored and signs in, and the switch is stored.
TEST_F(OfflineUse, ADatabaseOfTheVersionBeforeGetsTheColumnAndKeepsWorking) {
  start(service->baseUrl(), now);
  signIn("alice", "secret1");
  ASSERT_TRUE(activity().isLogined);
  const int lessons = rows("SELECT lessonId FROM lessonTable");
  ASSERT_EQ(lessons, 2);
  // userTable exactly as the version before made it, with the same rows.
  auto& db = DataBaseControl::getInstance();
  for (const char* sql :
       {"CREATE TABLE userTableBefore (userName TEXT PRIMARY KEY, password TEXT, "
        "rememberPassword Boolean, autoDownUnderWifi Boolean, lessonArrangementCount INTEGER, "
        "lessonReviewCount INTEGER, autoPlayAudioAtBackground Boolean, lastLoginTime Date)",
        "INSERT INTO userTableBefore SELECT userName, password, rememberPassword, "
        "autoDownUnderWifi, lessonArrangementCount, lessonReviewCount, "
        "autoPlayAudioAtBackground, lastLoginTime FROM userTable",
        "DROP TABLE userTable", "ALTER TABLE userTableBefore RENAME TO userTable"}) {
    bool ran = false;
    db.addSql(sql, {}, [&ran](const SqlResult&) { ran = true; });
    ASSERT_TRUE(ran) << sql;
  }
  ASSERT_EQ(userColumns().size(), 8u);

  start(service->baseUrl(), now);
  const auto columns = userColumns();
  EXPECT_NE(std::find(columns.begin(), columns.end(), "allowOffline"), columns.end());
  EXPECT_EQ(nameField().text, "alice");
  EXPECT_FALSE(allowedInStorage("alice"));
  // The password stayed readable: the form shows it and the sign-in works.
  h->tap(*form().loginButton);
  ASSERT_TRUE(settle());
  EXPECT_TRUE(activity().isLogined) << error();
  EXPECT_FALSE(activity().user->allowOffline);
  EXPECT_EQ(rows("SELECT lessonId FROM lessonTable"), lessons);
  DataBaseControl::getInstance().updateUserAllowOffline("alice", true);
  EXPECT_TRUE(allowedInStorage("alice"));

  // A third start finds the column in place and the choice kept.
  start(service->baseUrl(), now);
  EXPECT_EQ(userColumns().size(), 9u);
  signIn("alice", "secret1");
  EXPECT_TRUE(activity().user->allowOffline);
}

// Without the service: the offer only for the account of this device, with
// the password of its sealed copy, that allows offline use; never the guest.
TEST_F(OfflineUse, TheOfferNeedsTheStoredPasswordTheSwitchAndAnAccountOfThisDevice) {
  signedInOnceThenServiceStopped(true);
  struct Case {
    const char* what;
    std::function<void()> attempt;
    bool offered;
  };
  const Case cases[] = {
      {"wrong password", [this] { tryPassword("secret2"); }, false},
      {"guest", [this] { signInAsGuest(); }, false},
      {"right password", [this] { tryPassword("secret1"); }, true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    c.attempt();
    EXPECT_EQ(error(), "网络连接失败");
    EXPECT_EQ(offerShown(), c.offered);
    EXPECT_EQ(shown("离线使用"), c.offered);
    EXPECT_FALSE(activity().isLogined);
    EXPECT_TRUE(onLoginView());
  }
  // The offer goes with the message (a tap into a field).
  h->tap(passwordField());
  EXPECT_FALSE(offerShown());

  // With the switch off: no offer.
  DataBaseControl::getInstance().updateUserAllowOffline("alice", false);
  tryPassword("secret1");
  EXPECT_EQ(error(), "网络连接失败");
  EXPECT_FALSE(offerShown());
  // Switched off while the offer is shown: a tap on it opens nothing.
  DataBaseControl::getInstance().updateUserAllowOffline("alice", true);
  tryPassword("secret1");
  ASSERT_TRUE(offerShown());
  DataBaseControl::getInstance().updateUserAllowOffline("alice", false);
  h->tap(*form().offlineButton);
  ASSERT_TRUE(settle());
  EXPECT_FALSE(activity().isLogined);
  EXPECT_FALSE(activity().offline);
  EXPECT_EQ(error(), "网络连接失败");
  EXPECT_TRUE(onLoginView());
}

// "离线使用" opens the stored lessons with the banner; downloads are refused
// and change nothing; the banner's tap tries again, and once the service is
// back (the next quiet try) the banner goes and the new lesson is in the
// lists while the student stays on the view in use.
TEST_F(OfflineUse, TheStoredLessonsOpenWithTheBannerAndTheServiceBackRefreshesInPlace) {
  signedInOnceThenServiceStopped(true);
  openOffline();
  EXPECT_EQ(activity().viewOrder, ViewOrder::LessonArrangement);
  EXPECT_EQ(bannerText(), "离线模式");
  EXPECT_TRUE(shown("离线模式"));
  EXPECT_TRUE(hasLesson(101));
  EXPECT_EQ(activity().reviewLessons.size(), 1u);

  // A download asked for offline: refused, the item as it was, the message shown.
  auto deck = activity().arrangementLessons.front()->course->resources.front();
  const auto state = deck->loadState;
  const size_t preparing = activity().prepareResources.size();
  root->courseware()->download(deck);
  EXPECT_EQ(deck->loadState, state);
  EXPECT_EQ(activity().prepareResources.size(), preparing);
  EXPECT_TRUE(shown("网络连接失败"));
  h->advance(2100);
  h->step();
  EXPECT_FALSE(shown("网络连接失败"));

  // The student goes on to the past lessons; a tap on the banner tries again
  // in vain: still offline, still there.
  tapTab(1);
  ASSERT_EQ(activity().viewOrder, ViewOrder::LessonReview);
  h->tap(banner());
  ASSERT_TRUE(pump([this] { return !root->offlineSync()->retrying(); }));
  EXPECT_TRUE(activity().offline);
  EXPECT_EQ(bannerText(), "离线模式");

  // The service is back with a new lesson; the next quiet try finds it.
  startService(port);
  service::LessonInfo lesson;
  lesson.id = 103;
  lesson.start = static_cast<std::time_t>(now / 1000) + 5 * 86400;
  lesson.course = service::CourseInfo{.id = 503, .courseTitle = "", .classTitle = "Unit2 Trains"};
  ASSERT_TRUE(service->addLesson("alice", lesson));
  h->advance(OfflineSync::retryMs);
  ASSERT_TRUE(pump([this] { return !activity().offline; }));
  ASSERT_TRUE(pump([this] { return !root->offlineSync()->retrying(); }));
  h->step(2);
  EXPECT_FALSE(banner().visible);
  EXPECT_EQ(activity().viewOrder, ViewOrder::LessonReview) << "the student stays where they are";
  EXPECT_EQ(activity().viewName, ViewTypeManager::LessonReview);
  EXPECT_TRUE(hasLesson(103));
  tapTab(0);
  EXPECT_TRUE(shown("Unit2 Trains"));
  // Online again: a download is queued.
  root->courseware()->download(deck);
  EXPECT_NE(deck->loadState, state);
}

// The service refuses the stored password ("-1"): the app stays offline, the
// banner says so, and a tap on it signs out to the login view.
TEST_F(OfflineUse, APasswordChangedOnTheServiceSignsOutFromTheBanner) {
  signedInOnceThenServiceStopped(true);
  openOffline();
  tapTab(3);
  serviceBackWithPassword("changed1");
  h->setNetwork("mobile");  // a network change tries at once
  ASSERT_TRUE(pump([this] { return activity().offlinePasswordChanged; }));
  h->step(2);
  EXPECT_TRUE(activity().offline);
  EXPECT_TRUE(activity().isLogined);
  EXPECT_EQ(bannerText(), "密码已变更，请重新登录");
  EXPECT_EQ(activity().viewOrder, ViewOrder::MorePanel);
  h->tap(banner());
  ASSERT_TRUE(settle());
  EXPECT_TRUE(onLoginView());
  EXPECT_FALSE(activity().isLogined);
  EXPECT_FALSE(activity().offline);
  EXPECT_FALSE(banner().visible);
  // The new password signs in as usual.
  tryPassword("changed1");
  EXPECT_TRUE(activity().isLogined) << error();
  EXPECT_FALSE(banner().visible);
}

// The offer and the banner on a narrow, a common and a modern screen: on the
// screen, clear of the buttons beside them. QUORVIA_SCREENSHOTS=DIR writes
// the screens.
TEST_F(OfflineUse, TheOfferAndTheBannerFitEveryScreen) {
  struct Size {
    int width, height;
  };
  for (const Size size : {Size{640, 1136}, Size{480, 800}, Size{1080, 2400}}) {
    const std::string tag = std::to_string(size.width) + "x" + std::to_string(size.height);
    SCOPED_TRACE(tag);
    removeDocuments();
    if (!service) serviceBackWithPassword("secret1");
    signedInOnceThenServiceStopped(true, size.width, size.height);
    const auto shot = [&](const std::string& name) {
      if (const char* dir = std::getenv("QUORVIA_SCREENSHOTS")) {
        EXPECT_TRUE(h->screenshot(std::string(dir) + "/offline-" + name + "-" + tag + ".png"));
      }
    };
    const rt::Rect screen{0, 0, static_cast<double>(h->stage().stageWidth()),
                          static_cast<double>(h->stage().stageHeight())};
    const auto inside = [&](const rt::Node& n) {
      const rt::Rect b = n.getBounds(&h->stage());
      return b.x >= 0 && b.y >= 0 && b.x + b.width <= screen.width + 0.5 &&
             b.y + b.height <= screen.height + 0.5;
    };
    const auto apart = [&](const rt::Node& a, const rt::Node& b) {
      const rt::Rect r = a.getBounds(&h->stage()), q = b.getBounds(&h->stage());
      return r.x + r.width <= q.x || q.x + q.width <= r.x || r.y + r.height <= q.y ||
             q.y + q.height <= r.y;
    };
    tryPassword("secret1");
    ASSERT_TRUE(offerShown());
    EXPECT_TRUE(inside(*form().offlineButton));
    EXPECT_TRUE(apart(*form().offlineButton, *form().errorTextField));
    EXPECT_TRUE(apart(*form().offlineButton, *form().loginButton));
    EXPECT_TRUE(apart(*form().offlineButton, *form().registerButton));
    EXPECT_GE(form().offlineButton->getBounds(&h->stage()).height, 30);
    shot("offer");
    h->tap(*form().offlineButton);
    ASSERT_TRUE(settle());
    ASSERT_TRUE(activity().offline);
    h->step(activity().slowTween);
    EXPECT_TRUE(inside(banner()));
    EXPECT_GE(banner().getBounds(&h->stage()).height, 44);
    EXPECT_TRUE(apart(banner(), *h->find("logoutButton")));
    shot("lessons");
    serviceBackWithPassword("changed1");
    h->setNetwork("mobile");
    ASSERT_TRUE(pump([this] { return activity().offlinePasswordChanged; }));
    h->step(2);
    tapTab(2);
    EXPECT_TRUE(inside(banner()));
    auto* title = h->findType<resourceManagePanel::TitlePanel>();
    ASSERT_NE(title, nullptr);
    EXPECT_TRUE(apart(banner(), *title->editButton));
    shot("password-changed");
    stopService();
  }
}

// A sign-out while the quiet sign-in is still importing its answer ends it
// there: the import keeps nothing (no part of the feed is left in the
// database), no list is loaded behind the login view, and the next sign-in,
// at once or later, of the same account or another, goes as usual.
TEST_F(OfflineUse, ASignOutDuringTheQuietImportEndsItAndTheNextSignInWorks) {
  struct Case {
    const char* what;
    const char* name;
    const char* password;
    int framesBefore;  // between the sign-out and the next sign-in
  };
  const Case cases[] = {
      {"the same account at once", "alice", "secret1", 0},
      {"another account later", "bob", "secret2", 400},
  };
  constexpr int fresh = 30;
  const std::string freshRows = "SELECT lessonId FROM lessonTable WHERE lessonId >= 1000";
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    removeDocuments();
    if (service) stopService();
    rt::testing::removeTree(dataDir + "/data");
    startService(port);
    signedInOnceThenServiceStopped(true);
    openOffline();
    serviceBackWithNewLessons(1000, fresh);
    // A lesson a frame: the import spans many frames.
    auto& quiet = root->offlineSync()->quietSignIn();
    quiet.importSliceMs = 0;
    h->advance(OfflineSync::retryMs);
    ASSERT_TRUE(pump([&] { return quiet.importing(); }));
    h->step(3);
    ASSERT_TRUE(quiet.importing());
    ASSERT_TRUE(activity().offline);
    const auto listed = listedLessons();

    signOut();
    ASSERT_TRUE(onLoginView());
    EXPECT_FALSE(DataBaseControl::getInstance().inTransaction());
    EXPECT_FALSE(quiet.importing());
    EXPECT_FALSE(activity().offline);
    EXPECT_FALSE(activity().isLogined);
    EXPECT_FALSE(banner().visible);
    h->step(c.framesBefore);
    EXPECT_EQ(rows(freshRows), 0) << "the cut import keeps nothing of the feed";
    EXPECT_EQ(listedLessons(), listed) << "no list loaded behind the login view";
    EXPECT_TRUE(onLoginView());
    EXPECT_FALSE(activity().isLogined);

    signIn(c.name, c.password);
    ASSERT_TRUE(activity().isLogined) << error();
    EXPECT_EQ(error(), "");
    EXPECT_EQ(activity().viewOrder, ViewOrder::LessonArrangement);
    if (std::string(c.name) == "alice") {
      // The service sends as many upcoming lessons as the list shows.
      EXPECT_EQ(rows(freshRows), activity().user->lessonArrangementCount)
          << "the feed comes whole with the next sign-in";
      EXPECT_TRUE(hasLesson(1000));
    } else {
      EXPECT_EQ(listedLessons(), std::vector<int>{901});
    }
    stopService();
  }
}

// The lesson detail open while the service comes back: once the lists are
// loaded again it shows the lesson as it now stands, on the records of the
// new lists (their download states), and the student stays on it.
TEST_F(OfflineUse, AnOpenDetailShowsItsLessonAsItNowStandsAfterTheSync) {
  // A narrow screen, where the column scrolls under the card.
  signedInOnceThenServiceStopped(true, 480, 800);
  openOffline();
  openDetail(101);
  auto& detail = *root->detailViewPanel;
  auto& content = *detail.contentPanel;
  EXPECT_EQ(content.classTitleLabel->text, "Unit1 Lesson1 Hello");
  ASSERT_EQ(content.resourcePanels.size(), 2u);
  // The student has scrolled the column up.
  const double top = content.resourceColumn->y;
  ASSERT_GT(content.scrollBounds.height, 0);
  h->drag(*content.resourceColumn, 0, -300);
  h->step(20);
  const double scrolled = content.resourceColumn->y;
  ASSERT_LT(scrolled, top);
  ASSERT_EQ(activity().gestureName, GestureTypeManager::None);
  ASSERT_FALSE(root->mobileDownloadPanel && root->mobileDownloadPanel->showState == 1);

  // The service changed the lesson: another title, time and length, a second
  // recording.
  startService(port);
  ASSERT_TRUE(service->removeLesson("alice", 101));
  service::LessonInfo changed;
  changed.id = 101;
  changed.start =
      static_cast<std::time_t>(rt::LocalDateTime{2026, 3, 15, 14, 30}.toEpochMs() / 1000);
  changed.duration = 60;
  changed.lastUpdate = static_cast<std::time_t>(now / 1000) + 600;
  changed.course = service::CourseInfo{
      .id = 501, .courseTitle = "", .classTitle = "Unit1 Lesson2 Again", .decks = {}};
  service::DeckInfo deck;
  deck.name = "d101";
  deck.pageSizes = {1500, 1200};
  changed.course->decks.push_back(deck);
  changed.recordings = {service::RecordingInfo{"r101", 30000, "speech", ""},
                        service::RecordingInfo{"r101b", 20000, "speech", ""}};
  ASSERT_TRUE(service->addLesson("alice", changed));
  syncAfterTheInterval();

  EXPECT_EQ(activity().viewName, ViewTypeManager::DetailView) << "the student stays on the detail";
  EXPECT_EQ(activity().panelOrder, PanelOrder::DetailView);
  EXPECT_TRUE(detail.visible);
  EXPECT_EQ(detail.x, 0);
  EXPECT_EQ(content.resourceColumn->y, scrolled) << "the column stays where it was";
  EXPECT_EQ(content.classTitleLabel->text, "Unit1 Lesson2 Again");
  EXPECT_EQ(content.dateLabel->text, "2026/03/15");
  EXPECT_EQ(content.timeLabel->text, "14:30 - 15:30");
  EXPECT_TRUE(shown("时长 : 60分钟"));
  const auto now101 = listedLesson(101);
  ASSERT_NE(now101, nullptr);
  EXPECT_EQ(detail.lesson.get(), now101.get());
  EXPECT_EQ(activity().selectedLesson.get(), now101.get());
  ASSERT_EQ(content.resourcePanels.size(), 3u);
  std::vector<std::shared_ptr<Resource>> records = now101->course->resources;
  records.insert(records.end(), now101->resources.begin(), now101->resources.end());
  ASSERT_EQ(records.size(), 3u);
  for (size_t i = 0; i < records.size(); ++i) {
    EXPECT_EQ(content.resourcePanels[i]->resource.get(), records[i].get()) << "row " << i;
    EXPECT_EQ(content.resourcePanels[i]->loadShowState, records[i]->loadState) << "row " << i;
  }
  // Online again: a tap on the new recording's row downloads the listed
  // record, and the row follows it.
  auto row = content.resourcePanels[2];
  h->tap(*row);
  ASSERT_EQ(root->mobileDownloadPanel->showState, 1);
  h->step(activity().fastTween + 1);
  h->tap(root->mobileDownloadPanel->continueButton());
  EXPECT_NE(records[2]->loadState, LoadState::NotLoaded);
  EXPECT_EQ(row->stateButton->showState, 2);
  h->step(activity().slowTween);
  if (const char* dir = std::getenv("QUORVIA_SCREENSHOTS")) {
    EXPECT_TRUE(h->screenshot(std::string(dir) + "/offline-detail-synced.png"));
  }
}

// A lesson the feed removed while its detail is open stays shown as it was
// until Back, which goes to the upcoming lessons without it.
TEST_F(OfflineUse, ALessonRemovedByTheSyncStaysOnItsDetailUntilBack) {
  signedInOnceThenServiceStopped(true);
  openOffline();
  openDetail(101);
  auto& detail = *root->detailViewPanel;
  const auto shownLesson = detail.lesson;
  startService(port);
  ASSERT_TRUE(service->removeLesson("alice", 101));
  syncAfterTheInterval();
  EXPECT_EQ(listedLesson(101), nullptr);
  EXPECT_EQ(activity().viewName, ViewTypeManager::DetailView);
  EXPECT_EQ(detail.lesson.get(), shownLesson.get());
  EXPECT_EQ(detail.contentPanel->classTitleLabel->text, "Unit1 Lesson1 Hello");
  h->back();
  ASSERT_TRUE(settle());
  EXPECT_EQ(activity().viewName, ViewTypeManager::LessonArrangement);
  EXPECT_FALSE(shown("Unit1 Lesson1 Hello"));
}

// A recording playing while the lists are loaded again (here the sync when
// the service answers again) plays on as the listed record of the same
// recording: the detail and the courseware manager mark it, opening it again
// keeps it playing, and deleting it in the manager stops the player before
// its file goes.
TEST_F(OfflineUse, TheRecordingPlayingThroughTheSyncIsMarkedAndItsDeletionStopsIt) {
  for (const bool deleted : {false, true}) {
    SCOPED_TRACE(deleted ? "then deleted in the manager" : "then opened again");
    removeDocuments();
    offlineWithTheRecordingDownloaded();
    openDetail(101);
    playFromTheDetail();
    EXPECT_TRUE(recordingRow().playMarker->visible);

    startService(port);
    syncAfterTheInterval();
    const auto listed = listedLesson(101)->resources.at(0);
    ASSERT_EQ(recordingRow().resource, listed) << "the detail shows the new records";
    EXPECT_TRUE(playing()) << "the sync leaves the playback alone";
    EXPECT_TRUE(recordingRow().playMarker->visible) << "the detail marks the recording playing";
    EXPECT_EQ(activity().soundResource.get(), listed);

    if (!deleted) {
      // Opened again from its row: still playing, the time running on.
      h->tap(recordingRow());
      ASSERT_TRUE(settle());
      auto& player = *root->soundViewPanel;
      EXPECT_EQ(activity().viewName, ViewTypeManager::SoundView);
      EXPECT_TRUE(playing());
      EXPECT_GE(player.elapsedField->text, "00:01:00");
      EXPECT_EQ(player.nameField->text, "20260314上课录音");
      continue;
    }
    h->back();
    ASSERT_TRUE(settle());

    // The courseware manager's list of downloaded items marks it too.
    tapTab(2);
    auto& manager = *mainPanel().viewPanel->resourceManagePanel;
    h->tap(*manager.content->subheadPanel->halves[1]);
    ASSERT_TRUE(settle());
    ASSERT_NE(manager.content->downedPanel, nullptr);
    resourceManagePanel::LoadedResourcePanel* row = nullptr;
    for (const auto& r : manager.content->downedPanel->resourcePanels) {
      if (r->resource == listed)
        row = dynamic_cast<resourceManagePanel::LoadedResourcePanel*>(r.get());
    }
    ASSERT_NE(row, nullptr) << "the local list holds the listed record";
    EXPECT_TRUE(row->horn->visible) << "the manager marks the recording playing";

    // Deleted there: the player stops (and holds nothing open), then the file goes.
    const auto path = DownLoadControl::storagePath(*listed->url);
    ASSERT_TRUE(path);
    ASSERT_TRUE(h->app().files().exists(*path));
    h->tap(*manager.title->editButton);
    ASSERT_TRUE(settle());
    h->tap(*row->tapArea);
    ASSERT_TRUE(listed->selected);
    h->tap(*mainPanel().deletePanel->tapArea);
    ASSERT_TRUE(settle());
    auto& player = *root->soundViewPanel;
    EXPECT_FALSE(player.player.playState);
    EXPECT_EQ(h->app().sound().playingCount(), 0u);
    EXPECT_FALSE(activity().soundResource);
    EXPECT_TRUE(player.playButton->visible);
    EXPECT_FALSE(h->app().files().exists(*path));
    EXPECT_EQ(listed->loadState, LoadState::NotLoaded);
    h->step(10);
    EXPECT_EQ(h->app().sound().playingCount(), 0u);
  }
}

// A recording whose lesson the sync removed plays on: nothing lists it any
// more, so nothing can delete its file; the detail still open on the old
// lesson opens it again as it plays, and its stop ends it as usual.
TEST_F(OfflineUse, ARecordingRemovedByTheSyncPlaysOnUntilStopped) {
  offlineWithTheRecordingDownloaded();
  openDetail(101);
  playFromTheDetail();
  startService(port);
  ASSERT_TRUE(service->removeLesson("alice", 101));
  syncAfterTheInterval();
  ASSERT_EQ(listedLesson(101), nullptr);
  EXPECT_TRUE(activity().localResources.empty());
  EXPECT_TRUE(playing());
  EXPECT_TRUE(recordingRow().playMarker->visible);

  h->tap(recordingRow());
  ASSERT_TRUE(settle());
  auto& player = *root->soundViewPanel;
  EXPECT_TRUE(playing());
  EXPECT_EQ(player.nameField->text, "20260314上课录音");
  h->tap(*player.stopButton);
  EXPECT_FALSE(player.player.playState);
  EXPECT_EQ(h->app().sound().playingCount(), 0u);
  EXPECT_FALSE(activity().soundResource);
  EXPECT_EQ(player.elapsedField->text, "00:00:00");
  h->back();
  ASSERT_TRUE(settle());
  EXPECT_FALSE(recordingRow().playMarker->visible);
}

// A lesson within the hour while the sync loads the lists again: its reminder
// goes on with the lesson as the new lists hold it, and once cancelled it
// never rings again (the sync's new record of the lesson included).
TEST_F(OfflineUse, AReminderCancelledAfterTheSyncDoesNotComeBack) {
  nlohmann::json fixture;
  std::ifstream(dataDir + "/fixture.json") >> fixture;
  fixture["accounts"][0]["lessons"].push_back({{"id", 110}, {"dateDate", "2026-03-10 10:40:00"}});
  std::ofstream(dataDir + "/fixture.json") << fixture.dump();
  stopService();
  startService(port);
  signedInOnceThenServiceStopped(true);
  openOffline();
  auto& reminder = *root->clockPanel;
  auto& schedule = *root->reminderSchedule();
  auto rings = [&] {
    return pump([&] { return reminder.visible && schedule.nowType == Reminder::HourBefore; }, 3000);
  };
  auto answer = [&](ShowStatusFixSprite& button) {
    h->step(activity().fastTween + 1);
    h->tap(button);
    ASSERT_TRUE(pump([&] { return !reminder.visible; }));
  };
  ASSERT_TRUE(rings());
  answer(*reminder.delayButton);

  startService(port);
  syncAfterTheInterval();
  ASSERT_NE(listedLesson(110), nullptr);
  h->advance(ReminderSchedule::DelayMs);
  ASSERT_TRUE(rings()) << "the delay ran out";
  EXPECT_EQ(schedule.lessonOf(Reminder::HourBefore).get(), listedLesson(110).get());
  answer(*reminder.cancelButton);
  EXPECT_EQ(rows("SELECT lessonId FROM lessonTable WHERE lessonId = 110 AND hourClock = 1"), 1);

  h->step(ReminderSchedule::CheckFrames * 4);
  EXPECT_FALSE(reminder.visible) << "a cancelled reminder never comes back";
  EXPECT_EQ(schedule.nowType, Reminder::None);
  EXPECT_TRUE(!schedule.nowHourLesson || schedule.nowHourLesson->id != 110)
      << "the lesson is watched no more";
}

}  // namespace
}  // namespace quorvia::testing
