#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <set>

#include "object/Activity.h"
#include "object/EventManager.h"
#include "object/GestureTypeManager.h"
#include "object/ViewTypeManager.h"
#include "object/activity/Lesson.h"
#include "object/activity/lesson/Course.h"
#include "object/activity/lesson/course/resource/Image.h"
#include "runtime/net/NetworkInfo.h"
#include "support/Reference.h"
#include "util/DataBaseParse.h"
#include "util/DownLoadControl.h"
#include "util/file_server.h"
#include "util/sync_fixture.h"
#include "view/mainPanel/DeletePanel.h"
#include "view/mainPanel/viewPanel/resourceManagePanel/ContentPanel.h"
#include "view/mainPanel/viewPanel/resourceManagePanel/ListPanel.h"
#include "view/mainPanel/viewPanel/resourceManagePanel/LoadedResourcePanel.h"
#include "view/mainPanel/viewPanel/resourceManagePanel/LoadingResourcePanel.h"
#include "view/mainPanel/viewPanel/resourceManagePanel/ResourceManagePanel.h"
#include "view/mainPanel/viewPanel/resourceManagePanel/SubheadPanel.h"
#include "view/mainPanel/viewPanel/resourceManagePanel/TitlePanel.h"

namespace quorvia::testing {
namespace {

namespace fs = std::filesystem;
using namespace quorvia::resourceManagePanel;
using Mode = ServedFile::Mode;

constexpr int kTabBar = 111;

// The manager and the delete bar on the stage, joined as the main panel joins them.
struct Host {
  Host(Activity& activity, CoursewareController& courseware, rt::testing::Harness& h,
       int width = 640, int height = 1136)
      : activity(activity) {
    root = h.stage().add(std::make_shared<rt::Sprite>());
    view =
        std::make_shared<ResourceManagePanel>(activity, courseware, width, height - kTabBar, true);
    deletePanel = std::make_shared<DeletePanel>(activity, courseware, width, kTabBar);
    deletePanel->y = height;
    root->addChild(view);
    root->addChild(deletePanel);
    auto* v = view.get();
    auto* d = deletePanel.get();
    c.push_back(v->on(EventManager::ResourceRefresh, [v, d](rt::Event&) {
      v->resourceRefresh();
      d->setCount();
    }));
    c.push_back(v->on(EventManager::ResourceSelectedChange, [d](rt::Event&) { d->setCount(); }));
    c.push_back(v->on(EventManager::ResourceEditChange, [this](rt::Event&) { editChange(); }));
    c.push_back(v->on(EventManager::ResourcePanelChange, [v, d](rt::Event&) {
      v->resourcePanelChange();
      d->setCount();
    }));
    c.push_back(v->on(EventManager::PanelChange, [this](rt::Event&) { ++panelChanges; }));
    c.push_back(d->on(rt::EventType::Tap, [this](rt::Event&) { deleteTap(); }));
    // The view drops in, as the switcher plays it.
    v->startEffect(true);
  }
  void editChange() {
    deletePanel->setCount();
    view->resourceEditChange();
  }
  void deleteTap() {
    if (activity.nowBusy) return;
    held = activity.nowBusy.take();
    activity.prepareEdit = false;
    deletePanel->deleteSelectedResources();
    deletePanel->setCount();
    view->resourceEditChange();
  }
  ListPanel& list() { return view->content->listInFront(); }

  Activity& activity;
  InputLock::Token held;
  std::shared_ptr<rt::Sprite> root;
  std::shared_ptr<ResourceManagePanel> view;
  std::shared_ptr<DeletePanel> deletePanel;
  std::vector<rt::Connection> c;
  int panelChanges = 0;
};

class ManagerTest : public SyncTest {
 protected:
  void SetUp() override {
    SyncTest::SetUp();
    activity.isLogined = true;
    activity.gestureName = GestureTypeManager::None;
    activity.nowBusy.release();
    activity.user->autoDownUnderWifi = false;
    activity.viewName = ViewTypeManager::ResourceManage;
  }
  void TearDown() override {
    server.release();
    host.reset();
    SyncTest::TearDown();
  }

