// Limits on guessing: failed sign-ins of an account from an address, registrations from an
// address; the cool-downs and their doubling, and what a client sees (429, Retry-After).
#include <gtest/gtest.h>

#include "ServiceHarness.h"
#include "service/AttemptThrottle.h"

namespace quorvia::service::testing {
namespace {

using nlohmann::json;
using std::chrono::minutes;
using std::chrono::seconds;

TEST(AttemptThrottleTest, CoolDownsDoubleUpToTheLongestAndASuccessClearsThem) {
  AttemptThrottle throttle;
  auto t = AttemptThrottle::Clock::time_point{} + std::chrono::hours(1000);
  for (int i = 0; i < 9; ++i) {
    throttle.count("k", t);
    t += seconds(30);
  }
  EXPECT_EQ(throttle.coolDownLeft("k", t), 0) << "nine attempts are free";
  throttle.count("k", t);
  EXPECT_EQ(throttle.coolDownLeft("k", t), 60);
  EXPECT_EQ(throttle.coolDownLeft("other", t), 0);
  EXPECT_EQ(throttle.coolDownLeft("k", t + seconds(59)), 1);
  // Each attempt soon after a cool-down starts one twice as long.
  std::vector<long long> coolDowns;
  for (int i = 0; i < 8; ++i) {
    t += seconds(throttle.coolDownLeft("k", t));
    EXPECT_EQ(throttle.coolDownLeft("k", t), 0);
    throttle.count("k", t);
    coolDowns.push_back(throttle.coolDownLeft("k", t));
  }
  EXPECT_EQ(coolDowns, (std::vector<long long>{120, 240, 480, 960, 1920, 3600, 3600, 3600}));
  // Quiet for a window after the cool-down: ten attempts again, then the longest cool-down.
  t += seconds(throttle.coolDownLeft("k", t)) + minutes(10);
  for (int i = 0; i < 9; ++i) throttle.count("k", t);
  EXPECT_EQ(throttle.coolDownLeft("k", t), 0);
  throttle.count("k", t);
  EXPECT_EQ(throttle.coolDownLeft("k", t), 3600);
  throttle.clear("k");
  EXPECT_EQ(throttle.coolDownLeft("k", t), 0);
  throttle.count("k", t);
  EXPECT_EQ(throttle.coolDownLeft("k", t), 0);
}

TEST(AttemptThrottleTest, AttemptsSpreadBeyondTheWindowNeverCoolDown) {
  AttemptThrottle throttle;
  auto t = AttemptThrottle::Clock::time_point{} + std::chrono::hours(1000);
  for (int i = 0; i < 100; ++i) {
    throttle.count("k", t);
    EXPECT_EQ(throttle.coolDownLeft("k", t), 0) << i;
    t += seconds(67);  // any ten of them span more than ten minutes
  }
  AttemptThrottle off(ThrottleLimits{.attempts = 0});
  for (int i = 0; i < 100; ++i) off.count("k", t);
  EXPECT_EQ(off.coolDownLeft("k", t), 0);
}

json throttleFixture() {
  return json::parse(R"({"accounts": [{"name": "alice", "password": "pw-alice"},
                                      {"name": "bob", "password": "pw-bob"}]})");
}

struct Answer {
  int status = 0;
  std::string body;
  std::string retryAfter;
};

Answer signIn(const ServiceHarness& h, const std::string& name, const std::string& password,
              const httplib::Headers& headers = {}) {
  auto res = h.client()->Post(
      "/consul/local/login", headers,
      httplib::Params{{"obj", ServiceHarness::signInObject(name, password).dump()}});
  if (!res) return {};
  return {res->status, res->body, res->get_header_value("Retry-After")};
}

TEST(SignInThrottle, TheEleventhFailedSignInOfAnAccountGets429) {
  ServiceHarness harness(throttleFixture());
  // Nine failures, then a success: it starts afresh.
  for (int i = 0; i < 9; ++i) EXPECT_EQ(signIn(harness, "alice", "wrong").body, "-1");
  EXPECT_EQ(signIn(harness, "alice", "pw-alice").status, 200);
  for (int i = 0; i < 10; ++i) {
    // A Quorvia-Client header of the client's own is not its address.
    Answer a = signIn(harness, "alice", "wrong" + std::to_string(i),
                      {{"Quorvia-Client", "10.0.0." + std::to_string(i)}});
    EXPECT_EQ(a.status, 200) << i;
    EXPECT_EQ(a.body, "-1") << i;
  }
  for (const std::string password : {"wrong", "pw-alice"}) {
    SCOPED_TRACE(password);
    Answer refused = signIn(harness, "alice", password);
    EXPECT_EQ(refused.status, 429);
    EXPECT_EQ(refused.retryAfter, "60");
    EXPECT_EQ(refused.body, "尝试次数过多，请稍后再试");
  }
  // Other accounts from the same address, and names nobody has, are counted apart.
  EXPECT_EQ(signIn(harness, "bob", "pw-bob").status, 200);
  EXPECT_EQ(signIn(harness, "nobody", "x").body, "-1");
}

TEST(RegistrationThrottle, TheEleventhRegistrationFromAnAddressGets429) {
  ServiceHarness harness(throttleFixture());
  auto client = harness.client();
  auto post = [&](const std::string& phone) {
    auto res = client->Post("/register/save?fromid=11&projectid=18",
                            httplib::Params{{"action", "register"},
                                            {"telphone", phone},
                                            {"password", "abc123"},
                                            {"email", "a@b.cn"},
                                            {"ename", "Lucy"}});
    return res ? Answer{res->status, res->body, res->get_header_value("Retry-After")} : Answer{};
  };
  // Forms the service refuses as malformed are not counted.
  for (int i = 0; i < 12; ++i) EXPECT_EQ(post("12").body, "-5");
  for (int i = 0; i < 9; ++i) EXPECT_EQ(post(std::to_string(13900000000LL + i)).body, "0") << i;
  EXPECT_EQ(post("13900000000").body, "-1") << "a taken number counts too";
  Answer refused = post("13900000099");
  EXPECT_EQ(refused.status, 429);
  EXPECT_EQ(refused.retryAfter, "60");
  EXPECT_EQ(refused.body, "尝试次数过多，请稍后再试");
  EXPECT_EQ(signIn(harness, "13900000001", "abc123").status, 200) << "sign-ins are apart";
}

}  // namespace
}  // namespace quorvia::service::testing
