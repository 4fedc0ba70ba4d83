// Game folder import on folders built for each case.
#include <fcntl.h>
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <fstream>
#include <functional>
#include <set>

#include "data_home_fixture.h"
#include "host/fs_util.h"
#include "host/game_import.h"
#include "host/gameres_store.h"
#include "host/log.h"

namespace kestrum::host {
namespace {
namespace fs = std::filesystem;
using test::readFile;
using test::writeFile;
using ::testing::ElementsAre;
using ::testing::HasSubstr;
using ::testing::StartsWith;

// Imports folders built for each case and checks the resulting store, the manifest, the log and
// the exact error texts. A test fills source(), calls import_game_directory directly or through
// runImport and importError, then reads the store back through manifest, storedPaths and
// appDataEntries. Limits and refusals are checked by message, often with a look that no store
// appeared or that the old one stayed. Hooks change files after the walk or between the renames to
// force failures at a known point. Cases that depend on permissions run the import in a forked
// child under another user id.
constexpr const char* kIncomplete = "This is not a complete Red Alert 2 / Yuri's Revenge folder. Missing: ";

class GameImport : public test::DataHomeTest {
 protected:
  // The source folder is made here, so a test can add pipes and links at once, or import it while
  // it is still empty.
  void SetUp() override {
    DataHomeTest::SetUp();
    fs::create_directories(source());
    set_log_sink([this](LogLevel level, std::string_view message) {
      // Each level other than Warning is recorded as "info: ", so the tests compare level and text
      // in one string.
      logs.push_back((level == LogLevel::Warning ? "warn: " : "info: ") + std::string(message));
    });
  }
  void TearDown() override {
    // The sink and many hooks capture the fixture, so they are cleared before its folders go.
    set_log_sink({});
    set_game_import_test_hooks({});
    DataHomeTest::TearDown();
  }
  fs::path source() const { return root / "source"; }
  // The three files a complete game needs, 8 + 6 + 3 = 17 bytes in all. The sizes count towards
  // the totals that tests expect.
  void makeGame(const fs::path& folder) {
    writeFile(folder / "language.mix", "language");
    writeFile(folder / "multi.mix", "multi!");
    writeFile(folder / "ra2.mix", "ra2");
  }
  static void makeSparse(const fs::path& path, std::uint64_t size) {
    fs::create_directories(path.parent_path());
    { std::ofstream touch(path); }
    // Extending an empty file sets its length without writing data, so files of several GiB cost
    // next to no disk space.
    fs::resize_file(path, size);
  }
  Expected<nlohmann::ordered_json> runImport() { return import_game_directory(source().string()); }
  std::string importError() {
    auto result = runImport();
    // A success comes back as a text no error uses, so a test that expected a refusal fails with a
    // readable difference.
    return result ? "<imported>" : result.error();
  }
  GameResourceManifest manifest() const {
    return nlohmann::ordered_json::parse(readFile(gameStore() / "manifest.json")).get<GameResourceManifest>();
  }
  std::set<std::string> manifestPaths() const {
    std::set<std::string> paths;
    // The loop binds to a data member of the returned temporary, which keeps the whole manifest
    // alive until the loop ends.
    for (const auto& file : manifest().files) paths.insert(file.path);
    return paths;
  }
  // Everything in the store but manifest.json, as "/"-joined relative paths.
  std::set<std::string> storedPaths() const {
    std::set<std::string> paths;
    for (const auto& entry : fs::recursive_directory_iterator(gameStore())) {
      // Folders and other entries are passed over, so an empty folder in the store would not show
      // up here.
      if (entry.is_regular_file()) paths.insert(entry.path().lexically_relative(gameStore()).string());
    }
    // Just the top-level manifest is dropped; a nested one such as Sub/manifest.json stays in the
    // set.
    paths.erase("manifest.json");
    return paths;
  }
  // Lists hidden names too, which is how tests notice a staging or set-aside folder left behind.
  std::set<std::string> appDataEntries() const {
    std::set<std::string> names;
    for (const auto& entry : fs::directory_iterator(appData())) names.insert(entry.path().filename().string());
    return names;
  }

