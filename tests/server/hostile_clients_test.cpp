// The service under clients that send large forms, send slowly or never finish, or come in
// crowds: every client gets an answer or is cut off, and a student's sign-in is not kept
// waiting by the others.
#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <poll.h>
#include <sodium.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <cctype>
#include <chrono>
#include <fstream>
#include <thread>

#include "ServiceHarness.h"

namespace quorvia::service::testing {
namespace {

using nlohmann::json;
using Clock = std::chrono::steady_clock;

json oneAccount() {
  return json::parse(R"({
    "teachers": [{"id": 7, "name": "Lily 老师"}],
    "accounts": [{"name": "alice", "password": "pw-alice", "lessons": [
      {"id": 101, "startsIn": 1440, "teacher": 7,
       "course": {"id": 501, "courseTitle": "少儿英语", "classTitle": "Unit1 Lesson1 Hello",
                  "decks": [{"name": "d101", "pages": 2}]}},
      {"id": 102, "startsIn": -1440, "state": 3, "teacher": 7}]}]})");
}

int connectTo(int port) {
  int fd = ::socket(AF_INET, SOCK_STREAM, 0);
  sockaddr_in addr{};
  addr.sin_family = AF_INET;
  addr.sin_port = htons(static_cast<uint16_t>(port));
  addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  if (::connect(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0) {
    ::close(fd);
    return -1;
  }
  return fd;
}

// What the service sends on `fd` until it closes the connection or `limit` passes.
std::string readAll(int fd, std::chrono::milliseconds limit) {
  std::string out;
  const auto until = Clock::now() + limit;
  char buf[4096];
  while (Clock::now() < until) {
    pollfd p{fd, POLLIN, 0};
    int left = static_cast<int>(
        std::chrono::duration_cast<std::chrono::milliseconds>(until - Clock::now()).count());
    if (::poll(&p, 1, std::max(1, left)) <= 0) continue;
    ssize_t n = ::recv(fd, buf, sizeof buf, 0);
    if (n <= 0) break;
    out.append(buf, static_cast<size_t>(n));
  }
  return out;
}

double signInSeconds(const ServiceHarness& harness) {
  const auto began = Clock::now();
  auto doc = harness.signIn(ServiceHarness::signInObject("alice", "pw-alice"));
  EXPECT_EQ(feedLessons(*doc).size(), 2u);
  return std::chrono::duration<double>(Clock::now() - began).count();
}

std::string formEncode(const std::string& s) {
  static const char* hex = "0123456789ABCDEF";
  std::string out;
  for (unsigned char c : s) {
    if (std::isalnum(c)) {
      out += static_cast<char>(c);
    } else {
      out += '%';
      out += hex[c >> 4];
      out += hex[c & 15];
    }
  }
  return out;
}

long peakResidentKiB() {
  std::ifstream in("/proc/self/status");
  std::string word;
  while (in >> word) {
    if (word == "VmHWM:") {
      long kib = 0;
      in >> kib;
      return kib;
    }
  }
  return 0;
}

TEST(HostileClients, ASignInWithEveryKnownLessonTheSettingsAllowAnswersAFeed) {
  ServiceHarness harness(oneAccount());
  json known = json::array();
  for (int id = 1000; id < 1000 + 198; ++id)
    known.push_back({{"id", id}, {"lastUpdateTime", "Tue Dec 22 2026 7:04:09 PM"}});
  auto obj = ServiceHarness::signInObject("alice", "pw-alice", 99, 99, known);
  ASSERT_GT(obj.dump().size(), 8192u) << "the form must pass the old 8 KiB limit";
  auto doc = harness.signIn(obj);
  // Both lessons are new to the device; the 198 it knows are gone from the service.
  int added = 0, removed = 0;
  for (const auto& l : feedLessons(*doc)) (l.type == 3 ? removed : added)++;
  EXPECT_EQ(added, 2);
  EXPECT_EQ(removed, 198);

  // Past the limit: a clear refusal as soon as the head announces it, and the service goes on
  // answering.
  int fd = connectTo(harness.port());
  const std::string head =
      "POST /consul/local/login HTTP/1.1\r\nHost: x\r\nContent-Type: "
      "application/x-www-form-urlencoded\r\nContent-Length: 1100000\r\n\r\nobj=xxxx";
  ::send(fd, head.data(), head.size(), MSG_NOSIGNAL);
  const std::string refusal = readAll(fd, std::chrono::milliseconds(3000));
  ::close(fd);
  EXPECT_EQ(refusal.rfind("HTTP/1.1 413", 0), 0u) << refusal;
  EXPECT_NE(refusal.find("request body too large: at most 1048576 bytes"), std::string::npos);
  EXPECT_EQ(feedLessons(*harness.signIn(ServiceHarness::signInObject("alice", "pw-alice"))).size(),
            2u);
}

TEST(HostileClients, SlowAndSilentClientsAreCutOffWithoutDelayingASignIn) {
  ServiceHarness harness(oneAccount(), [](ServiceOptions& o) {
    o.gate.deadline = std::chrono::milliseconds(1500);
    o.gate.idle = std::chrono::milliseconds(1500);
  });
  const double alone = signInSeconds(harness);

  // 50 clients that send their request head a byte every 200 ms, 10 that send nothing.
  std::vector<int> slow, silent;
  for (int i = 0; i < 50; ++i) slow.push_back(connectTo(harness.port()));
  for (int i = 0; i < 10; ++i) silent.push_back(connectTo(harness.port()));
  std::atomic<bool> done{false};
  std::thread trickle([&] {
    const std::string head = "POST /consul/local/login HTTP/1.1\r\nHost: x\r\n";
    for (size_t i = 0; i < head.size() && !done; ++i) {
      for (int fd : slow) ::send(fd, &head[i], 1, MSG_NOSIGNAL);
      std::this_thread::sleep_for(std::chrono::milliseconds(200));
    }
  });
  std::this_thread::sleep_for(std::chrono::milliseconds(300));
  const double crowded = signInSeconds(harness);
  EXPECT_LT(crowded, alone + 1.0) << "alone " << alone << " s, among slow clients " << crowded;

  // Each slow client is answered 408 once its deadline passes; the silent ones are closed.
  for (int fd : slow) {
    std::string got = readAll(fd, std::chrono::milliseconds(4000));
    EXPECT_EQ(got.rfind("HTTP/1.1 408", 0), 0u) << got;
  }
  for (int fd : silent) EXPECT_EQ(readAll(fd, std::chrono::milliseconds(3000)), "");
  done = true;
  trickle.join();
  for (int fd : slow) ::close(fd);
  for (int fd : silent) ::close(fd);
  EXPECT_EQ(feedLessons(*harness.signIn(ServiceHarness::signInObject("alice", "pw-alice"))).size(),
            2u);
}

TEST(HostileClients, RegistrationsInACrowdDoNotDelayASignIn) {
  // Hashing that costs tens of milliseconds each, as real hashing does (a quarter of
  // libsodium's interactive memory, so that a busy test machine is not swamped).
  ServiceHarness harness(oneAccount(), [](ServiceOptions& o) {
    o.pwhashOpsLimit = crypto_pwhash_OPSLIMIT_INTERACTIVE;
    o.pwhashMemLimit = crypto_pwhash_MEMLIMIT_INTERACTIVE / 4;
    o.registrationThrottle.attempts = 0;  // the crowd comes from one address
  });
  const double alone = signInSeconds(harness);
  std::atomic<int> answered{0}, succeeded{0};
  const auto crowdBegan = Clock::now();
  std::vector<std::thread> crowd;
  for (int i = 0; i < 100; ++i) {
    crowd.emplace_back([&, i] {
      auto client = harness.client();
      client->set_read_timeout(120, 0);
      auto res = client->Post("/register/save?fromid=11&projectid=18",
                              httplib::Params{{"action", "register"},
                                              {"telphone", std::to_string(13800000000LL + i)},
                                              {"password", "abc123"},
                                              {"email", "a@b.cn"},
                                              {"ename", "Lucy"}});
      if (res) {
        ++answered;
        if (res->body == "0") ++succeeded;
      }
    });
  }
  std::this_thread::sleep_for(std::chrono::milliseconds(200));
  const double crowded = signInSeconds(harness);
  for (auto& t : crowd) t.join();
  const double crowdSeconds = std::chrono::duration<double>(Clock::now() - crowdBegan).count();
  // A sign-in that waited behind the registrations' hashing would end with the
  // crowd; measured against the crowd on the same machine, so that a busy
  // machine slows both alike.
  EXPECT_LT(crowded, crowdSeconds / 2) << "alone " << alone << " s, among registrations " << crowded
                                       << " s, the crowd " << crowdSeconds << " s";
  EXPECT_EQ(answered, 100);
  EXPECT_EQ(succeeded, 100);
  EXPECT_EQ(readJsonLines(harness.dataDir() / "registrations.jsonl").size(), 100u);

  // The same phone twice at once: one registration, one "-1".
  std::atomic<int> zeros{0}, taken{0};
  std::vector<std::thread> twins;
  for (int i = 0; i < 2; ++i) {
    twins.emplace_back([&] {
      auto res = harness.client()->Post("/register/save?fromid=11&projectid=18",
                                        httplib::Params{{"action", "register"},
                                                        {"telphone", "13912345678"},
                                                        {"password", "abc123"},
                                                        {"email", "a@b.cn"},
                                                        {"ename", "Tom"}});
      if (res && res->body == "0") ++zeros;
      if (res && res->body == "-1") ++taken;
    });
  }
  for (auto& t : twins) t.join();
  EXPECT_EQ(zeros, 1);
  EXPECT_EQ(taken, 1);
}

TEST(HostileClients, AStoppedServiceRefusesConnectionsAtOnce) {
  ServiceHarness harness(oneAccount());
  const int port = harness.port();
  harness.service().stop();
  EXPECT_EQ(connectTo(port), -1) << "a stopped service must not leave clients waiting";
}

TEST(HostileClients, AThousandSignInsAtOnceAreAllAnswered) {
  ServiceHarness harness(oneAccount());
  const std::string body =
      "obj=" + formEncode(ServiceHarness::signInObject("alice", "pw-alice").dump());
  const std::string request =
      "POST /consul/local/login HTTP/1.1\r\nHost: 127.0.0.1\r\n"
      "Content-Type: application/x-www-form-urlencoded\r\n"
      "Content-Length: " +
      std::to_string(body.size()) + "\r\n\r\n" + body;
  // Peak memory counted from here on.
  { std::ofstream("/proc/self/clear_refs") << "5"; }
  const long before = peakResidentKiB();
  std::vector<int> fds;
  for (int i = 0; i < 1000; ++i) {
    int fd = connectTo(harness.port());
    ASSERT_GE(fd, 0);
    ASSERT_EQ(::send(fd, request.data(), request.size(), MSG_NOSIGNAL),
              static_cast<ssize_t>(request.size()));
    fds.push_back(fd);
  }
  int feeds = 0;
  for (int fd : fds) {
    std::string got = readAll(fd, std::chrono::milliseconds(30000));
    if (got.rfind("HTTP/1.1 200", 0) == 0 && got.find("<Lessons>") != std::string::npos) ++feeds;
    ::close(fd);
  }
  EXPECT_EQ(feeds, 1000);
  std::printf("peak resident memory grew by %ld KiB for 1000 concurrent sign-ins\n",
              peakResidentKiB() - before);
}

}  // namespace
}  // namespace quorvia::service::testing
