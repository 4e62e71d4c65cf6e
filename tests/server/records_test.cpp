// What the service receives and keeps: registrations (password only as a hash), the
// follow-up post, usage records; and the update document it answers with.
#include <gtest/gtest.h>
#include <sodium.h>

#include "ServiceHarness.h"

namespace quorvia::service::testing {
namespace {

using nlohmann::json;

// The account's name is itself a phone number, so that a registration with the same number can be
// tested as already taken.
json smallFixture() {
  return json::parse(R"({"accounts": [{"name": "13800000000", "password": "pw-taken"}]})");
}

// Builds a complete registration post. The action field is part of it because the same path also
// takes the follow-up post, and the action tells them apart.
httplib::Params form(const std::string& phone, const std::string& password,
                     const std::string& email, const std::string& ename) {
  return {{"action", "register"},
          {"telphone", phone},
          {"password", password},
          {"email", email},
          {"ename", ename}};
}

// The query belongs to the address: the same post to the bare path is answered with -3.
constexpr const char* kRegister = "/register/save?fromid=11&projectid=18";

// GoogleTest makes a new object of this class for each test, so every test starts with its own
// service and no registration from another test.
class RegistrationTest : public ::testing::Test {
 protected:
  std::string post(const char* path, const httplib::Params& params) {
    auto res = harness.client()->Post(path, params);
    // A failed connection becomes a text that matches no expected answer, so the comparison in the
    // test reports it and no empty result is dereferenced.
    return res ? res->body : "<no answer>";
  }
  std::vector<json> kept() { return readJsonLines(harness.dataDir() / "registrations.jsonl"); }

