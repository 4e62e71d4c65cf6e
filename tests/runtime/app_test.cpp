/*
 * Drives an application through a test harness and checks its frame callbacks, timers, waiting,
 * local time, files, shutdown and services. A test registers callbacks, moves frames or the clock
 * forward by hand, then compares what the callbacks recorded in local variables. The application
 * lives as long as its harness, so the scope of the harness decides when services are destroyed.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <string>
#include <thread>
#include <vector>

#include "runtime/io/Files.h"
#include "runtime/testing/Harness.h"

using namespace rt;

TEST(FrameSignal, OrderOfLatestSubscriptionAndUnsubscribingDuringAFrame) {
  rt::testing::Harness h;
  std::vector<std::string> log;
  Connection a, b, c;
  a = h.app().onFrame([&] { log.push_back("a"); });
  // Captures c by reference, so the connection assigned further down is the one this callback
  // ends.
  b = h.app().onFrame([&] {
    log.push_back("b");
    c.disconnect();  // c has not run yet in this frame and must not
  });
  c = h.app().onFrame([&] { log.push_back("c"); });
  h.step();
  EXPECT_EQ(log, (std::vector<std::string>{"a", "b"}));

  log.clear();
  // The assignment also ends the older subscription held in a; otherwise the next frame would log
  // "a" twice.
  a = h.app().onFrame([&] { log.push_back("a"); });  // subscribing again moves it last
  h.step();
  EXPECT_EQ(log, (std::vector<std::string>{"b", "a"}));
}

TEST(Timers, OneShotAndPeriodicOnTheTestClock) {
  rt::testing::Harness h;
  std::vector<int64_t> fired;
  // The one-shot stores its time negated, which tells it apart from the interval in the shared
  // list.
  auto once = h.app().clock().setTimeout(100, [&] { fired.push_back(-h.clock().nowMs()); });
  auto every = h.app().clock().setInterval(40, [&] { fired.push_back(h.clock().nowMs()); });
  h.advance(130);
  // A callback sees the time it was due, not the end of the advance: 40, 80, 100 and 120 although
  // the clock goes straight to 130.
  EXPECT_EQ(fired, (std::vector<int64_t>{40, 80, -100, 120}));
  every.disconnect();
  h.advance(200);
  EXPECT_EQ(fired.size(), 4u);

  // Frames move the clock by 1000 / 24 ms each.
  int64_t t0 = h.clock().nowMs();
  h.step(24);
  // 1000 / 24 is not whole, so the fractions have to carry over: 24 frames of 41 ms would give
  // 984, of 42 ms 1008.
  EXPECT_EQ(h.clock().nowMs() - t0, 1000);
}

// A result from another thread: a bound of 3 frames does not cut the wait
// short while real time remains, and a condition that never holds ends after
// both bounds, its frames all run.
TEST(Harness, WaitUntilGivesOtherThreadsRealTime) {
  rt::testing::Harness h;
  std::atomic<bool> done{false};
  std::thread worker([&] {
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    done = true;
  });
  EXPECT_TRUE(h.waitUntil([&] { return done.load(); }, 3, 20000));
  // The check above is an EXPECT so that this line is reached on failure too; destroying a
  // joinable std::thread ends the process.
  worker.join();

  int64_t frames = h.app().frameCount();
  EXPECT_FALSE(h.waitUntil([] { return false; }, 50, 10));
  EXPECT_GE(h.app().frameCount() - frames, 50);
}

TEST(Clock, LocalDateTimeRoundTrip) {
  LocalDateTime t{2026, 12, 23, 18, 30, 5, 250};
  LocalDateTime back = LocalDateTime::fromEpochMs(t.toEpochMs());
  EXPECT_EQ(back.year, 2026);
  EXPECT_EQ(back.month, 12);
  EXPECT_EQ(back.day, 23);
  EXPECT_EQ(back.hour, 18);
  EXPECT_EQ(back.minute, 30);
  EXPECT_EQ(back.second, 5);
  EXPECT_EQ(back.millisecond, 250);
  EXPECT_EQ(back.weekday(), 3);  // a Wednesday

  rt::testing::Harness h;
  h.clock().setLocalTime(t);
  EXPECT_EQ(h.app().clock().localTime().hour, 18);
}

TEST(Files, WholeFileReadWriteWithMissingFoldersAndNoEscape) {
  rt::testing::Harness h;
  Files& f = h.app().files();
  EXPECT_FALSE(f.exists("Quorvia/a/b/c.bin"));
  EXPECT_FALSE(f.read("Quorvia/a/b/c.bin").has_value());
  std::vector<uint8_t> bytes{0, 1, 2, 255};
  ASSERT_TRUE(f.write("Quorvia/a/b/c.bin", bytes));
  EXPECT_EQ(*f.read("Quorvia/a/b/c.bin"), bytes);
  EXPECT_EQ(*f.size("Quorvia/a/b/c.bin"), 4u);
  // Replaces the four bytes with six bytes of UTF-8, so a longer text must overwrite the old
  // content.
  ASSERT_TRUE(f.write("Quorvia/a/b/c.bin", std::string("再见")));
  EXPECT_EQ(*f.readText("Quorvia/a/b/c.bin"), "再见");
  // A finished write leaves no ".part" file beside its target.
  EXPECT_FALSE(f.exists("Quorvia/a/b/c.bin.part"));
  EXPECT_TRUE(f.remove("Quorvia/a/b/c.bin"));
  EXPECT_FALSE(f.exists("Quorvia/a/b/c.bin"));

  // Climbing out, an absolute path, backslashes and an empty name are refused both when resolving
  // and when writing.
  for (const char* bad : {"../x", "a/../../x", "/etc/passwd", "a\\..\\x", ""}) {
    EXPECT_FALSE(f.resolve(bad).has_value()) << bad;
    EXPECT_FALSE(f.write(bad, bytes)) << bad;
  }
}

TEST(Application, BackgroundNoticeOpeningAnAddressAndEnding) {
  rt::testing::Harness h;
  int notices = 0;
  auto a = h.app().onDeactivate([&] { ++notices; });
  auto b = h.stage().on(EventType::Deactivate, [&](Event&) { ++notices; });
  h.app().sendDeactivate();
  // One notice comes from the application's signal and one from the stage event.
  EXPECT_EQ(notices, 2);

  // Headless, an address is only recorded, never handed to a program.
  h.app().openUrl("http://127.0.0.1/q.apk; rm -rf ~");
  EXPECT_EQ(h.app().openedUrls, (std::vector<std::string>{"http://127.0.0.1/q.apk; rm -rf ~"}));

  int frames = 0;
  auto c = h.app().onFrame([&] {
    // Quitting in frame 3 ends the run long before its limit of 100 frames and supplies the return
    // value.
    if (++frames == 3) h.app().quit(7);
  });
  EXPECT_EQ(h.app().run(100), 7);
  EXPECT_EQ(frames, 3);
}

// A service records what happens to it, for the test below.
struct RecordingService {
  RecordingService(std::string name, std::vector<std::string>& log)
      : name(std::move(name)), log(log) {
    // The parameter hides the member and has already been moved from, so the member must be named
    // through this.
    log.push_back("made " + this->name);
  }
  ~RecordingService() {
    // Still inside its application, which can be reached while it goes.
    log.push_back("gone " + name + (Application::exists() ? " in its application" : ""));
  }
  std::string name;
  // Held by reference, so the log has to outlive the application that owns the service.
  std::vector<std::string>& log;
};
// Services are looked up by type, hence two distinct types with the same behaviour.
struct FirstService : RecordingService {
  using RecordingService::RecordingService;
};
struct SecondService : RecordingService {
  using RecordingService::RecordingService;
};

TEST(Application, ServicesAreMadeOnceKeptByTheirApplicationAndGoWithIt) {
  std::vector<std::string> log;
  auto first = [&] { return std::make_unique<FirstService>("first", log); };
  auto second = [&] { return std::make_unique<SecondService>("second", log); };
  {
    rt::testing::Harness h;
    FirstService& a = h.app().service<FirstService>(first);
    // The second request returns the same object without calling the factory, or the log would
    // hold another "made first".
    EXPECT_EQ(&h.app().service<FirstService>(first), &a);
    h.app().service<SecondService>(second);
    h.app().dropService<SecondService>();
    EXPECT_EQ(h.app().findService<SecondService>(), nullptr);
    h.app().service<SecondService>(second);
  }
  // Dropping destroys the second service at once and lets it be made anew; at the end the services
  // go in reverse order of making.
  EXPECT_EQ(log, (std::vector<std::string>{
                     "made first", "made second", "gone second in its application", "made second",
                     "gone second in its application", "gone first in its application"}));
  // A later application makes its own.
  rt::testing::Harness later;
  EXPECT_EQ(later.app().findService<FirstService>(), nullptr);
  later.app().service<FirstService>(first);
  EXPECT_EQ(log.back(), "made first");
}