  std::map<std::string, std::shared_ptr<Resource>> signIn(const std::vector<FeedLesson>& lessons) {
    EXPECT_TRUE(import(feedXml(lessons)));
    DataBaseParse(activity, downLoadControl()).parseDataBase();
    std::map<std::string, std::shared_ptr<Resource>> out;
    for (const auto& l : activity.arrangementLessons) {
      for (const auto& r : l->resources) out[r->name] = r;
      for (const auto& r : l->course->resources) out[r->name] = r;
    }
    return out;
  }
  void queue(const std::shared_ptr<Resource>& item) {
    if (std::find(activity.prepareResources.begin(), activity.prepareResources.end(), item) ==
        activity.prepareResources.end()) {
      DataBaseParse::sortOn(activity.prepareResources, item);
    }
    downLoadControl().addResource(item);
  }
  FeedSound recording(const std::string& name, ServedFile file) {
    long long size = static_cast<long long>(file.body.size());
    return {name, size, server.put("/files/lesson/" + name + ".mp3", std::move(file))};
  }
  FeedDeck deck(const std::string& name, int pages, ServedFile page) {
    FeedDeck d{name, {}};
    for (int i = 1; i <= pages; ++i) {
      std::string path = "/files/course/" + name + "/" + std::to_string(i) + ".png";
      d.pages.push_back(
          {std::to_string(i), static_cast<long long>(page.body.size()), server.put(path, page)});
    }
    return d;
  }
  FeedLesson lesson(int id, std::vector<FeedSound> sounds, std::vector<FeedDeck> decks = {}) {
    FeedLesson l;
    l.id = id;
    l.start = "2026-03-1" + std::to_string(id % 10) + " 09:00:00";
    l.sounds = std::move(sounds);
    if (!decks.empty()) {
      l.courseId = 100 + id;
      l.decks = std::move(decks);
    }
    return l;
  }
  Host& show(int width = 640, int height = 1136) {
    host = std::make_unique<Host>(activity, courseware(), *harness, width, height);
    harness->step(activity.fastTween + activity.slowTween + 2);
    return *host;
  }
  // Every file below a folder of the documents directory, as relative paths.
  std::set<std::string> filesBelow(const std::string& folder) {
    std::set<std::string> out;
    fs::path root = fs::path(documents) / folder;
    if (!fs::exists(root)) return out;
    for (const auto& e : fs::recursive_directory_iterator(root)) {
      // Temporary files of transfers under way come and go on the HTTP worker.
      if (e.path().extension() == ".part") continue;
      if (e.is_regular_file()) out.insert(fs::relative(e.path(), documents).string());
    }
    return out;
  }
  void tapRow(ResourceRow& row) { harness->tap(*row.tapArea); }
  void shoot(int width, int height);
  int storedState(const std::string& name) {
    return static_cast<int>(resourceRow(name).getInt("loadState", -1));
  }

