// What the root sends to the service at start-up, against a local server.
#include <gtest/gtest.h>
#include <httplib.h>

#include "support/ServerThread.h"

#include <mutex>
#include <nlohmann/json.hpp>
#include <thread>
#include <vector>

#include "QuorviaForAndroid.h"
#include "object/Activity.h"
#include "object/EventManager.h"
#include "object/SendEvent.h"
#include "runtime/net/HttpClient.h"
#include "runtime/testing/Harness.h"
#include "util/DataBaseControl.h"
#include "util/DownLoadControl.h"
#include "view/IntroducePanel.h"
#include "view/UpdatePanel.h"

using quorvia::GestureTypeManager;
using quorvia::ListOrder;
using quorvia::LoadState;
using quorvia::NetworkTypeManager;
using quorvia::PanelOrder;
using quorvia::ViewOrder;
using quorvia::ViewTypeManager;

using quorvia::Activity;

namespace {

// Answers the update request and the log record sent at start-up and keeps them in `heard` in
// order of arrival. A request is noted before its answer goes out, so finding it in requests()
// does not mean that the application has the answer yet.
struct Service {
  Service() {
    server.Post("/consul/local/updatexml", [this](const httplib::Request&, httplib::Response& res) {
      note("update");
      if (!endless) {
        res.set_content(updateAnswer, "text/xml");
        return;
      }
      // An answer without end (bounded here at 64 MB).
      res.set_chunked_content_provider("text/xml", [block = std::string(64 * 1024, '9')](
                                                       size_t offset, httplib::DataSink& sink) {
        // The body opens a version element, 17 characters with its parent, and never closes it:
        // blocks of 64 KB of nines follow. After 1024 blocks the offset is past 64 MB and done()
        // ends the chunks.
        if (offset == 0) sink.write("<update><version>", 17);
        if (offset >= (size_t{64} << 20)) {
          sink.done();
          return true;
        }
        return sink.write(block.data(), block.size());
      });
    });
    server.Post("/phoneApp/recordLog", [this](const httplib::Request& req, httplib::Response& res) {
      note("record:" + req.get_param_value("sendObject"));
      res.set_content("0", "text/plain");
    });
    port = thread.start(server);
  }
  // Members declared after the server and the thread, such as the mutex and `heard`, are destroyed
  // before them, so serving has to end here, while the data the handlers use still exists.
  ~Service() { thread.stop(); }
  void note(const std::string& s) {
    std::lock_guard<std::mutex> g(lock);
    heard.push_back(s);
  }
  std::vector<std::string> requests() {
    std::lock_guard<std::mutex> g(lock);
    return heard;
  }
  std::string base() const { return "http://127.0.0.1:" + std::to_string(port); }

  httplib::Server server;
  quorvia::testsupport::ServerThread thread;
  int port = 0;
  std::mutex lock;
  std::vector<std::string> heard;
  std::string updateAnswer = "<update><version>1.05</version><url>http://x/q.apk</url></update>";
  bool endless = false;
};

// Building this and starting the application are separate steps, so that a test can store a
// version in the database in between. The Service is declared first in each test and is therefore
// destroyed last, after the application.
struct Started {
  explicit Started(Service& s)
      : h({.settings = {{"serviceBaseUrl", s.base()},
                        {"startLogUrl", s.base() + "/phoneApp/recordLog"}}}) {
    quorvia::DataBaseControl::resetInstance();
  }
  ~Started() {
    h.stage().removeChildren();
    quorvia::DataBaseControl::resetInstance();
  }
  void start() {
    root = rt::make<quorvia::QuorviaForAndroid>();
    h.stage().addChild(root);
  }
  // Runs frames while the requests travel (bounded in frames and real time).
  bool waitFor(Service& s, size_t count) {
    return h.waitUntil([&] { return s.requests().size() >= count; }, 400);
  }
  rt::testing::Harness h;
  std::shared_ptr<quorvia::QuorviaForAndroid> root;
};

}  // namespace

