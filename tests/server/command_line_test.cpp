// The program's command line: --accounts, option errors.
#include <gtest/gtest.h>

#include <sstream>

#include "ServiceHarness.h"
#include "service/CommandLine.h"

namespace quorvia::service::testing {
namespace {

struct Outcome {
  int code;
  std::string out;
  std::string err;
};

// runMain writes to the streams it is given, so exit code and both texts can be checked without
// starting a second process.
Outcome run(const std::vector<std::string>& args) {
  std::ostringstream out, err;
  int code = runMain(args, out, err);
  return {code, out.str(), err.str()};
}

TEST(CommandLine, AccountsOfAFixtureAndTheGuestLast) {
  TempDir dir;
  // The guest stands between alice and bob here, so finding it last in the output shows that the
  // listing moves it and does not just follow the file.
  writeFile(dir.path() / "f.json", R"({"accounts": [{"name": "alice", "password": "pa"},
      {"guest": true}, {"name": "bob", "password": "pb"}]})");
  const std::string data = (dir.path() / "data").string();
  const std::string fixture = (dir.path() / "f.json").string();
  Outcome r = run({"--accounts", "--data", data, "--fixture", fixture});
  EXPECT_EQ(r.code, 0) << r.err;
  EXPECT_EQ(r.out, "alice\tpa\nbob\tpb\nguest\tguest2026\n");
  // Same data folder and fixture, with --accounts now last: the position of the option must not
  // matter, and only the guest's line changes.
  r = run({"--data", data, "--fixture", fixture, "--guest-user", "trial@quorvia.cn",
           "--guest-password", "trialpass01", "--accounts"});
  EXPECT_EQ(r.out, "alice\tpa\nbob\tpb\ntrial@quorvia.cn\ttrialpass01\n");
}

TEST(CommandLine, DemoAccountsAreMadeOnceForADataFolder) {
  TempDir dir;
  const std::string data = (dir.path() / "data").string();
  Outcome first = run({"--accounts", "--data", data});
  ASSERT_EQ(first.code, 0) << first.err;
  std::istringstream lines(first.out);
  std::string line;
  std::vector<std::string> names;
  while (std::getline(lines, line)) {
    const size_t tab = line.find('\t');
    // Has to be fatal: without a tab, the substr below would take the whole line as a name.
    ASSERT_NE(tab, std::string::npos) << line;
    EXPECT_GT(line.size(), tab + 1) << "every account has a password";
    names.push_back(line.substr(0, tab));
  }
  EXPECT_EQ(names.size(), 4u);
  EXPECT_EQ(names.back(), "guest");
  // Identical output from a second run over the same folder shows that names and passwords were
  // kept, not made afresh.
  EXPECT_EQ(run({"--accounts", "--data", data}).out, first.out);
  EXPECT_TRUE(std::filesystem::exists(dir.path() / "data" / "model.json"));
  // Keeps only the group and others bits, which must all be off: mode 0600 leaves none and passes,
  // while 0640 leaves 0040 and fails.
  EXPECT_EQ(std::filesystem::status(dir.path() / "data" / "model.json").permissions() &
                (std::filesystem::perms::group_all | std::filesystem::perms::others_all),
            std::filesystem::perms::none);
}

TEST(CommandLine, ControlEndpointsStayOnTheLoopbackUnlessAskedFor) {
  struct Case {
    std::vector<std::string> args;
    bool control;
  };
  // With neither switch given, the host decides: on for the default host and localhost, off for
  // 0.0.0.0. An explicit --control or --no-control wins over that.
  const std::vector<Case> cases = {
      {{}, true},
      {{"--no-control"}, false},
      {{"--host", "0.0.0.0", "--public-url", "https://lessons.example.org"}, false},
      {{"--host", "0.0.0.0", "--public-url", "https://lessons.example.org", "--control"}, true},
      {{"--host", "localhost"}, true},
  };
  for (const auto& c : cases) {
    CommandLine cl;
    std::string error;
    ASSERT_TRUE(cl.parse(c.args, error)) << error;
    EXPECT_EQ(cl.options.control, c.control) << ::testing::PrintToString(c.args);
  }
}

TEST(CommandLine, PublicUrlLosesItsTrailingSlash) {
  CommandLine cl;
  std::string error;
  ASSERT_TRUE(
      cl.parse({"--host", "::", "--public-url", "https://lessons.example.org:8443/q/"}, error))
      << error;
  // Only the final slash goes; the port and the path /q stay, so a path starting with a slash can
  // be appended without doubling it.
  EXPECT_EQ(cl.options.publicUrl, "https://lessons.example.org:8443/q");
}

TEST(CommandLine, BadOptionsAreRefused) {
  TempDir dir;
  const std::vector<std::vector<std::string>> cases = {
      {"--port", "70000"},
      {"--port"},
      {"--throttle", "fast"},
      {"--sideways"},
      {"--now", "tomorrow"},
      {"--guest-password", ""},
      // Off the loopback, the addresses the service hands out must be given.
      {"--host", "0.0.0.0"},
      {"--public-url", "ftp://x"},
      {"--public-url", "http://a b"}};
  for (const auto& args : cases) {
    SCOPED_TRACE(args[0]);
    Outcome r = run(args);
    // Code 2 with the usage text stands for arguments that are refused; code 1 below stands for
    // good arguments whose fixture cannot be read.
    EXPECT_EQ(r.code, 2);
    EXPECT_NE(r.err.find("usage"), std::string::npos);
  }
  writeFile(dir.path() / "bad.json", "{");
  Outcome r = run({"--accounts", "--data", (dir.path() / "data").string(), "--fixture",
                   (dir.path() / "bad.json").string()});
  EXPECT_EQ(r.code, 1);
  EXPECT_NE(r.err.find("fixture"), std::string::npos);
}

}  // namespace
}  // namespace quorvia::service::testing