  ServiceHarness harness{smallFixture()};
};

TEST_F(RegistrationTest, DataThatBreaksTheRulesIsRefused) {
  struct Case {
    httplib::Params params;
    const char* why;
  };
  // Apart from the last one, each case spoils a single field and keeps the others valid, so the
  // refusal can be traced to one rule. The limits show in the neighbours: 10 and 12 digits fail
  // where 11 pass, and five characters fail where the six of "secret" are accepted in other tests.
  const std::vector<Case> cases = {
      {form("1380000000", "secret", "a@b.cn", "Tom"), "10 digits"},
      {form("139000000001", "secret", "a@b.cn", "Tom"), "12 digits"},
      {form("1390000000a", "secret", "a@b.cn", "Tom"), "a letter"},
      {form("1390000 000", "secret", "a@b.cn", "Tom"), "a space"},
      {form("13900000001", "12345", "a@b.cn", "Tom"), "five characters"},
      {form("13900000001", "secret", "a@bcn", "Tom"), "no dot after the at sign"},
      {form("13900000001", "secret", "a b@c.cn", "Tom"), "space in the address"},
      {form("13900000001", "secret", "a@b.c-n", "Tom"), "hyphen in the last group"},
      {form("13900000001", "secret", "@b.cn", "Tom"), "nothing before the at sign"},
      {form("13900000001", "secret", "a@b.cn", "Tom-Lee"), "hyphen in the name"},
      {form("13900000001", "secret", "a@b.cn", "Zoë"), "accented letter"},
      {form("13900000001", "secret", "a@b.cn", "Tom2"), "digit in the name"},
      {form("13900000001", "secret", "a@b.cn", ""), "empty name"},
      {{{"telphone", "13900000001"}}, "no action"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.why);
    EXPECT_EQ(post(kRegister, c.params), "-5");
  }
  // A refused registration must not leave a line behind.
  EXPECT_TRUE(kept().empty());
}

TEST_F(RegistrationTest, RegistrationIsKeptWithTheHashOnlyAndThePhoneOnlyOnce) {
  // The password mixes Chinese and ASCII characters. The search through the data folder below
  // looks for the ASCII part, which would be found even where the Chinese characters had been
  // written as escapes.
  const std::string password = "密码secret";
  EXPECT_EQ(post(kRegister, form("13900000001", password, "tom.lee-1@mail.example.cn", "Tom Lee")),
            "0");
  // The same number with otherwise valid new data: the number alone decides, so this has to come
  // after the successful registration.
  EXPECT_EQ(post(kRegister, form("13900000001", "another1", "x@y.cn", "Tom")), "-1");
  EXPECT_EQ(post(kRegister, form("13800000000", "another1", "x@y.cn", "Tom")), "-1")
      << "an account's name counts as registered";
  // The number is still free, so the answer can only come from the missing query and not from a
  // number already taken.
  EXPECT_EQ(post("/register/save", form("13900000002", "secret", "x@y.cn", "Tom")), "-3")
      << "the registration page is only reached from the app's form";

  auto lines = kept();
  // Of the four posts above only the first was accepted, and only that one may have been written.
  ASSERT_EQ(lines.size(), 1u);
  EXPECT_EQ(lines[0]["telphone"], "13900000001");
  EXPECT_EQ(lines[0]["email"], "tom.lee-1@mail.example.cn");
  EXPECT_EQ(lines[0]["ename"], "Tom Lee");
  EXPECT_FALSE(lines[0].contains("password"));
  const std::string hash = lines[0]["passwordHash"];
  // Searching backwards from position 0 can match at the start only, which makes this a test for
  // the prefix.
  EXPECT_EQ(hash.rfind("$argon2id$", 0), 0u);
  // The stored text carries the salt and the cost settings along with the hash, so libsodium needs
  // nothing else to check the password. The length is counted in bytes, not characters.
  EXPECT_EQ(crypto_pwhash_str_verify(hash.c_str(), password.data(), password.size()), 0);
  // The password is nowhere in the data folder.
  for (const auto& entry : std::filesystem::recursive_directory_iterator(harness.dataDir())) {
    if (entry.is_regular_file()) {
      // This also covers the refused post above, whose whole password was "secret".
      EXPECT_EQ(readFile(entry.path()).find("secret"), std::string::npos) << entry.path();
    }
  }

  // The new account signs in with its password, and is refused with another one.
  auto doc = harness.signIn(ServiceHarness::signInObject("13900000001", password));
  EXPECT_TRUE(doc->document_element().child("Lessons"));
  // The ending of the right password is not enough; the whole text has to match.
  EXPECT_EQ(harness.signInRaw(ServiceHarness::signInObject("13900000001", "secret")), "-1");
}

TEST_F(RegistrationTest, RegistrationsSurviveARestart) {
  EXPECT_EQ(post(kRegister, form("13900000003", "secret", "a@b.cn", "Ann")), "0");
  // Copied before the stop, so that the second service is started with the same settings and data
  // folder.
  ServiceOptions again = harness.service().options();
  // The first service must be down before another one opens the same data folder.
  harness.service().stop();
  Service restarted(again);
  std::string error;
  ASSERT_TRUE(restarted.start(error)) << error;
  httplib::Client client("127.0.0.1", restarted.port());
  auto res = client.Post(kRegister, form("13900000003", "secret", "a@b.cn", "Ann"));
  ASSERT_TRUE(res);
  // The new process state knows nothing of the first post, so -1 shows that the number was read
  // back from the folder.
  EXPECT_EQ(res->body, "-1");
}

TEST_F(RegistrationTest, FollowUpIsAcceptedAndAForcedAnswerIsGiven) {
  // Sent without the query that a registration needs, and accepted all the same: that rule does
  // not apply to the follow-up.
  EXPECT_EQ(post("/register/save", {{"action", "sendCRM"}}), "0");
  EXPECT_EQ(readJsonLines(harness.dataDir() / "followups.jsonl").size(), 1u);

  // The forced answer stays in place until it is cleared with an empty text, as done two steps
  // below.
  EXPECT_EQ(post("/control/registration", {{"answer", "-4"}}), "0");
  EXPECT_EQ(post(kRegister, form("13900000004", "secret", "a@b.cn", "Ann")), "-4");
  harness.service().forceRegistrationAnswer("");
  // The answer 0 for the same number also proves that the post answered with -4 was not kept;
  // otherwise this would be -1.
  EXPECT_EQ(post(kRegister, form("13900000004", "secret", "a@b.cn", "Ann")), "0");
}

TEST(UsageRecords, BothRecordsAreKeptOneObjectALine) {
  ServiceHarness harness(smallFixture());
  auto client = harness.client();
  const json start = {
      {"user", "0"}, {"operation", "start"}, {"platform", "android"}, {"version", "1.04"}};
  const json login = {
      {"user", "guest"}, {"operation", "login"}, {"platform", "android"}, {"version", "1.04"}};
  // The record travels as JSON text inside one form field, not as the body of the request.
  auto a = client->Post("/phoneApp/startLog", httplib::Params{{"sendObject", start.dump()}});
  auto b = client->Post("/phoneApp/recordLog", httplib::Params{{"sendObject", login.dump()}});
  ASSERT_TRUE(a && b);
  EXPECT_EQ(a->status, 200);
  EXPECT_EQ(b->status, 200);
  // An array that is never closed cannot be parsed. The post is answered with 400 and adds no
  // line, which is why two lines are expected below.
  auto bad = client->Post("/phoneApp/recordLog", httplib::Params{{"sendObject", "[1"}});
  ASSERT_TRUE(bad);
  EXPECT_EQ(bad->status, 400);

  auto lines = readJsonLines(harness.dataDir() / "usage.jsonl");
  ASSERT_EQ(lines.size(), 2u);
  // Lines stand in the order of arrival, and the path tells which of the two endpoints received
  // the record.
  EXPECT_EQ(lines[0]["path"], "/phoneApp/startLog");
  EXPECT_EQ(lines[0]["record"], start);
  EXPECT_EQ(lines[1]["path"], "/phoneApp/recordLog");
  EXPECT_EQ(lines[1]["record"], login);
  // The time depends on when the test runs, so its type alone is checked.
  EXPECT_TRUE(lines[1]["time"].is_string());
}

TEST(UpdateDocument, AnnouncesTheConfiguredVersionAndInstaller) {
  // The function changes the options before the service starts with them.
  ServiceHarness harness(smallFixture(), [](ServiceOptions& o) { o.updateVersion = "1.05"; });
  auto client = harness.client();
  // The values come back through references because ASSERT macros return without a value and so
  // need a void function. A failure leaves this lambda but not the test around it.
  auto read = [&](std::string& version, std::string& url) {
    auto res = client->Post("/consul/local/updatexml");
    ASSERT_TRUE(res);
    pugi::xml_document doc;
    ASSERT_TRUE(doc.load_string(res->body.c_str()));
    // The texts are copied into strings here, since the pointers that pugixml returns are valid
    // only as long as the document, which ends with this call.
    version = doc.document_element().child("version").text().get();
    url = doc.document_element().child("url").text().get();
  };
  std::string version, url;
  read(version, url);
  EXPECT_EQ(version, "1.05");
  // Without a configured address the installer's address is made from the service's own address
  // and the version.
  EXPECT_EQ(url,
            "http://127.0.0.1:" + std::to_string(harness.port()) + "/download/quorvia-1.05.apk");
  auto page = client->Get(pathOf(url).c_str());
  ASSERT_TRUE(page);
  EXPECT_EQ(page->status, 200);

  // The change applies to the running service: the next read must show both new values without a
  // restart.
  auto set = client->Post("/control/update",
                          httplib::Params{{"version", "2.0"}, {"url", "http://example.cn/q.apk"}});
  ASSERT_TRUE(set);
  read(version, url);
  EXPECT_EQ(version, "2.0");
  EXPECT_EQ(url, "http://example.cn/q.apk");
}

}  // namespace
}  // namespace quorvia::service::testing