TEST(StartupRequests, FirstStartSendsThemOnlyAfterTheIntroductionsStart) {
  Service service;
  Started app(service);
  app.start();
  app.h.step(20);
  EXPECT_TRUE(service.requests().empty());

  app.root->introducePanel->startClick();
  ASSERT_TRUE(app.waitFor(service, 2));
  auto heard = service.requests();
  // The two requests may arrive in either order; sorting puts "record:" before "update". The
  // record's JSON begins after the 7 characters of that prefix.
  std::sort(heard.begin(), heard.end());
  EXPECT_EQ(heard[1], "update");
  auto record = nlohmann::json::parse(heard[0].substr(7));
  EXPECT_EQ(
      record,
      (nlohmann::json{
          {"user", "0"}, {"operation", "start"}, {"platform", "android"}, {"version", "1.04"}}));
  // The announced 1.05 is newer: the notice shows it once the answer is back.
  ASSERT_TRUE(app.h.waitUntil([&] { return app.root->updatePanel != nullptr; }, 100));
  EXPECT_EQ(app.root->updatePanel->url, "http://x/q.apk");
}

TEST(StartupRequests, LaterStartsSendThemAtOnceAndAnOlderVersionShowsNothing) {
  Service service;
  // Equal to the running version, which the record in the test above gives as 1.04, and so not
  // newer.
  service.updateAnswer = "<update><version>1.04</version><url>http://x/q.apk</url></update>";
  Started app(service);
  // Storing the running version marks the introduction as done, so it must come before start();
  // otherwise the requests would wait for the introduction, as in the test above.
  quorvia::DataBaseControl::getInstance().replaceVersion(quorvia::Activity().version);
  app.start();
  ASSERT_TRUE(app.root->panelsBuilt());
  ASSERT_TRUE(app.waitFor(service, 2));
  app.h.step(5);
  EXPECT_EQ(app.root->updatePanel, nullptr);
}

TEST(StartupRequests, NoServiceMeansNoNoticeAndNoMessage) {
  Service service;
  Started app(service);
  // The application keeps the configured addresses, so its requests go to a port whose server has
  // been stopped.
  service.server.stop();
  quorvia::DataBaseControl::getInstance().replaceVersion(quorvia::Activity().version);
  app.start();
  app.h.step(30);
  EXPECT_EQ(app.root->updatePanel, nullptr);
  EXPECT_FALSE(app.root->activity.nowBusy);
}

// What a lying service may answer: versions and addresses beyond any real
// one, an answer without end. None shows a notice or holds up the frames; a
// version of 32 characters and an address of 2048 still do.
TEST(StartupRequests, OverlongUpdateAnswersAreNoUpdate) {
  auto answer = [](const std::string& version, const std::string& url) {
    return "<update><version>" + version + "</version><url>" + url + "</url></update>";
  };
  const std::string url2048 = "http://x/" + std::string(2048 - 9, 'a');
  struct Case {
    const char* what;
    std::string answer;
    bool endless;
    bool shown;
  };
  // The long versions begin with 1.5 or 9 and would count as newer than 1.04, so only their length
  // can hold the notice back. "1." with 30 fives is 32 characters, with 31 it is 33.
  const Case cases[] = {
      {"32 characters", answer("1." + std::string(30, '5'), "http://x/q.apk"), false, true},
      {"an address of 2048", answer("1.05", url2048), false, true},
      {"33 characters", answer("1." + std::string(31, '5'), "http://x/q.apk"), false, false},
      {"a version of 5 MB", answer("9" + std::string(5 << 20, '9'), "http://x/q.apk"), false,
       false},
      {"an address of 2049", answer("1.05", url2048 + "a"), false, false},
      {"an answer without end", "", true, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    Service service;
    service.updateAnswer = c.answer;
    service.endless = c.endless;
    Started app(service);
    quorvia::DataBaseControl::getInstance().replaceVersion(quorvia::Activity().version);
    app.start();
    ASSERT_TRUE(app.waitFor(service, 2));
    // The answer has arrived (or failed) once no request is under way.
    ASSERT_TRUE(app.h.waitUntil([&] { return app.h.app().http().active() == 0; }, 400));
    app.h.step(5);
    EXPECT_EQ(app.root->updatePanel != nullptr, c.shown);
    if (c.shown) {
      // The address of 2049 contains url2048 as well, but its row expects no notice and so never
      // gets here.
      const bool longUrl = c.answer.find(url2048) != std::string::npos;
      EXPECT_EQ(app.root->updatePanel->url, longUrl ? url2048 : "http://x/q.apk");
    }
  }
}
