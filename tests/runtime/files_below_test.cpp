/*
 * Checks path normalisation, and writing and removing files below a storage folder, on a real
 * temporary directory. The fixture puts a second folder beside the storage folder, and links
 * planted inside storage point to it. Whole writes go through Files::writeBelow; AtomicFile is
 * taken in steps, create, write, commit, so that the state in between can be seen. Until the
 * commit the old file stays readable at its name, while the new content belongs to a neighbour
 * ending in ".part".
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "runtime/io/AtomicFile.h"
#include "runtime/io/Files.h"
#include "runtime/testing/Harness.h"

namespace {

namespace fs = std::filesystem;
using rt::AtomicFile;
using rt::FileBelow;
using rt::Files;

// Reads bytes as they are. A file that can't be opened gives an empty string, so a missing file
// shows up as a mismatch with the expected text.
std::string readAll(const fs::path& p) {
  std::ifstream in(p, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

// A storage folder with a folder outside it that links inside point at.
class FilesBelow : public ::testing::Test {
 protected:
  // Runs before each test of the fixture, so each one starts with an empty storage folder and an
  // untouched victim.
  void SetUp() override {
    root = rt::testing::makeTempDir("quorvia-below-");
    storage = root + "/storage";
    outside = root + "/outside";
    fs::create_directories(storage);
    fs::create_directories(outside);
    // The unnamed stream closes at the end of the statement, so the text is on disk before a test
    // reads it.
    std::ofstream(outside + "/victim") << "precious";
  }
  void TearDown() override { rt::testing::removeTree(root); }

  bool write(const std::string& relative, const std::string& text, std::string* error = nullptr) {
    return Files::writeBelow({storage, relative}, reinterpret_cast<const uint8_t*>(text.data()),
                             text.size(), error);
  }
  // Every entry below the folder outside, which must never change.
  std::vector<std::string> outsideEntries() {
    // Collects paths, not contents, so the victim's text has to be checked separately.
    std::vector<std::string> out;
    for (const auto& e : fs::recursive_directory_iterator(outside)) out.push_back(e.path());
    return out;
  }

  std::string root, storage, outside;
};

TEST(FilesNormalise, SegmentsAreNormalisedAndEscapesRefused) {
  // Empty and "." segments are dropped. A ".." is refused even where the path would stay inside,
  // as in "a/../b", and so is a path with nothing left, such as "./".
  const std::pair<const char*, std::optional<std::string>> cases[] = {
      {"a/b.png", "a/b.png"}, {"./a//b/./c.png", "a/b/c.png"},
      {"a/b/", "a/b"},        {"a/../b", std::nullopt},
      {"..", std::nullopt},   {"/etc/passwd", std::nullopt},
      {"a\\b", std::nullopt}, {"", std::nullopt},
      {"./", std::nullopt},   {"//", std::nullopt},
  };
  for (const auto& [in, out] : cases) EXPECT_EQ(Files::normalise(in), out) << in;
  // The explicit length keeps the zero byte in the string; without it the literal would end after
  // the "a".
  EXPECT_EQ(Files::normalise(std::string("a\0b", 3)), std::nullopt);
}

TEST_F(FilesBelow, WholeFilesAppearOnlyOnCommitAndADroppedOneLeavesNothing) {
  // The folders h and h/x don't exist yet; the write makes them.
  ASSERT_TRUE(write("h/x/1.png", "one"));
  EXPECT_EQ(readAll(storage + "/h/x/1.png"), "one");
  {
    std::string error;
    // Leaving this block destroys the writer without a commit, which must drop its content and its
    // temporary file.
    auto file = AtomicFile::create({storage, "h/x/1.png"}, &error);
    ASSERT_TRUE(file) << error;
    ASSERT_TRUE(file->write("half", 4, &error));
    EXPECT_EQ(readAll(storage + "/h/x/1.png"), "one") << "the old file until the commit";
  }
  EXPECT_EQ(readAll(storage + "/h/x/1.png"), "one");
  EXPECT_FALSE(fs::exists(storage + "/h/x/1.png.part"));

  // A second writer of a file being written fails; the first one is unharmed.
  {
    std::string error;
    auto first = AtomicFile::create({storage, "h/x/1.png"}, &error);
    ASSERT_TRUE(first) << error;
    EXPECT_FALSE(AtomicFile::create({storage, "h/x/1.png"}, &error));
    EXPECT_NE(error.find("being written"), std::string::npos) << error;
    ASSERT_TRUE(first->write("first", 5, &error));
    ASSERT_TRUE(first->commit(&error)) << error;
  }
  EXPECT_EQ(readAll(storage + "/h/x/1.png"), "first");
  ASSERT_TRUE(write("h/x/1.png", "one")) << "free again once the first is done";

  // A plain temporary file left by a cut-off run is replaced.
  std::ofstream(storage + "/h/x/2.png.part") << "stale";
  ASSERT_TRUE(write("h/x/2.png", "two"));
  EXPECT_EQ(readAll(storage + "/h/x/2.png"), "two");
  EXPECT_FALSE(fs::exists(storage + "/h/x/2.png.part"));

  // Removal succeeds when nothing is left at the name, so a second call, or a folder that isn't
  // there, is no failure.
  EXPECT_TRUE(Files::removeBelow({storage, "h/x/2.png"}));
  EXPECT_FALSE(fs::exists(storage + "/h/x/2.png"));
  EXPECT_TRUE(Files::removeBelow({storage, "h/x/2.png"})) << "already gone";
  EXPECT_TRUE(Files::removeBelow({storage, "nowhere/2.png"}));
}

TEST_F(FilesBelow, LinksOnTheWayFailAndNothingOutsideChanges) {
  fs::create_directories(storage + "/h");
  fs::create_symlink(outside, storage + "/h/evil");                    // a folder link
  fs::create_symlink(outside + "/victim", storage + "/h/t.png.part");  // a temporary-name link
  fs::create_symlink(outside + "/victim", storage + "/h/named.png");   // a link at the name
  fs::create_symlink(outside, storage + "/top");                       // right below the folder
  const auto before = outsideEntries();

  std::string error;
  // Followed through the link, this path would create t23 in the outside folder.
  EXPECT_FALSE(write("h/evil/t23", "x", &error));
  EXPECT_NE(error.find("symbolic link"), std::string::npos) << error;
  EXPECT_FALSE(write("top/t23", "x"));
  EXPECT_FALSE(write("top/deeper/t23", "x"));
  // The temporary name for h/t.png is h/t.png.part, here a link to the victim. Opening it for
  // writing would overwrite "precious", so the write fails instead.
  EXPECT_FALSE(write("h/t.png", "x", &error));
  EXPECT_NE(error.find("temporary name"), std::string::npos) << error;
  EXPECT_TRUE(fs::is_symlink(storage + "/h/t.png.part")) << "not ours: left alone";
  EXPECT_FALSE(write("h/../x", "x"));
  EXPECT_FALSE(write("h//x", "x")) << "only normalised paths";
  EXPECT_FALSE(write("h/victim\\x", "x"));

  // A link at the final name is replaced by the file, never written through.
  ASSERT_TRUE(write("h/named.png", "mine"));
  EXPECT_FALSE(fs::is_symlink(storage + "/h/named.png"));
  EXPECT_EQ(readAll(storage + "/h/named.png"), "mine");

  // Removal: never through a folder link; a link at the name goes, its target stays.
  EXPECT_FALSE(Files::removeBelow({storage, "h/evil/victim"}, &error));
  EXPECT_FALSE(Files::removeBelow({storage, "top/victim"}));
  EXPECT_TRUE(Files::removeBelow({storage, "h/t.png.part"}));
  // Asks about the entry itself; a plain exists would follow a link and answer for its target.
  EXPECT_FALSE(fs::exists(fs::symlink_status(storage + "/h/t.png.part")));
  EXPECT_FALSE(Files::removeBelow({storage, "h"})) << "a folder is not a file";

  // The list shows that nothing was added or removed outside, the next check that the victim's
  // content survived.
  EXPECT_EQ(outsideEntries(), before);
  EXPECT_EQ(readAll(outside + "/victim"), "precious");
}

}  // namespace
