/*
 * Feeds argument lists to the command line parser and checks the settings, the exit code and the
 * text on both streams. A parse without a value means the program goes on, 0 means it ends well
 * after the help, and 2 means a refusal. Values come from a JSON file, then the environment, then
 * the arguments, the later source winning. The fixture changes environment variables and one test
 * changes the current folder; both belong to the whole process, so these tests must not run side
 * by side in one process.
 */
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <sstream>
#include <string>
#include <vector>

#include "runtime/app/CommandLine.h"
#include "runtime/io/Files.h"
#include "runtime/testing/Harness.h"

using namespace rt;

namespace {

// A temporary folder as the config root, so that no settings file of the
// machine's user takes part; QUORVIA_* variables set here are cleared after.
class CommandLineTest : public ::testing::Test {
 protected:
  void SetUp() override {
    dir = rt::testing::makeTempDir("quorvia-cli-");
    ::setenv("XDG_CONFIG_HOME", (dir + "/xdg").c_str(), 1);
  }
  void TearDown() override {
    // The variables are removed, not put back to what they held before the test.
    for (const char* v : {"XDG_CONFIG_HOME", "QUORVIA_CONFIG", "QUORVIA_FRAMERATE"}) ::unsetenv(v);
    rt::testing::removeTree(dir);
  }
  // A failed ASSERT in here leaves this helper, not the test that called it.
  void write(const std::string& path, const std::string& text) {
    ASSERT_TRUE(Files::writeAbsolute(path, reinterpret_cast<const uint8_t*>(text.data()),
                                     text.size(), nullptr));
  }
  std::optional<int> parse(const std::vector<std::string>& args) {
    // Both streams are emptied so that a check sees the text of the latest parse alone. The
    // settings and the command line object carry over, so a test that needs defaults assigns a new
    // Settings first.
    out.str("");
    err.str("");
    return line.parse(args, settings, out, err);
  }