  FileServer server;
  std::unique_ptr<Host> host;
};

std::shared_ptr<Resource> plainItem(const std::string& type, int loadState) {
  auto lesson = Lesson::create();
  lesson->dateDate = rt::LocalDateTime{2026, 3, 7, 9, 0, 0};
  lesson->course->classTitle = "Unit 3 Travel plans";
  lesson->course->courseTitle = "English";
  auto item = std::make_shared<Resource>(type, type == "audio" ? lesson : nullptr,
                                         type == "pdf" ? lesson->course : nullptr);
  item->name = type + "-item";
  item->size = 2048;
  item->loadState = loadStateFromStored(loadState);
  if (type == "audio") lesson->resources.push_back(item);
  if (type == "pdf") lesson->course->resources.push_back(item);
  // Keep the owners alive with the item.
  static std::vector<std::shared_ptr<Lesson>> owners;
  owners.push_back(lesson);
  return item;
}

// What a row of the prepare list shows for each load state, and what follows
// from a change to 0 (nothing).
TEST_F(ManagerTest, PrepareRowShowsTheLoadState) {
  struct Case {
    int state;
    int progress;
    int picture;
    bool bar;
    bool reload;
    int barProgress;
  };
  const Case cases[] = {
      {1, 40, 0, true, false, 0},
      {2, 37, 1, true, false, 37},
      {3, 50, 2, false, true, 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.state);
    auto item = plainItem("pdf", c.state);
    item->progress = c.progress;
    LoadingResourcePanel row(640, ResourceRow::RowHeight, item);
    EXPECT_EQ(row.loadShowState, loadStateFromStored(c.state));
    EXPECT_EQ(row.statePicture->showState, c.picture);
    EXPECT_EQ(row.progressBar->visible, c.bar);
    EXPECT_EQ(row.reloadText->visible, c.reload);
    EXPECT_EQ(row.progressBar->progress(), c.barProgress);
    // A state of 0 leaves the row as it was.
    item->loadState = LoadState::NotLoaded;
    row.changeLoadShowState();
    EXPECT_EQ(row.statePicture->showState, c.picture);
    EXPECT_EQ(row.progressBar->visible, c.bar);
    EXPECT_EQ(row.reloadText->visible, c.reload);
  }
  // The bar follows progress while the state stays 2.
  auto item = plainItem("audio", 2);
  LoadingResourcePanel row(640, ResourceRow::RowHeight, item);
  for (int p : {5, 60, 100}) {
    item->progress = p;
    row.changeLoadShowState();
    EXPECT_EQ(row.progressBar->progress(), p);
  }
  // A downloaded item asks once for the list to be rebuilt.
  auto holder = harness->stage().add(std::make_shared<rt::Sprite>());
  auto added = std::make_shared<LoadingResourcePanel>(640, ResourceRow::RowHeight, item);
  holder->addChild(added);
  int refreshes = 0;
  auto c = holder->on(EventManager::ResourceRefresh, [&](rt::Event&) { ++refreshes; });
  item->loadState = LoadState::Loaded;
  added->changeLoadShowState();
  added->changeLoadShowState();
  EXPECT_EQ(refreshes, 1);
}

TEST_F(ManagerTest, RowTextsAndNarrowScale) {
  auto deckItem = plainItem("pdf", 9);
  auto soundItem = plainItem("audio", 9);
  LoadedResourcePanel deckRow(640, ResourceRow::RowHeight, deckItem);
  LoadedResourcePanel soundRow(640, ResourceRow::RowHeight, soundItem);
  EXPECT_EQ(deckRow.nameText->text, "Travel plans");
  EXPECT_EQ(soundRow.nameText->text, "20260307上课录音");
  EXPECT_EQ(deckRow.courseText->leftField->text, "English");
  EXPECT_EQ(soundRow.courseText->leftField->text, "English");
  EXPECT_EQ(deckRow.courseText->rightField->text, "2048Kb");
  EXPECT_FALSE(soundRow.horn->visible);

  // A name wider than the text area is cut with "...".
  auto lesson = deckItem->course.lock();
  lesson->classTitle = "Unit 3 " + std::string(40, 'W');
  LoadedResourcePanel longRow(640, ResourceRow::RowHeight, deckItem);
  const std::string& cut = longRow.nameText->text;
  ASSERT_GE(cut.size(), 3u);
  EXPECT_EQ(cut.substr(cut.size() - 3), "...");
  EXPECT_LE(longRow.nameText->boxWidth, longRow.textWidth());

  // Narrower than 560: laid out at 560 and scaled as a whole.
  LoadingResourcePanel narrow(480, ResourceRow::RowHeight, soundItem);
  EXPECT_DOUBLE_EQ(narrow.scale, 480.0 / 560.0);
  EXPECT_EQ(narrow.layoutWidth(), 560);
  LoadingResourcePanel wide(640, ResourceRow::RowHeight, soundItem);
  EXPECT_DOUBLE_EQ(wide.scale, 1.0);
}

LoadingResourcePanel& loadingRow(ListPanel& list, size_t i) {
  return dynamic_cast<LoadingResourcePanel&>(*list.resourcePanels.at(i));
}

// Downloads queue and run one at a time with the bars moving; a tap stops the
// running item (the next one starts) and a second tap queues it again; a
// finished item leaves the prepare list within a frame.
TEST_F(ManagerTest, PrepareListFollowsTheDownloads) {
  auto items =
      signIn({lesson(1, {recording("a", {patterned(200 * 1024, 1), Mode::Whole, 4 * 1024, 20,
                                         /*hold=*/true}),
                         recording("b", {patterned(120 * 1024, 2), Mode::Whole, 8 * 1024, 3})})});
  queue(items["a"]);
  queue(items["b"]);
  auto& h = show();
  ListPanel& list = h.list();
  ASSERT_EQ(list.resourcePanels.size(), 2u);
  // Queued in the same second: in the order they were queued.
  EXPECT_EQ(list.resourcePanels[0]->resource->name, "a");
  auto& rowA = loadingRow(list, 0);
  auto& rowB = loadingRow(list, 1);
  EXPECT_EQ(rowA.statePicture->showState, 1);
  EXPECT_EQ(rowB.statePicture->showState, 0);

  // The server holds a after its first chunk, so the bar shows a first value
  // however long the frames above took on a busy machine.
  ASSERT_TRUE(harness->waitUntil([&] { return rowA.progressBar->progress() > 0; }));
  std::set<int> seen{rowA.progressBar->progress()};
  EXPECT_LT(items["a"]->progress, 20);
  server.release();
  ASSERT_TRUE(pump([&] { return items["a"]->progress >= 20; },
                   [&] { seen.insert(rowA.progressBar->progress()); }));
  EXPECT_GE(seen.size(), 2u) << "the bar moves while the state stays 2";
  EXPECT_EQ(rowA.progressBar->progress(), items["a"]->progress);

  // Stop a: b starts.
  tapRow(rowA);
  EXPECT_EQ(items["a"]->loadState, LoadState::Stopped);
  EXPECT_EQ(rowA.statePicture->showState, 2);
  EXPECT_TRUE(rowA.reloadText->visible);
  EXPECT_FALSE(rowA.progressBar->visible);
  EXPECT_EQ(downLoadControl().nowResource->name, "b");
  harness->step();
  EXPECT_EQ(rowB.statePicture->showState, 1);

  // Start a again: queued behind b.
  tapRow(rowA);
  EXPECT_EQ(items["a"]->loadState, LoadState::Waiting);
  EXPECT_EQ(rowA.statePicture->showState, 0);
  EXPECT_TRUE(rowA.progressBar->visible);
  EXPECT_FALSE(rowA.reloadText->visible);

  // b finishes while a viewer is in front: the list takes it up on the way back.
  activity.viewName = ViewTypeManager::PdfView;
  ASSERT_TRUE(pump([&] { return items["b"]->loadState == LoadState::Loaded; }));
  EXPECT_EQ(h.list().resourcePanels.size(), 2u);
  activity.viewName = ViewTypeManager::ResourceManage;
  h.view->checkListener();
  ASSERT_EQ(h.list().resourcePanels.size(), 1u);
  EXPECT_EQ(h.list().resourcePanels[0]->resource->name, "a");
  EXPECT_EQ(h.list().content->y, 0);
  // a finishes while the list is shown: it leaves at once.
  ASSERT_TRUE(pump([&] { return items["a"]->loadState == LoadState::Loaded; }));
  EXPECT_TRUE(h.list().resourcePanels.empty());
  EXPECT_TRUE(h.list().noResource);
  EXPECT_EQ(activity.localResources.size(), 2u);
}

// Wi-Fi coming up queues what the upcoming lessons miss: the prepare list in
// front shows it at once, rebuilt once for the whole queue.
TEST_F(ManagerTest, WifiQueuesAndThePrepareListShowsItAtOnce) {
  auto items =
      signIn({lesson(1, {recording("a", {patterned(64 * 1024, 1), Mode::Whole, 4 * 1024, 0, true}),
                         recording("b", {patterned(8 * 1024, 2), Mode::Whole}),
                         recording("c", {patterned(8 * 1024, 3), Mode::Whole})})});
  auto& h = show();
  ASSERT_TRUE(h.list().noResource);
  int rebuilds = 0;
  auto counted = h.view->on(EventManager::ResourceRefresh, [&](rt::Event&) { ++rebuilds; });
  downLoadControl().wifiOpen();
  ASSERT_EQ(h.list().resourcePanels.size(), 3u);
  EXPECT_EQ(rebuilds, 1);
  EXPECT_FALSE(h.list().noResource);
  EXPECT_EQ(loadingRow(h.list(), 0).statePicture->showState, 1) << "the first one downloads";
  EXPECT_EQ(loadingRow(h.list(), 1).statePicture->showState, 0);
}

// The local list grows at its top while a download runs, taps open the item,
// and a touch that became a scroll neither opens nor stops anything.
TEST_F(ManagerTest, LocalListAndSubheadSwitch) {
  std::vector<FeedSound> sounds;
  for (int i = 0; i < 9; ++i) {
    sounds.push_back(recording("s" + std::to_string(i), {patterned(4 * 1024, i), Mode::Whole}));
  }
  // Held after its first chunk until the list is watched again.
  sounds.push_back(recording("slow", {patterned(64 * 1024, 99), Mode::Whole, 4 * 1024, 0, true}));
  auto items = signIn({lesson(1, sounds)});
  for (int i = 0; i < 9; ++i) queue(items["s" + std::to_string(i)]);
  ASSERT_TRUE(pump([&] { return activity.localResources.size() == 9; }));
  queue(items["slow"]);
  auto& h = show();
  auto& subhead = *h.view->content->subheadPanel;

  // The chosen half does nothing; the other switches once the lock is clear.
  harness->tap(*subhead.halves[0]);
  EXPECT_FALSE(activity.nowBusy);
  harness->tap(*subhead.halves[1]);
  EXPECT_EQ(activity.listOrder, ListOrder::Local);
  EXPECT_TRUE(activity.nowBusy);
  harness->tap(*subhead.halves[0]);  // ignored while the switch slides
  EXPECT_EQ(activity.listOrder, ListOrder::Local);
  harness->step(activity.slowTween + 1);
  EXPECT_FALSE(activity.nowBusy);
  EXPECT_DOUBLE_EQ(h.view->content->windowOffset(), 640);
  EXPECT_DOUBLE_EQ(subhead.arrow->x, 320 + (320 - subhead.arrow->width()) / 2);
  ListPanel& local = h.list();
  ASSERT_EQ(local.type, "downed");
  EXPECT_EQ(local.resourcePanels.size(), 9u);

  // The slow item lands at the top while the list is shown.
  server.release();
  ASSERT_TRUE(pump([&] { return items["slow"]->loadState == LoadState::Loaded; }));
  ASSERT_EQ(local.resourcePanels.size(), 10u) << "at once";
  EXPECT_EQ(local.resourcePanels[0]->resource->name, "slow");

  // A drag that turns into a scroll opens nothing, and the row loses its pressed look.
  auto& pressedRow = *local.resourcePanels[3];
  auto at = harness->centre(*pressedRow.tapArea);
  harness->pressAt(at.x, at.y);
  EXPECT_TRUE(pressedRow.showsPressed());
  for (int i = 1; i <= 6; ++i) {
    harness->moveTo(at.x, at.y - 35 * i);
    harness->step();
  }
  EXPECT_FALSE(pressedRow.showsPressed());
  harness->releaseAt(at.x, at.y - 210);
  harness->step(14);
  EXPECT_EQ(h.panelChanges, 0);
  EXPECT_LT(local.content->y, 0);

  // A tap opens the recording in the audio player.
  activity.gestureName = GestureTypeManager::None;
  tapRow(*local.resourcePanels[4]);
  EXPECT_EQ(h.panelChanges, 1);
  EXPECT_EQ(activity.panelOrder, PanelOrder::SoundView);
  EXPECT_EQ(activity.fromPanelOrder, PanelOrder::Main);
  EXPECT_EQ(activity.selectedResource, local.resourcePanels[4]->resource);
  EXPECT_TRUE(activity.nowBusy);
  activity.nowBusy.release();

  // The playing marker follows the player; with a viewer in front it is
  // taken up on the way back.
  activity.soundResource = local.resourcePanels[2]->resource;
  EXPECT_TRUE(dynamic_cast<LoadedResourcePanel&>(*local.resourcePanels[2]).horn->visible);
  EXPECT_FALSE(dynamic_cast<LoadedResourcePanel&>(*local.resourcePanels[1]).horn->visible);
  activity.viewName = ViewTypeManager::SoundView;
  activity.soundResource = local.resourcePanels[1]->resource;
  activity.viewName = ViewTypeManager::ResourceManage;
  h.view->checkListener();
  EXPECT_TRUE(dynamic_cast<LoadedResourcePanel&>(*local.resourcePanels[1]).horn->visible);
  EXPECT_FALSE(dynamic_cast<LoadedResourcePanel&>(*local.resourcePanels[2]).horn->visible);
  activity.soundResource = nullptr;
  EXPECT_FALSE(dynamic_cast<LoadedResourcePanel&>(*local.resourcePanels[1]).horn->visible);

  // Back through setUI: the prepare list at once.
  h.view->setUI();
  EXPECT_EQ(activity.listOrder, ListOrder::Prepare);
  EXPECT_DOUBLE_EQ(h.view->content->windowOffset(), 0);
}

// Edit mode: the shift, the markers, the count and look of the delete bar,
// and Cancel, which clears the selection and deletes nothing.
TEST_F(ManagerTest, EditModeSelectsAndCancels) {
  auto items = signIn({lesson(1, {recording("a", {patterned(8 * 1024, 1), Mode::Whole}),
                                  recording("b", {patterned(8 * 1024, 2), Mode::Whole}),
                                  recording("c", {patterned(8 * 1024, 3), Mode::Whole})})});
  auto& h = show();
  auto& title = *h.view->title;
  auto& bar = *h.deletePanel;

  // An empty list: the count 0, the invalid icon, the grey label.
  harness->tap(*title.editButton);
  EXPECT_TRUE(activity.prepareEdit);
  EXPECT_TRUE(activity.nowBusy);
  EXPECT_FALSE(title.editButton->visible);
  EXPECT_TRUE(title.cancelButton->visible);
  EXPECT_EQ(bar.label->text, "删除(0)");
  EXPECT_EQ(bar.icon->showState, 0);
  EXPECT_EQ(bar.label->format.color, DeletePanel::EmptyColor);
  harness->step(activity.fastTween + 1);
  EXPECT_FALSE(activity.nowBusy);
  EXPECT_DOUBLE_EQ(h.list().clipOffset(), -75);
  harness->tap(*title.cancelButton);
  harness->step(activity.fastTween + 1);
  EXPECT_FALSE(activity.prepareEdit);
  EXPECT_DOUBLE_EQ(h.list().clipOffset(), 0);

  // Three stopped items in the prepare list.
  for (const char* n : {"a", "b", "c"}) {
    items[n]->loadState = LoadState::Stopped;
    DataBaseParse::sortOn(activity.prepareResources, items[n]);
  }
  h.view->resourceRefresh();
  ASSERT_EQ(h.list().resourcePanels.size(), 3u);
  harness->tap(*title.editButton);
  harness->step(activity.fastTween + 1);
  auto& rows = h.list().resourcePanels;
  tapRow(*rows[0]);
  tapRow(*rows[2]);
  EXPECT_EQ(bar.label->text, "删除(2)");
  tapRow(*rows[0]);
  EXPECT_EQ(bar.label->text, "删除(1)");
  EXPECT_EQ(bar.icon->showState, 1);
  EXPECT_EQ(bar.label->format.color, DeletePanel::CountColor);
  EXPECT_EQ(rows[0]->marker->showState, 0);
  EXPECT_EQ(rows[2]->marker->showState, 1);
  // Edit taps neither restart nor stop anything.
  for (const char* n : {"a", "b", "c"}) EXPECT_EQ(items[n]->loadState, LoadState::Stopped);
  EXPECT_FALSE(downLoadControl().isLoading);
  // Rows rebuilt in edit mode draw their markers from the selection.
  h.view->resourceRefresh();
  EXPECT_EQ(h.list().resourcePanels[2]->marker->showState, 1);
  EXPECT_EQ(h.list().resourcePanels[0]->marker->showState, 0);

  // The pressed look of the bar.
  double restY = bar.label->y;
  bar.changeState(1);
  EXPECT_TRUE(bar.downFace->visible);
  EXPECT_DOUBLE_EQ(bar.label->y, restY + 1);
  bar.changeState(0);
  EXPECT_TRUE(bar.upFace->visible);
  EXPECT_DOUBLE_EQ(bar.label->y, restY);

  harness->tap(*title.cancelButton);
  harness->step(activity.fastTween + 1);
  EXPECT_FALSE(activity.prepareEdit);
  EXPECT_FALSE(activity.nowBusy);
  EXPECT_EQ(activity.prepareResources.size(), 3u);
  for (const auto& r : activity.prepareResources) EXPECT_FALSE(r->selected);
  EXPECT_DOUBLE_EQ(h.list().clipOffset(), 0);
}

// The deletion: the running item is stopped and the next one starts, the
// items become "not downloaded" in memory and in the database (their dates
// kept), their files are gone, and nothing outside the storage folder is
// touched, also not through a link.
TEST_F(ManagerTest, DeletionStopsRemovesAndTouchesNothingElse) {
  ServedFile page{patterned(16 * 1024, 7), Mode::Whole};
  ServedFile brokenPage{"", Mode::Missing};
  FeedDeck part = deck("part", 3, page);
  part.pages[2].url = server.put("/files/course/part/3.png", brokenPage);
  FeedDeck linked = deck("linked", 1, page);
  auto items =
      signIn({lesson(1,
                     {recording("run", {patterned(256 * 1024, 1), Mode::Whole, 4 * 1024, 0, true}),
                      recording("next", {patterned(8 * 1024, 2), Mode::Whole}),
                      {"escape", 8, "http://../escape.mp3"}},
                     {part, linked})});
  // part stops at its third page; linked is downloaded, then its page swapped for a link.
  queue(items["part"]);
  queue(items["linked"]);
  ASSERT_TRUE(pump([&] { return downloadsIdle(); }));
  ASSERT_EQ(items["part"]->loadState, LoadState::Stopped);
  ASSERT_EQ(items["linked"]->loadState, LoadState::Loaded);
  auto pagePath = [&](const std::shared_ptr<Resource>& r, size_t i) {
    return fs::path(documents) / *DownLoadControl::storagePath((*r->images)[i]->url);
  };
  ASSERT_TRUE(fs::exists(pagePath(items["part"], 0)));
  ASSERT_TRUE(fs::exists(pagePath(items["part"], 1)));
  fs::path victim = fs::path(documents) / "victim.png";
  std::ofstream(victim) << "not courseware";
  fs::remove(pagePath(items["linked"], 0));
  fs::create_symlink(victim, pagePath(items["linked"], 0));
  std::ofstream(fs::path(documents) / "escape.mp3") << "outside";
  items["escape"]->loadState = LoadState::Stopped;
  DataBaseParse::sortOn(activity.prepareResources, items["escape"]);

  queue(items["run"]);
  queue(items["next"]);
  ASSERT_EQ(downLoadControl().nowResource, items["run"]);
  std::string partDate = resourceRow("part").getText("dateDate");
  auto& h = show();
  harness->tap(*h.view->title->editButton);
  harness->step(activity.fastTween + 1);
  for (const auto& row : h.list().resourcePanels) {
    const std::string& n = row->resource->name;
    if (n == "run" || n == "part" || n == "escape") tapRow(*row);
  }
  EXPECT_EQ(h.deletePanel->label->text, "删除(3)");
  auto outsideBefore = filesBelow(".");
  auto storageBefore = filesBelow("Quorvia");

  harness->tap(*h.deletePanel);
  EXPECT_FALSE(activity.prepareEdit);
  EXPECT_TRUE(activity.nowBusy);
  EXPECT_EQ(downLoadControl().nowResource, items["next"]) << "the next item starts";
  for (const char* n : {"run", "part", "escape"}) {
    SCOPED_TRACE(n);
    EXPECT_EQ(items[n]->loadState, LoadState::NotLoaded);
    EXPECT_FALSE(items[n]->selected);
    EXPECT_EQ(storedState(n), 0);
  }
  EXPECT_EQ(resourceRow("part").getText("dateDate"), partDate) << "only the state changes";
  ASSERT_EQ(activity.prepareResources.size(), 1u);
  EXPECT_EQ(activity.prepareResources[0], items["next"]);
  EXPECT_FALSE(fs::exists(pagePath(items["part"], 0)));
  EXPECT_FALSE(fs::exists(pagePath(items["part"], 1)));
  // Only the two stored pages went; everything outside the storage folder stays.
  auto storageAfter = filesBelow("Quorvia");
  // (The next item may already have arrived: only what went is compared.)
  std::set<std::string> gone;
  std::set_difference(storageBefore.begin(), storageBefore.end(), storageAfter.begin(),
                      storageAfter.end(), std::inserter(gone, gone.begin()));
  EXPECT_EQ(gone.size(), 2u);
  for (size_t i : {0u, 1u}) {
    EXPECT_EQ(gone.count(fs::relative(pagePath(items["part"], i), documents).string()), 1u);
  }
  EXPECT_TRUE(fs::exists(fs::path(documents) / "escape.mp3"));
  // The list was rebuilt at once, and slides back before the lock is released.
  EXPECT_EQ(h.list().resourcePanels.size(), 1u);
  EXPECT_EQ(h.deletePanel->label->text, "删除(0)");
  harness->step(activity.fastTween + 1);
  EXPECT_FALSE(activity.nowBusy);
  EXPECT_DOUBLE_EQ(h.list().clipOffset(), 0);
  EXPECT_TRUE(h.view->title->editButton->visible);

  // The local list: the downloaded deck whose page became a link, and a
  // recording the player holds.
  server.release();
  ASSERT_TRUE(pump([&] { return downloadsIdle(); }));
  ASSERT_EQ(items["next"]->loadState, LoadState::Loaded);
  activity.soundResource = items["next"];
  harness->tap(*h.view->content->subheadPanel->halves[1]);
  harness->step(activity.slowTween + 1);
  harness->tap(*h.view->title->editButton);
  harness->step(activity.fastTween + 1);
  for (const auto& row : h.list().resourcePanels) tapRow(*row);
  harness->tap(*h.deletePanel);
  harness->step(activity.fastTween + 1);
  EXPECT_TRUE(activity.localResources.empty());
  EXPECT_FALSE(activity.soundResource) << "the player let go of the deleted recording";
  EXPECT_FALSE(
      fs::exists(fs::path(documents) / *DownLoadControl::storagePath(*items["next"]->url)));
  EXPECT_FALSE(fs::is_symlink(pagePath(items["linked"], 0)));
  EXPECT_TRUE(fs::exists(victim)) << "the link went, not what it pointed to";
  auto outsideAfter = filesBelow(".");
  for (const auto& f : outsideBefore) {
    if (f.rfind("Quorvia/", 0) != 0) {
      EXPECT_TRUE(outsideAfter.count(f)) << f;
    }
  }
  EXPECT_TRUE(h.list().noResource);

  // A deleted item can be downloaded again, as the lesson detail does it.
  ASSERT_EQ(items["next"]->loadState, LoadState::NotLoaded);
  queue(items["next"]);
  ASSERT_TRUE(pump([&] { return downloadsIdle(); }));
  EXPECT_EQ(items["next"]->loadState, LoadState::Loaded);
  EXPECT_EQ(storedState("next"), 9);
  EXPECT_TRUE(fs::exists(fs::path(documents) / *DownLoadControl::storagePath(*items["next"]->url)));
}

// A tap on the bar with nothing selected only leaves edit mode; one while a
// motion runs is ignored.
TEST_F(ManagerTest, EmptySelectionOnlyLeavesEditMode) {
  auto items = signIn({lesson(1, {recording("a", {patterned(8 * 1024, 1), Mode::Whole})})});
  queue(items["a"]);
  ASSERT_TRUE(pump([&] { return downloadsIdle(); }));
  auto& h = show();
  harness->tap(*h.view->content->subheadPanel->halves[1]);
  harness->step(activity.slowTween + 1);
  std::string before = snapshot();
  auto files = filesBelow("Quorvia");
  harness->tap(*h.view->title->editButton);
  tapRow(*h.list().resourcePanels[0]);
  harness->tap(*h.deletePanel);  // the list is still moving: ignored
  EXPECT_TRUE(activity.prepareEdit);
  harness->step(activity.fastTween + 1);
  tapRow(*h.list().resourcePanels[0]);  // deselected again
  harness->tap(*h.deletePanel);
  harness->step(activity.fastTween + 1);
  EXPECT_FALSE(activity.prepareEdit);
  EXPECT_FALSE(activity.nowBusy);
  EXPECT_EQ(activity.localResources.size(), 1u);
  EXPECT_EQ(items["a"]->loadState, LoadState::Loaded);
  EXPECT_EQ(snapshot(), before);
  EXPECT_EQ(filesBelow("Quorvia"), files);
  EXPECT_DOUBLE_EQ(h.list().clipOffset(), 0);
}

// Only the list in front is counted and deleted.
TEST_F(ManagerTest, SelectionsOfTheOtherListAreLeftAlone) {
  auto waiting = plainItem("pdf", 3);
  auto local = plainItem("audio", 9);
  waiting->selected = true;
  activity.prepareResources = {waiting};
  activity.localResources = {local};
  activity.listOrder = ListOrder::Local;
  DeletePanel bar(activity, courseware(), 640, kTabBar);
  EXPECT_EQ(bar.label->text, "删除(0)");
  EXPECT_TRUE(courseware().deleteSelected().empty());
  EXPECT_EQ(activity.prepareResources.size(), 1u);
  EXPECT_EQ(waiting->loadState, LoadState::Stopped);
  EXPECT_TRUE(waiting->selected);
  local->selected = true;
  bar.setCount();
  EXPECT_EQ(bar.label->text, "删除(1)");
  EXPECT_EQ(courseware().deleteSelected().size(), 1u);
  EXPECT_TRUE(activity.localResources.empty());
  EXPECT_EQ(activity.prepareResources.size(), 1u);
}

// The network notice: 10 seconds after the view shows with pending items, back
// with the new picture for another 10 seconds when the network changes; none
// for an empty prepare list.
TEST_F(ManagerTest, NetworkNotice) {
  auto items = signIn({lesson(1, {recording("a", {patterned(8 * 1024, 1), Mode::Whole})})});
  activity.networkType = NetworkTypeManager::Wifi;
  {
    auto& h = show();
    auto& title = *h.view->title;
    ASSERT_TRUE(title.notice);
    EXPECT_DOUBLE_EQ(title.notice->y, title.noticeHiddenY()) << "nothing pending";
    EXPECT_FALSE(title.noticeWatching());
  }
  items["a"]->loadState = LoadState::Stopped;
  activity.prepareResources.push_back(items["a"]);
  auto& h = show();
  auto& title = *h.view->title;
  EXPECT_EQ(title.notice->showState, 1);
  EXPECT_DOUBLE_EQ(title.notice->y, 0);
  harness->advance(9000);
  harness->step();
  EXPECT_DOUBLE_EQ(title.notice->y, 0);
  harness->advance(1200);
  harness->step(activity.fastTween + 1);
  EXPECT_DOUBLE_EQ(title.notice->y, title.noticeHiddenY());
  activity.networkType = NetworkTypeManager::Mobile;
  harness->step(activity.fastTween + 1);
  EXPECT_EQ(title.notice->showState, 0);
  EXPECT_DOUBLE_EQ(title.notice->y, 0);
  harness->advance(9000);
  harness->step();
  EXPECT_DOUBLE_EQ(title.notice->y, 0) << "another 10 seconds from the change";
  harness->advance(1200);
  harness->step(activity.fastTween + 1);
  EXPECT_DOUBLE_EQ(title.notice->y, title.noticeHiddenY());
  // Another view takes the screen: the watcher ends.
  activity.viewName = ViewTypeManager::MorePanel;
  harness->step();
  EXPECT_FALSE(title.noticeWatching());
}

// The last pending item leaves the prepare list (deleted here): the notice
// goes at once, not at the end of its 10 seconds, and hears no more changes.
TEST_F(ManagerTest, NetworkNoticeGoesWithTheLastPendingItem) {
  auto items = signIn({lesson(1, {recording("a", {patterned(8 * 1024, 1), Mode::Whole})})});
  activity.networkType = NetworkTypeManager::Wifi;
  items["a"]->loadState = LoadState::Stopped;
  activity.prepareResources.push_back(items["a"]);
  auto& h = show();
  auto& title = *h.view->title;
  ASSERT_DOUBLE_EQ(title.notice->y, 0);
  activity.listOrder = ListOrder::Prepare;
  items["a"]->selected = true;
  ASSERT_EQ(courseware().deleteSelected().size(), 1u);
  harness->step(activity.fastTween + 1);
  EXPECT_DOUBLE_EQ(title.notice->y, title.noticeHiddenY());
  EXPECT_FALSE(title.noticeWatching());
  activity.networkType = NetworkTypeManager::Mobile;
  harness->step(activity.fastTween + 1);
  EXPECT_DOUBLE_EQ(title.notice->y, title.noticeHiddenY());
}

TEST(ManagerNotice, NoneWhereInterfacesCannotBeListed) {
  rt::testing::HarnessOptions options;
  options.networkType = "unsupported";
  rt::testing::Harness h(options);
  Activity activity;
  TitlePanel title(activity, 640, TitlePanel::Height);
  EXPECT_FALSE(title.notice);
}

// Screens of the manager against their references; QUORVIA_SCREEN_DIR names
// where copies for looking at go.
void ManagerTest::shoot(int w, int hgt) {
  const char* dir = std::getenv("QUORVIA_SCREEN_DIR");
  // The same documents on a screen of this size.
  dropDownLoadControl();
  DataBaseControl::resetInstance();
  harness.reset();
  rt::testing::HarnessOptions options;
  options.documentsDirectory = documents;
  options.width = w;
  options.height = hgt;
  harness = std::make_unique<rt::testing::Harness>(options);
  setLocalNow(2026, 3, 10, 10, 0, 0);

  std::string tag = std::to_string(w) + "x" + std::to_string(hgt);
  auto shot = [&](const std::string& name, const char* copyDir) {
    EXPECT_TRUE(matchesReference(harness->render(), "view", name));
    if (copyDir) harness->screenshot(std::string(copyDir) + "/" + name + ".png");
  };
  auto items =
      signIn({lesson(1,
                     {// 30 % arrives, then the rest waits: the bar stands still.
                      recording("a", {patterned(300 * 1024, 1), Mode::Whole, 90 * 1024, 0, true}),
                      recording("b", {patterned(20 * 1024, 2), Mode::Whole})},
                     {deck("d", 3, {patterned(9 * 1024, 3), Mode::Whole}),
                      deck("e", 2, {patterned(9 * 1024, 4), Mode::Whole})}),
              lesson(2, {recording("c", {patterned(9 * 1024, 5), Mode::Whole})})});
  queue(items["c"]);
  queue(items["e"]);
  ASSERT_TRUE(pump([&] { return downloadsIdle(); }));
  queue(items["a"]);
  queue(items["b"]);
  queue(items["d"]);
  downLoadControl().deleteResource(items["d"]);
  activity.networkType = NetworkTypeManager::Wifi;
  auto& h = show(w, hgt);
  ASSERT_TRUE(pump([&] { return items["a"]->progress >= 30; }));
  ASSERT_EQ(items["a"]->progress, 30);
  harness->step();
  shot("manager-downing-" + tag, dir);
  harness->tap(*h.view->content->subheadPanel->halves[1]);
  harness->step(activity.slowTween + 2);
  shot("manager-downed-" + tag, dir);
  harness->tap(*h.view->title->editButton);
  harness->step(activity.fastTween + 2);
  h.deletePanel->y = hgt - kTabBar;
  tapRow(*h.list().resourcePanels[0]);
  harness->step();
  shot("manager-edit-" + tag, dir);
  // The empty local list after the deletion.
  tapRow(*h.list().resourcePanels[1]);
  harness->tap(*h.deletePanel);
  harness->step(activity.fastTween + 2);
  shot("manager-deleted-" + tag, dir);
}

// A transfer from a silent service: after 10 s without a byte its row shows
// "等待网络..." in place of the bar, until bytes come again.
TEST_F(ManagerTest, ASilentTransferShowsWaitingForTheNetworkInItsRow) {
  // Half a second of real silence here instead of ten.
  struct Shorter {
    int64_t kept = DownLoadControl::stallMs;
    Shorter() { DownLoadControl::stallMs = 500; }
    ~Shorter() { DownLoadControl::stallMs = kept; }
  } shorter;
  for (auto [w, hgt] : {std::pair{640, 1136}, std::pair{480, 800}}) {
    SCOPED_TRACE(std::to_string(w) + "x" + std::to_string(hgt));
    host.reset();
    dropDownLoadControl();
    DataBaseControl::resetInstance();
    harness.reset();
    rt::testing::HarnessOptions options;
    options.documentsDirectory = documents;
    options.width = w;
    options.height = hgt;
    harness = std::make_unique<rt::testing::Harness>(options);
    setLocalNow(2026, 3, 10, 10, 0, 0);
    server.holdAgain();
    ServedFile held{patterned(300 * 1024, w), Mode::Whole, 16 * 1024};
    held.hold = true;
    auto items = signIn({lesson(1, {recording("held" + std::to_string(w), held),
                                    recording("next" + std::to_string(w), {patterned(1000)})})});
    auto item = items["held" + std::to_string(w)];
    queue(item);
    queue(items["next" + std::to_string(w)]);
    show(w, hgt);
    ASSERT_TRUE(pump([&] { return item->progress > 0; }));
    harness->step();
    auto* found = harness->findType<LoadingResourcePanel>(
        [&](LoadingResourcePanel& r) { return r.resource == item; });
    ASSERT_TRUE(found) << storedLoadState(item->loadState);
    auto& row = *found;
    EXPECT_FALSE(row.waitText->visible);
    std::this_thread::sleep_for(std::chrono::milliseconds(700));
    harness->advance(600);
    harness->step();
    EXPECT_TRUE(row.waitText->visible);
    EXPECT_FALSE(row.progressBar->visible);
    EXPECT_EQ(row.waitText->text, "等待网络...");
    harness->screenshot(std::string(QUORVIA_TEST_DATA_DIR) + "/shots/manager-waiting-" +
                        std::to_string(w) + "x" + std::to_string(hgt) + ".png");
    server.release();
    ASSERT_TRUE(
        pump([&] { return item->loadState == LoadState::Loaded || row.progressBar->visible; }));
    EXPECT_FALSE(row.waitText->visible);
    ASSERT_TRUE(pump([&] { return downloadsIdle(); }));
  }
}

TEST_F(ManagerTest, ScreensPhone) { shoot(640, 1136); }
TEST_F(ManagerTest, ScreensNarrow) { shoot(480, 800); }

}  // namespace
}  // namespace quorvia::testing
