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
    for (const char* v : {"XDG_CONFIG_HOME", "QUORVIA_CONFIG", "QUORVIA_FRAMERATE"}) ::unsetenv(v);
    rt::testing::removeTree(dir);
  }
  void write(const std::string& path, const std::string& text) {
    ASSERT_TRUE(Files::writeAbsolute(path, reinterpret_cast<const uint8_t*>(text.data()),
                                     text.size(), nullptr));
  }
  std::optional<int> parse(const std::vector<std::string>& args) {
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
  EXPECT_EQ(again.frameRate, 50);
  EXPECT_EQ(again.guestUserName, "other");
}

TEST_F(CommandLineTest, EveryRefusalExitsTwoWithOneLineAndTheUsage) {
  std::string file = dir + "/plain.txt";
  write(file, "x");
  std::string folder = dir + "/folder";
  std::filesystem::create_directories(folder);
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
    settings = fresh;
    EXPECT_EQ(parse(args), 2) << shown;
    std::string text = err.str();
    auto firstLine = text.substr(0, text.find('\n'));
    EXPECT_EQ(firstLine.rfind("quorvia: ", 0), 0u) << shown << ": " << text;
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
  EXPECT_EQ(parse({}), 2);
  EXPECT_NE(err.str().find("gone.json"), std::string::npos) << err.str();

  ::unsetenv("QUORVIA_CONFIG");
  EXPECT_EQ(parse({"--headless"}), std::nullopt) << err.str();
  EXPECT_EQ(settings.configPath, "");
  EXPECT_EQ(settings.screenWidth, 640);
}

TEST_F(CommandLineTest, RelativeDocumentsAreTakenFromTheCurrentFolder) {
  auto before = std::filesystem::current_path();
  std::filesystem::current_path(dir);
  auto result = parse({"--documents", "docs/../here", "--screen", "240x8192"});
  std::filesystem::current_path(before);
  ASSERT_EQ(result, std::nullopt) << err.str();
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

}  // namespace