  std::string dir;
  Settings settings;
  CommandLine line;
  std::ostringstream out, err;
};

TEST_F(CommandLineTest, FileEnvironmentAndCommandLineInThatOrder) {
  std::string path = dir + "/settings.json";
  write(path, R"({"frameRate": 30, "guestUserName": "visitor", "screenWidth": 720})");
  ::setenv("QUORVIA_FRAMERATE", "40", 1);
  EXPECT_EQ(parse({"--config", path, "--screen", "480x800", "--headless", "--frames", "12"}),
            std::nullopt)
      << err.str();
  // The file says 30 and the environment 40, so 40 stands. The width goes from 720 in the file to
  // 480 on the command line, and the user name is set by the file alone.
  EXPECT_EQ(settings.frameRate, 40);
  EXPECT_EQ(settings.guestUserName, "visitor");
  EXPECT_EQ(settings.screenWidth, 480);
  EXPECT_EQ(settings.screenHeight, 800);
  EXPECT_EQ(settings.configPath, path);
  EXPECT_TRUE(line.headless);
  EXPECT_EQ(line.frames, 12);

  Settings again;
  CommandLine second;
  EXPECT_EQ(second.parse({"--config", path, "--frame-rate", "50", "--set", "guestUserName=other"},
                         again, out, err),
            std::nullopt);
  // With the variable still at 40 and the file at 30, the argument 50 wins over both.
  EXPECT_EQ(again.frameRate, 50);
  EXPECT_EQ(again.guestUserName, "other");
}

TEST_F(CommandLineTest, EveryRefusalExitsTwoWithOneLineAndTheUsage) {
  std::string file = dir + "/plain.txt";
  write(file, "x");
  std::string folder = dir + "/folder";
  std::filesystem::create_directories(folder);
  // Several entries sit one step outside a limit: 239 and 8193 for a screen side of 240 to 8192, 0
  // and 241 for the frame rate. Others have a valid start followed by rubbish, such as 12abc,
  // which must not be read as 12.
  const std::vector<std::vector<std::string>> refused = {
      {"--frames", "12abc"},
      {"--frames", "-1"},
      {"--frames", ""},
      {"--frames"},
      {"--screen", "100000x100000"},
      {"--screen", "239x800"},
      {"--screen", "640x8193"},
      {"--screen", "640x1136x2"},
      {"--screen", "640"},
      {"--frame-rate", "0"},
      {"--frame-rate", "241"},
      {"--frame-rate", "24.5"},
      {"--frame-rate", "0x18"},
      {"--window-scale", "abc"},
      {"--window-scale", "0"},
      {"--network", "lte"},
      {"--set", "frameRate=12abc"},
      {"--set", "screenWidth=-5"},
      {"--set", "noSuchSetting=1"},
      {"--set", "frameRate"},
      {"--documents", file},
      {"--config", folder},
      {"--config", dir + "/missing.json"},
      {"--script", "tour.txt"},
      {"--headless", "--now", "yesterday"},
      {"--bogus"},
      {"stray"},
  };
  for (const auto& args : refused) {
    std::string shown;
    for (const auto& a : args) shown += " [" + a + "]";
    Settings fresh;
    // Defaults are restored before each parse, so the checks below show whether a refused value
    // leaked into the settings.
    settings = fresh;
    EXPECT_EQ(parse(args), 2) << shown;
    std::string text = err.str();
    auto firstLine = text.substr(0, text.find('\n'));
    EXPECT_EQ(firstLine.rfind("quorvia: ", 0), 0u) << shown << ": " << text;
    // The prefix takes 9 characters, so more than 12 means that a message of at least four follows
    // it.
    EXPECT_GT(firstLine.size(), 12u) << shown;
    EXPECT_NE(text.find("Usage: quorvia"), std::string::npos) << shown;
    EXPECT_EQ(settings.screenWidth, 640) << shown;
    EXPECT_EQ(settings.frameRate, 24) << shown;
  }
  EXPECT_EQ(parse({"--documents", file}), 2);
  EXPECT_NE(err.str().find("is a file, not a folder"), std::string::npos) << err.str();
  EXPECT_EQ(parse({"--config", folder}), 2);
  EXPECT_NE(err.str().find("is a folder"), std::string::npos) << err.str();
}

TEST_F(CommandLineTest, ConfigFromTheEnvironmentMustExistTheDefaultNeedNot) {
  ::setenv("QUORVIA_CONFIG", (dir + "/gone.json").c_str(), 1);
  // A file named through the variable is treated like one given with --config: if it is missing,
  // the start is refused.
  EXPECT_EQ(parse({}), 2);
  EXPECT_NE(err.str().find("gone.json"), std::string::npos) << err.str();

  ::unsetenv("QUORVIA_CONFIG");
  EXPECT_EQ(parse({"--headless"}), std::nullopt) << err.str();
  // With no file named and none in the default place, the path stays empty and the built-in values
  // hold.
  EXPECT_EQ(settings.configPath, "");
  EXPECT_EQ(settings.screenWidth, 640);
}

TEST_F(CommandLineTest, RelativeDocumentsAreTakenFromTheCurrentFolder) {
  auto before = std::filesystem::current_path();
  std::filesystem::current_path(dir);
  auto result = parse({"--documents", "docs/../here", "--screen", "240x8192"});
  // The folder is put back before the first ASSERT, since an early return would leave the process
  // inside a folder that TearDown removes.
  std::filesystem::current_path(before);
  ASSERT_EQ(result, std::nullopt) << err.str();
  // The path is made absolute and normalised as text: docs/../here becomes here under the
  // temporary folder, though neither folder exists. The sizes 240 and 8192 show that both ends of
  // the range are allowed.
  EXPECT_EQ(settings.documentsDirectory,
            (std::filesystem::path(dir) / "here").lexically_normal().string());
  EXPECT_EQ(settings.screenWidth, 240);
  EXPECT_EQ(settings.screenHeight, 8192);
}

TEST_F(CommandLineTest, HelpPrintsTheUsageAndEndsWell) {
  EXPECT_EQ(parse({"--help"}), 0);
  EXPECT_NE(out.str().find("--frame-rate"), std::string::npos);
  EXPECT_EQ(err.str(), "");
}

TEST_F(CommandLineTest, ABrokenSettingsFileLeavesItsDefaultsAndIsKeptAside) {
  struct Case {
    const char* text;
    const char* warning;  // what the warning names
    // True where the file as a whole cannot be used: it does not parse, or its top level is not an
    // object. A wrong value in a readable object costs that one setting and leaves the file in
    // place.
    bool keptAside;
  };
  const Case cases[] = {
      {"[]", "not a JSON object but array", true},
      {"{", "line 1, column 2", true},
      {"", "line 1, column 1", true},
      {"{\"screenWidth\": 100,\n \"frameRate\": 30}", "100 is outside 240 to 8192", false},
      {"{\"screenWidth\": -5, \"frameRate\": 30}", "setting screenWidth", false},
      {"{\"frameRate\": 0, \"screenWidth\": 720}", "setting frameRate", false},
      {"{\"frameRate\": \"fast\", \"guestUserName\": 7}", "setting guestUserName", false},
      {"{\"windowScale\": 1e999}", "number overflow", true},
      {"{\"noSuchSetting\": 1}", "noSuchSetting", false},
  };
  std::string root = dir + "/xdg/quorvia";
  std::string path = root + "/settings.json";
  for (const auto& c : cases) {
    // Starting from an empty folder keeps the copies set aside by earlier cases out of the count
    // below.
    rt::testing::removeTree(root);
    std::filesystem::create_directories(root);
    write(path, c.text);
    settings = Settings();
    ASSERT_EQ(parse({"--headless"}), std::nullopt) << c.text << ": " << err.str();
    std::string text = err.str();
    EXPECT_NE(text.find("quorvia: warning: " + path), std::string::npos) << c.text << ": " << text;
    EXPECT_NE(text.find(c.warning), std::string::npos) << c.text << ": " << text;
    EXPECT_EQ(settings.screenHeight, 1136) << c.text;
    // 100 and 0 are the refused values of two cases, while other cases set a valid width or frame
    // rate, so these checks exclude the bad number instead of expecting the default.
    EXPECT_NE(settings.screenWidth, 100) << c.text;
    EXPECT_NE(settings.frameRate, 0) << c.text;
    EXPECT_EQ(settings.guestUserName, "guest") << c.text;
    // The broken file is moved out of the way, whole; a readable one stays.
    std::vector<std::string> aside;
    for (const auto& e : std::filesystem::directory_iterator(root)) {
      if (e.path().filename().string().rfind("settings.json.corrupt-", 0) == 0) {
        aside.push_back(e.path().string());
      }
    }
    EXPECT_EQ(std::filesystem::exists(path), !c.keptAside) << c.text;
    ASSERT_EQ(aside.size(), c.keptAside ? 1u : 0u) << c.text;
    if (c.keptAside) {
      auto bytes = Files::readAbsolute(aside[0]);
      ASSERT_TRUE(bytes);
      // The content is compared byte for byte, so the user can still recover what was written.
      EXPECT_EQ(std::string(bytes->begin(), bytes->end()), c.text);
      EXPECT_NE(text.find("kept aside as " + aside[0]), std::string::npos) << text;
    }
  }
  // A value that is right still counts beside one that is wrong.
  write(path, "{\"screenWidth\": -5, \"frameRate\": 30}");
  settings = Settings();
  ASSERT_EQ(parse({}), std::nullopt);
  EXPECT_EQ(settings.frameRate, 30);
  // The refused width falls back to 640 while the frame rate of 30 from the same file is taken.
  EXPECT_EQ(settings.screenWidth, 640);
}

TEST_F(CommandLineTest, ANamedBrokenFileStaysAndACopyIsKeptAside) {
  std::string path = dir + "/named.json";
  write(path, "{");
  ASSERT_EQ(parse({"--config", path}), std::nullopt) << err.str();
  // Moving a named file away would make the next start fail, because a missing --config file is
  // refused. It is therefore copied, unlike the file in the default place.
  EXPECT_TRUE(std::filesystem::exists(path));
  EXPECT_NE(err.str().find("kept aside as " + path + ".corrupt-"), std::string::npos) << err.str();
  // The next start with the same command line is not refused.
  settings = Settings();
  EXPECT_EQ(parse({"--config", path}), std::nullopt) << err.str();
}

TEST_F(CommandLineTest, AWrongEnvironmentValueIsIgnoredWithAWarning) {
  std::string path = dir + "/settings.json";
  write(path, R"({"frameRate": 30})");
  for (const char* bad : {"0", "12abc", "fast", "241"}) {
    ::setenv("QUORVIA_FRAMERATE", bad, 1);
    settings = Settings();
    ASSERT_EQ(parse({"--config", path}), std::nullopt) << bad << ": " << err.str();
    // The file's 30 survives, as a bad variable is skipped with a warning, whereas the same text
    // given to --frame-rate would end the start with 2.
    EXPECT_EQ(settings.frameRate, 30) << bad;
    EXPECT_NE(err.str().find("quorvia: warning: QUORVIA_FRAMERATE: "), std::string::npos)
        << bad << ": " << err.str();
  }
}

}  // namespace
