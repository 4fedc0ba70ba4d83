/*
 * Checks directories as a source of game files, first one real folder on disk and then several
 * directories in memory joined into one file system. The folder tests write a small tree, list it,
 * read ranges from it and open a subfolder. The joined tests show that the order of adding
 * matters: the first directory is the root, where engine folders are skipped, and a later
 * directory overrides an earlier one.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>

#include "base/file_errors.h"
#include "data/vfs/real_file_system.h"

using namespace kestrum;
using namespace kestrum::data;

namespace {

// Sorted, because a folder on disk promises no listing order.
std::vector<std::string> listed(const RealFileSystemDir& dir) {
  std::vector<std::string> out;
  for (const auto& f : dir.listFiles()) out.push_back(f.path + ":" + std::to_string(f.size));
  std::sort(out.begin(), out.end());
  return out;
}

// Each test gets a folder named after itself, so tests do not meet in one place. It is removed
// before use as well, in case an aborted run left files behind.
class FolderDirectoryTest : public ::testing::Test {
 protected:
  void SetUp() override {
    root_ = std::filesystem::temp_directory_path() /
            ("kestrum-rfs-" + std::string(::testing::UnitTest::GetInstance()->current_test_info()->name()));
    std::filesystem::remove_all(root_);
    write("ra2.mix", "0123456789");
    write("INI/rulesmd.ini", "[General]");
    write("Music/theme.mp3", "mp3");
  }
  void TearDown() override { std::filesystem::remove_all(root_); }
  void write(const std::string& path, std::string_view text) {
    std::filesystem::create_directories((root_ / path).parent_path());
    // The temporary stream closes at the end of the statement, so the text is on disk before a
    // test reads it. Binary mode keeps the sizes exact on every platform.
    std::ofstream(root_ / path, std::ios::binary) << text;
  }
  std::filesystem::path root_;
};

}  // namespace

TEST_F(FolderDirectoryTest, ListsReadsRangesAndOpensSubfolders) {
  auto dir = openFolderDirectory(root_.string(), "gameres");
  EXPECT_EQ(dir->name(), "gameres");
  EXPECT_EQ(listed(*dir), (std::vector<std::string>{"INI/rulesmd.ini:9", "Music/theme.mp3:3", "ra2.mix:10"}));
  // The buffer's size sets how much is read: four bytes from offset 3 give "3456", while offset 8
  // leaves only two of the ten.
  std::vector<std::uint8_t> part(4);
  dir->readRange("ra2.mix", 3, part);
  EXPECT_EQ(std::string(part.begin(), part.end()), "3456");
  EXPECT_THROW(dir->readRange("ra2.mix", 8, part), IOError);  // shorter than asked
  EXPECT_THROW(dir->readRange("RA2.MIX", 0, part), FileNotFoundError);
  EXPECT_THROW(dir->fileSize("none.mix"), FileNotFoundError);
  auto music = dir->subdirectory("music");  // folders are found ignoring case
  ASSERT_TRUE(music);
  EXPECT_EQ(listed(*music), (std::vector<std::string>{"theme.mp3:3"}));
  // A missing subfolder gives null, whereas a missing root folder throws.
  EXPECT_EQ(dir->subdirectory("Taunts"), nullptr);
  EXPECT_THROW(openFolderDirectory((root_ / "missing").string()), FileNotFoundError);
}

TEST(RealFileSystem, RootSkipsEngineFoldersAndLaterDirectoriesWin) {
  auto root = std::make_shared<MemoryDirectory>("gameres");
  root->addFile("ra2.mix", "root");
  root->addFile("maps/tourney.map", "map");
  root->addFile("Replays/one.ra2replay", "replay");
  root->addFile("rules.ini", "root rules");
  auto mod = std::make_shared<MemoryDirectory>("mod");
  mod->addFile("rules.ini", "mod rules");
  mod->addFile("maps/modmap.map", "kept: only the root skips folders");
  // These names are matched in any letter case, so "replays" hides the root's "Replays".
  RealFileSystem rfs({"mods", "maps", "cache", "replays", "music", "Taunts"});
  rfs.addDirectory(root);
  rfs.addDirectory(mod);

  std::vector<std::string> entries;
  for (const auto& e : rfs.getEntriesRecursiveWithDirectoryIndex())
    entries.push_back(std::to_string(e.directoryIndex) + ":" + e.path);
  // Both copies of "rules.ini" stay listed; which one wins is settled only when a file is opened
  // or looked up.
  EXPECT_EQ(entries, (std::vector<std::string>{"0:ra2.mix", "0:rules.ini", "1:maps/modmap.map", "1:rules.ini"}));

  auto bytes = rfs.openFile("rules.ini");
  EXPECT_EQ(std::string(bytes.begin(), bytes.end()), "mod rules");
  EXPECT_EQ(rfs.findEntryByLeaf("RULES.INI")->directoryIndex, 1u);
  try {
    rfs.openFile("absent.ini");
    FAIL();
  } catch (const FileNotFoundError& e) {
    EXPECT_STREQ(e.what(), "File \"absent.ini\" not found in any registered real file system directories.");
  }
  try {
    rfs.getDirectory("music");
    FAIL();
  } catch (const FileNotFoundError& e) {
    EXPECT_STREQ(e.what(), "Directory \"music\" not found in real file system");
  }
  EXPECT_TRUE(rfs.getDirectory("maps"));
}