  std::vector<std::string> logs;
};

TEST_F(GameImport, CopiesTheFolderWritesTheManifestAndReportsTheResult) {
  makeGame(source());
  writeFile(source() / "Maps" / "Tour.map", "map data");
  // The odd ending shows later that the log repeats the path as it was sent, not a tidied form.
  const std::string sentPath = source().string() + "/./";
  auto result = import_game_directory(sentPath);
  ASSERT_TRUE(result.ok()) << result.error();
  // 17 bytes from makeGame plus 8 for "map data" give 25, over 3 + 1 = 4 files.
  EXPECT_EQ(result.value().dump(), "{\"fileCount\":4,\"totalBytes\":25}");

  EXPECT_EQ(storedPaths(), (std::set<std::string>{"language.mix", "multi.mix", "ra2.mix", "Maps/Tour.map"}));
  EXPECT_EQ(readFile(gameStore() / "Maps" / "Tour.map"), "map data");
  const std::string text = readFile(gameStore() / "manifest.json");
  EXPECT_THAT(text, StartsWith("{\n  \"generation\": \"import-"));
  EXPECT_NE(text.back(), '\n');
  const auto written = manifest();
  EXPECT_EQ(manifest_text(written).value(), text);  // the exact pretty form
  std::vector<SourceFile> walked;
  // The source has not changed since the import, so a second walk should meet the files in the
  // same order and can serve as the expected list.
  ASSERT_TRUE(collect_source_files(source(), source(), walked).ok());
  ASSERT_EQ(written.files.size(), walked.size());
  for (std::size_t i = 0; i < walked.size(); ++i) {  // walk order, not sorted
    EXPECT_EQ(written.files[i].path, walked[i].relativePath);
    EXPECT_EQ(written.files[i].size, walked[i].size);
  }
  EXPECT_EQ(appDataEntries(), (std::set<std::string>{"gameres"}));
  EXPECT_THAT(logs, ElementsAre("info: Importing desktop game resources from " + sentPath,
                                "info: Imported 4 game files (25 bytes) into " + gameStore().string()));
}

TEST_F(GameImport, AGameInASubFolderBecomesTheTopOfTheStore) {
  writeFile(source() / "RA2" / "Language.MIX", "l");
  writeFile(source() / "RA2" / "MULTI.mix", "m");
  writeFile(source() / "RA2" / "Ra2.Mix", "r");
  writeFile(source() / "RA2" / "Movies" / "intro.bik", "bik");
  // The root folder's name is matched without regard to case, so this file is lifted to the top as
  // other.ini. The setup needs a file system that keeps RA2, ra2 and Ra2 apart.
  writeFile(source() / "ra2" / "other.ini", "lower-case twin of the root folder");
  writeFile(source() / "Readme.txt", "outside the game root");
  writeFile(source() / "Extras" / "notes.txt", "below another folder");
  // A file that spells the root folder's own name is beside the root, not in it.
  writeFile(source() / "Ra2", "a file named like the game root");
  auto result = runImport();
  ASSERT_TRUE(result.ok()) << result.error();
  // Required files match in any letter case; the store keeps the source's.
  EXPECT_EQ(storedPaths(), (std::set<std::string>{"Language.MIX", "MULTI.mix", "Ra2.Mix", "Movies/intro.bik",
                                                  "other.ini", "Readme.txt", "Extras/notes.txt", "Ra2"}));
  EXPECT_EQ(readFile(gameStore() / "Ra2"), "a file named like the game root");
  // The manifest must list the paths as stored, after the lift out of RA2, not as they lay in the
  // source.
  EXPECT_EQ(manifestPaths(), storedPaths());
}

TEST_F(GameImport, RequiredFilesInDifferentFoldersGiveNoGameRoot) {
  writeFile(source() / "A" / "language.mix", "l");
  writeFile(source() / "A" / "multi.mix", "m");
  writeFile(source() / "B" / "ra2.mix", "r");
  // All three names are reported although each file exists somewhere: no single folder holds the
  // full set, and none lies at the top.
  EXPECT_EQ(importError(), std::string(kIncomplete) + "language.mix, multi.mix, ra2.mix");
}

TEST_F(GameImport, ReportsTheMissingRequiredFilesInListOrder) {
  writeFile(source() / "language.mix", "l");
  writeFile(source() / "multi.mix", "m");
  EXPECT_EQ(importError(), std::string(kIncomplete) + "ra2.mix");
  // The game lies in a folder and lacks one file there: no root, so all three.
  fs::remove_all(source());
  writeFile(source() / "Game" / "language.mix", "l");
  writeFile(source() / "Game" / "ra2.mix", "r");
  EXPECT_EQ(importError(), std::string(kIncomplete) + "language.mix, multi.mix, ra2.mix");
  // The refusal comes before staging, so neither a staging folder nor a store may exist.
  EXPECT_FALSE(fs::exists(appData() / ".gameres-importing"));
  EXPECT_FALSE(fs::exists(gameStore()));
}

TEST_F(GameImport, StorePathsThatDifferOnlyInLetterCaseCollide) {
  makeGame(source());
  writeFile(source() / "Rules.ini", "one");
  writeFile(source() / "RULES.INI", "two");
  std::vector<SourceFile> walked;
  ASSERT_TRUE(collect_source_files(source(), source(), walked).ok());
  std::string second;
  for (const auto& file : walked) {
    // The walk may meet the two names in either order. The last assignment wins, which leaves the
    // later one, and that is the name the error must give.
    if (file.relativePath == "Rules.ini" || file.relativePath == "RULES.INI") second = file.relativePath;
  }
  EXPECT_EQ(importError(), "Case-insensitive filename collision: " + second);

  // A file lifted out of the game root can collide with one outside it.
  fs::remove_all(source());
  makeGame(source() / "RA2");
  writeFile(source() / "RA2" / "Data.ini", "in the root");
  writeFile(source() / "data.ini", "beside the root");
  // RA2/Data.ini becomes Data.ini in the store and clashes with data.ini. Which of the two is
  // named depends on walk order, so the test stops at the prefix.
  EXPECT_THAT(importError(), StartsWith("Case-insensitive filename collision: "));
  EXPECT_FALSE(fs::exists(gameStore()));
}

TEST_F(GameImport, OnlyAManifestAtTheTopIsLeftOut) {
  makeGame(source());
  // The name is matched in any letter case, but only at the top: the nested file below must be
  // copied.
  writeFile(source() / "MANIFEST.json", "{}");
  writeFile(source() / "Sub" / "manifest.json", "nested");
  ASSERT_TRUE(runImport().ok());
  EXPECT_EQ(manifestPaths(), (std::set<std::string>{"language.mix", "multi.mix", "ra2.mix", "Sub/manifest.json"}));
  EXPECT_EQ(readFile(gameStore() / "Sub" / "manifest.json"), "nested");

  // The top of a game root is the top of the store: its manifest.json would
  // overwrite the store's own.
  fs::remove_all(source());
  makeGame(source() / "RA2");
  writeFile(source() / "RA2" / "manifest.json", "not ours");
  auto result = runImport();
  ASSERT_TRUE(result.ok()) << result.error();
  // The skipped manifest.json does not count towards fileCount either.
  EXPECT_EQ(result.value()["fileCount"], 3);
  EXPECT_EQ(manifestPaths(), (std::set<std::string>{"language.mix", "multi.mix", "ra2.mix"}));
}

TEST_F(GameImport, SizeLimitsAcceptTheBoundAndRefuseOneByteMore) {
  // Sparse files: the walk reads sizes from metadata, and an incomplete game
  // stops the import before anything is copied.
  makeSparse(source() / "big.mix", kMaxGameFileBytes);
  EXPECT_EQ(importError(), std::string(kIncomplete) + "language.mix, multi.mix, ra2.mix");
  // The incomplete-game error above shows that the size check let the exact bound through; one
  // more byte must now bring the size error instead.
  fs::resize_file(source() / "big.mix", kMaxGameFileBytes + 1);
  EXPECT_EQ(importError(), "Game file is larger than 2 GiB: big.mix");

  fs::resize_file(source() / "big.mix", kMaxGameFileBytes);
  // Together with big.mix this makes four files of 2 GiB each.
  for (int i = 1; i < 4; ++i) makeSparse(source() / ("big" + std::to_string(i) + ".mix"), kMaxGameFileBytes);
  EXPECT_EQ(importError(), std::string(kIncomplete) + "language.mix, multi.mix, ra2.mix");  // exactly 8 GiB
  writeFile(source() / "one.byte", "x");
  EXPECT_EQ(importError(), "The selected game folder is larger than 8 GiB.");
}

TEST_F(GameImport, FileCountLimitAcceptsTheBoundAndRefusesOneMore) {
  for (std::size_t i = 0; i < kMaxGameImportFiles; ++i) {
    // Spreads the files over folders of 1000: file 1234 becomes d1/1234. Each folder is created
    // when its first file comes up.
    const std::string folder = "d" + std::to_string(i / 1000);
    if (i % 1000 == 0) fs::create_directory(source() / folder);
    const std::string path = (source() / folder / std::to_string(i)).string();
    ::close(::open(path.c_str(), O_WRONLY | O_CREAT, 0644));
  }
  writeFile(source() / "manifest.json", "{}");  // skipped, so not counted
  EXPECT_EQ(importError(), std::string(kIncomplete) + "language.mix, multi.mix, ra2.mix");
  // Even an empty file counts, so this takes the total one past the bound.
  writeFile(source() / "one-more", "");
  EXPECT_EQ(importError(), "The selected game folder contains too many files.");
}

TEST_F(GameImport, PathSegmentLimits) {
  makeGame(source());
  fs::path deep = source();
  // 63 folders and the file name make 64 segments, the deepest path accepted. The refused cases
  // below start from the same folder and reach 65.
  for (int i = 0; i < 63; ++i) deep /= "d";
  writeFile(deep / "f", "64 segments");
  writeFile(source() / std::string(255, 'n'), "255 bytes");
  // One byte that is not UTF-8 becomes the three bytes of U+FFFD.
  writeFile(source() / (std::string(252, 'u') + "\xff"), "253 bytes on disk, 255 as text");
  auto result = runImport();
  ASSERT_TRUE(result.ok()) << result.error();
  // The name is stored in its converted form, 252 + 3 = 255 bytes, so the file on disk and the
  // manifest entry agree.
  EXPECT_TRUE(manifestPaths().count(std::string(252, 'u') + "\xEF\xBF\xBD"));
  EXPECT_EQ(readFile(gameStore() / (std::string(252, 'u') + "\xEF\xBF\xBD")), "253 bytes on disk, 255 as text");

  struct Case {
    fs::path file;
    std::string message;
  };
  // The limits apply to the text form: 253 letters and one bad byte are 254 bytes on disk but 253
  // + 3 = 256 as text. A backslash counts as a separator, so deep/a\b has 63 + 2 = 65 segments.
  const Case refused[] = {
      {deep / "d" / "f", "Invalid game-resource path: "},
      {deep / "a\\b", "Invalid game-resource path: "},  // a "\" splits a name in two
      {source() / (std::string(253, 'u') + "\xff"), "Unsafe game-resource path: "},
      {source() / "a\\\\b", "Unsafe game-resource path: "},  // an empty piece
      {source() / "a\\..", "Unsafe game-resource path: "},
      {source() / "c:", "Unsafe game-resource path: "},
      {source() / "time 10:30.txt", "Unsafe game-resource path: "},
      {source() / "Sub" / "x\\" / "y", "Unsafe game-resource path: "},  // "x\" ends in an empty piece
  };
  for (const auto& c : refused) {
    SCOPED_TRACE(c.file.string());
    writeFile(c.file, "refused");
    // The message gives the full path as it is on disk, with its original bytes, not the converted
    // relative one.
    EXPECT_EQ(importError(), c.message + c.file.string());
    // Removed before the next case, so each refusal has one possible cause; the folders that stay
    // behind hold no files.
    fs::remove(c.file);
  }
}

TEST_F(GameImport, NamesThatAreNotUtf8GetOneReplacementCharacterPerBadSubpart) {
  const std::string r = "\xEF\xBF\xBD";  // U+FFFD
  // Each pair is the name on disk and the text expected for it. Valid UTF-8 passes unchanged; bad
  // bytes are replaced piece by piece, so E2 82 gives one mark but ED A0 80 gives three.
  const std::pair<std::string, std::string> cases[] = {
      {"caf\xC3\xA9.ini", "caf\xC3\xA9.ini"},
      {"\xFF.ini", r + ".ini"},
      {"\xE2\x82.ini", r + ".ini"},              // a cut-off sequence is one subpart
      {"\xC0\xAF.ini", r + r + ".ini"},          // an overlong lead, then a stray continuation
      {"\xED\xA0\x80.ini", r + r + r + ".ini"},  // a surrogate
      {"\xF0\x9F\x8E\xAE.ini", "\xF0\x9F\x8E\xAE.ini"},
  };
  for (const auto& [name, expected] : cases) {
    fs::remove_all(source());
    writeFile(source() / name, "x");
    std::vector<SourceFile> walked;
    ASSERT_TRUE(collect_source_files(source(), source(), walked).ok());
    ASSERT_EQ(walked.size(), 1u);
    EXPECT_EQ(walked[0].relativePath, expected) << ::testing::PrintToString(name);
    // The copy opens this path, so it must keep the original bytes; the replaced text would name a
    // file that does not exist.
    EXPECT_EQ(walked[0].absolutePath, source() / name);  // read from where it really is
  }
}

TEST_F(GameImport, ASymbolicLinkAnywhereRefusesTheWholeImport) {
  makeGame(source());
  fs::create_directories(source() / "Sub" / "Deeper");
  // The target is the game's own ra2.mix, so a link is refused even when it stays inside the
  // chosen folder.
  fs::create_symlink("../../ra2.mix", source() / "Sub" / "Deeper" / "link.mix");
  EXPECT_EQ(importError(),
            "Symbolic links are not supported in the game folder: " + (source() / "Sub/Deeper/link.mix").string());
  fs::remove(source() / "Sub" / "Deeper" / "link.mix");
  // The link points to the folder that holds it, so a walk that followed links would go round in
  // it.
  fs::create_directory_symlink(".", source() / "Sub" / "loop");
  EXPECT_THAT(importError(), StartsWith("Symbolic links are not supported in the game folder: "));
  EXPECT_FALSE(fs::exists(gameStore()));
}

TEST_F(GameImport, ChosenFolderItselfMayBeALinkAndPipesAreSkipped) {
  makeGame(source());
  ASSERT_EQ(::mkfifo((source() / "pipe.mix").c_str(), 0644), 0);
  // Links are refused inside the chosen folder, but the chosen path itself may be one; the pipe is
  // skipped without an error.
  fs::create_directory_symlink(source(), root / "link to game");
  auto result = import_game_directory((root / "link to game").string());
  ASSERT_TRUE(result.ok()) << result.error();
  EXPECT_EQ(manifestPaths(), (std::set<std::string>{"language.mix", "multi.mix", "ra2.mix"}));
}

TEST_F(GameImport, RefusesWhatIsNotAFolderWithFiles) {
  // SetUp made the folder, so it exists but is empty.
  EXPECT_EQ(importError(), "The selected game folder contains no readable files.");
  ::mkfifo((source() / "pipe").c_str(), 0644);
  writeFile(source() / "manifest.json", "{}");
  fs::create_directories(source() / "empty" / "folders");
  EXPECT_EQ(importError(), "The selected game folder contains no readable files.");
  EXPECT_EQ(import_game_directory((root / "missing").string()).error(),
            "Could not open the selected game folder: No such file or directory");
  writeFile(root / "file.txt", "x");
  EXPECT_EQ(import_game_directory((root / "file.txt").string()).error(), "The selected game path is not a folder.");

  // Paths the page sends are checked before anything is touched.
  makeGame(source());
  // The first path is a complete game up to its NUL, so an import that cut the string there would
  // succeed. The explicit length 11, one NUL and ten characters, keeps the rest of the literal.
  const std::pair<std::string, std::string> refused[] = {
      {source().string() + std::string("\0/elsewhere", 11), "The selected game path contains a NUL character."},
      {"source", "The selected game path is not absolute: source"},
      {"", "The selected game path is not absolute: "},
  };
  for (const auto& [path, message] : refused) EXPECT_EQ(import_game_directory(path).error(), message);
  EXPECT_FALSE(fs::exists(gameStore()));
}

TEST_F(GameImport, ReimportReplacesTheStoreAndChangesTheGeneration) {
  makeGame(source());
  writeFile(source() / "old.ini", "old");
  ASSERT_TRUE(runImport().ok());
  const auto first = manifest().generation;
  fs::remove(source() / "old.ini");
  writeFile(source() / "new.ini", "new");
  // Leftovers of an interrupted import are cleared on the way.
  writeFile(appData() / ".gameres-importing", "a file in the way");
  ASSERT_TRUE(runImport().ok());
  EXPECT_NE(manifest().generation, first);
  EXPECT_THAT(manifest().generation, StartsWith("import-"));
  // old.ini is gone: a new import replaces the store as a whole and does not merge into it.
  EXPECT_EQ(storedPaths(), (std::set<std::string>{"language.mix", "multi.mix", "ra2.mix", "new.ini"}));
  EXPECT_EQ(appDataEntries(), (std::set<std::string>{"gameres"}));
}

// What the walk saw may change before the copy reaches it. Every change is
// refused by name, nothing outside the chosen folder is read, the import never
// blocks, and the previous store stays.
TEST_F(GameImport, AFileThatChangedAfterTheWalkFailsTheImportByName) {
  writeFile(root / "outside" / "ra2.mix", "secret from outside the chosen folder");
  struct Case {
    const char* what;
    std::function<void(const fs::path& file)> change;
    std::string_view reason;
  };
  const Case cases[] = {
      {"a symbolic link",
       [this](const fs::path& file) {
         fs::remove(file);
         fs::create_symlink(root / "outside" / "ra2.mix", file);
       },
       kCopySourceIsALink},
      {"a pipe with no writer",
       [](const fs::path& file) {
         fs::remove(file);
         ASSERT_EQ(::mkfifo(file.c_str(), 0644), 0);
       },
       kCopySourceNotRegular},
      {"a folder above it swapped for a link",
       [this](const fs::path& file) {
         // The path still leads to an ra2.mix after the swap, but to the one outside, so a check
         // that the file exists would not notice.
         fs::rename(file.parent_path(), root / "moved away");
         fs::create_directory_symlink(root / "outside", file.parent_path());
       },
       kCopySourceReplaced},
      {"another file renamed over it",
       [this](const fs::path& file) {
         // The twin is written while the original still exists, so the two must have different
         // inodes. With equal size and content, the file's identity is what gives it away.
         writeFile(root / "twin", "ra2");  // the same size, another inode
         fs::rename(root / "twin", file);
       },
       kCopySourceReplaced},
      {"grown", [](const fs::path& file) { std::ofstream(file, std::ios::app) << "more"; }, kCopySourceChanged},
      {"shrunk", [](const fs::path& file) { fs::resize_file(file, 1); }, kCopySourceChanged},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    fs::remove_all(source());
    fs::remove_all(root / "moved away");
    makeGame(source() / "Game");
    // A good import without a hook comes first, so each case has an earlier store that must
    // survive.
    ASSERT_TRUE(runImport().ok());
    const auto before = manifest().generation;
    set_game_import_test_hooks({.afterWalk = [&] { c.change(source() / "Game" / "ra2.mix"); }});
    // The error names the path below the chosen folder, Game/ra2.mix, although the store would
    // hold it as ra2.mix.
    EXPECT_EQ(importError(), "Could not copy Game/ra2.mix: " + std::string(c.reason));
    // Cleared at once, because the next round begins with an import that must succeed.
    set_game_import_test_hooks({});
    EXPECT_EQ(manifest().generation, before);
    EXPECT_EQ(readFile(gameStore() / "ra2.mix"), "ra2");
    EXPECT_EQ(appDataEntries(), (std::set<std::string>{"gameres"}));
    if (fs::is_symlink(source() / "Game")) fs::remove(source() / "Game");
  }
}

TEST_F(GameImport, AFailedCopyLeavesTheOldStoreAndNoStaging) {
  makeGame(source());
  ASSERT_TRUE(runImport().ok());
  const auto before = manifest().generation;
  // The file is gone between walk and copy, so opening it fails and the system's text becomes the
  // reason.
  set_game_import_test_hooks({.afterWalk = [this] { fs::remove(source() / "multi.mix"); }});
  EXPECT_EQ(importError(), "Could not copy multi.mix: No such file or directory");
  EXPECT_EQ(manifest().generation, before);
  EXPECT_EQ(appDataEntries(), (std::set<std::string>{"gameres"}));
}

TEST_F(GameImport, AFailedFirstRenameLeavesTheStoreAndTheStagingFolder) {
  if (::geteuid() != 0) GTEST_SKIP() << "needs a store owned by another user";
  makeGame(source());
  ASSERT_TRUE(runImport().ok());
  const auto before = manifest().generation;
  // In a sticky folder only an entry's owner may rename it: the unprivileged
  // importer below can stage a copy but cannot move root's store aside.
  fs::permissions(root, fs::perms::all);
  fs::permissions(appData().parent_path(), fs::perms::all);
  // The leading 1 is the sticky bit. With 777 others can still create entries here, so the child
  // can stage its copy but not rename root's store.
  ASSERT_EQ(::chmod(appData().c_str(), 01777), 0);
  const pid_t child = ::fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    // Dropping root cannot be undone in this process, hence the child. It reports through its exit
    // code, 0 when both the user change and the error text are as expected.
    _exit(::setuid(65534) == 0 && importError() == "Could not stage the previous game import: Operation not permitted"
              ? 0
              : 1);
  }
  int status = 0;
  ASSERT_EQ(::waitpid(child, &status, 0), child);
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
  EXPECT_EQ(manifest().generation, before);
  // Unlike a failed copy, a failed first rename leaves the staging folder in place.
  EXPECT_EQ(appDataEntries(), (std::set<std::string>{"gameres", ".gameres-importing"}));
  // The next start clears what the failed commit left.
  ASSERT_TRUE(recover_game_resource_import().ok());
  EXPECT_EQ(appDataEntries(), (std::set<std::string>{"gameres"}));
}

TEST_F(GameImport, AFailedSecondRenamePutsTheOldStoreBack) {
  makeGame(source());
  ASSERT_TRUE(runImport().ok());
  const auto before = manifest().generation;
  // By the time this hook runs the old store has been set aside. Moving the staging folder away
  // leaves the second rename nothing to move.
  set_game_import_test_hooks(
      {.betweenRenames = [this] { fs::rename(appData() / ".gameres-importing", root / "taken away"); }});
  EXPECT_EQ(importError(), "Could not commit the game import: No such file or directory");
  EXPECT_EQ(manifest().generation, before);
  // No set-aside folder remains, so the old store was renamed back rather than copied.
  EXPECT_EQ(appDataEntries(), (std::set<std::string>{"gameres"}));
}

TEST_F(GameImport, AnUnreadableFolderIsReportedWithTheSystemText) {
  makeGame(source());
  fs::create_directories(source() / "Locked");
  ::chmod((source() / "Locked").c_str(), 0);
  // Shared by both ways of running the test: directly for an ordinary user, or inside the child
  // when the tests run as root.
  const auto check = [this] {
    return importError() == "Could not read " + (source() / "Locked").string() + ": Permission denied";
  };
  if (::geteuid() != 0) {
    EXPECT_TRUE(check());
    return;
  }
  // Permissions do not bind root: import as an unprivileged user in a child.
  fs::permissions(root, fs::perms::all);
  // No import has run yet, so the app data folder is made here and opened up; otherwise the
  // unprivileged child could not work in root's folders.
  fs::create_directories(appData());
  fs::permissions(appData(), fs::perms::all);
  fs::permissions(appData().parent_path(), fs::perms::all);
  const pid_t child = ::fork();
  ASSERT_GE(child, 0);
  // The check runs only after the user change succeeded, and _exit keeps the child from going on
  // into the rest of the test run.
  if (child == 0) _exit(::setuid(65534) == 0 && check() ? 0 : 1);
  int status = 0;
  ASSERT_EQ(::waitpid(child, &status, 0), child);
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
}

}  // namespace
}  // namespace kestrum::host
