// Imports of an unpacked mod folder, the path rules every import shares, the
// token rule of delete_mod_import and the clearing of the store at start.
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <thread>

#include "host/app/startup.h"
#include "host/mod_import.h"
#include "mod_import_fixture.h"

namespace {

using namespace kestrum::host;
using namespace kestrum::test;
using ::testing::ElementsAre;
using ::testing::IsEmpty;
using ::testing::MatchesRegex;

// Imports real folders from the test's data home and checks both the returned JSON and what lies
// in the mod store afterwards. Successful imports go through importFolder. Expected failures go
// through failure(), which also requires an empty store, so it cannot be used after an import that
// was kept. The size limit test runs its imports in a child process with a cap on file sizes, and
// the last tests cover deleting an import and clearing the store.
class ModFolderImport : public ModStoreTest {
 protected:
  Expected<nlohmann::ordered_json> importFolder(const fs::path& folder) {
    return import_mod_source({folder.string()}, "directory");
  }
  // Runs an import that must fail; no staging folder may be left behind.
  std::string failure(const std::vector<std::string>& paths, const std::string& kind = "directory") {
    auto result = import_mod_source(paths, kind);
    EXPECT_FALSE(result.ok()) << (result.ok() ? result.value().dump() : "");
    // The listing includes names that begin with a dot, so a leftover ".importing-" folder would
    // show. It is also empty when the store does not exist, which suits imports refused early.
    EXPECT_THAT(storeEntries(), IsEmpty());
    return result.ok() ? "" : result.error();
  }
};

TEST(NormalizeModPath, Table) {
  // 255 bytes is the longest segment accepted; the table's last row adds one more and is refused.
  const std::string longSegment(255, 'x');
  std::string deep;
  for (int i = 0; i < 64; ++i) deep += "d/";
  // The loop gives 64 times "d/"; dropping the last slash leaves exactly 64 segments, the deepest
  // path accepted. Adding "/e" makes 65.
  deep.pop_back();
  struct Case {
    std::string path;
    std::string expected;  // "" names no file; "!" + message for an error
  };
  // Backslashes count as separators, and empty and "." segments vanish, so "./a//b/./C.ini"
  // becomes "a/b/C.ini". Errors quote the path as it was given, not its normalized form. The row
  // with a NUL passes its length of 7, because a string built from the bare literal would end
  // after "a".
  const std::vector<Case> cases = {
      {"", ""},
      {"Data/", ""},
      {"Data\\", ""},
      {".", ""},
      {"./", ""},
      {"//", ""},
      {"Data\\Rules.ini", "Data/Rules.ini"},
      {"./a//b/./C.ini", "a/b/C.ini"},
      {longSegment, longSegment},
      {deep, deep},
      {deep + "/e", "!Imported path is too deeply nested: " + deep + "/e"},
      {"/etc/passwd", "!Unsafe imported path: /etc/passwd"},
      {"\\abs.ini", "!Unsafe imported path: \\abs.ini"},
      {"C:/evil.ini", "!Unsafe imported path: C:/evil.ini"},
      {"c:evil.ini", "!Unsafe imported path: c:evil.ini"},
      {"a/../b.ini", "!Unsafe imported path: a/../b.ini"},
      {"..\\b.ini", "!Unsafe imported path: ..\\b.ini"},
      {"a/b:c.ini", "!Unsafe imported path: a/b:c.ini"},
      {std::string("a\0b.ini", 7), "!Unsafe imported path: " + std::string("a\0b.ini", 7)},
      {longSegment + "y", "!Unsafe imported path: " + longSegment + "y"},
  };
  for (const auto& c : cases) {
    auto result = normalize_mod_path(c.path);
    // The test for an empty string must come first: front() may not be called on one.
    if (!c.expected.empty() && c.expected.front() == '!') {
      ASSERT_FALSE(result.ok()) << c.path;
      EXPECT_EQ(result.error(), c.expected.substr(1));
    } else {
      ASSERT_TRUE(result.ok()) << c.path << ": " << result.error();
      // A path that names no file succeeds without a value; value_or turns that into the "" of the
      // table.
      EXPECT_EQ(result.value().value_or(""), c.expected) << c.path;
    }
  }
}

TEST_F(ModFolderImport, CopiesTheFolderAndListsFilesSortedWithoutRegardToCase) {
  const fs::path mod = picked("My Mod");
  writeFile(mod / "Zed.ini", "zed");
  writeFile(mod / "_first.ini", "1");
  writeFile(mod / "A.INI", "four");
  writeFile(mod / "a" / "b.shp", std::string(1000, '\x01'));
  writeFile(mod / "Art" / "Unit.SHP", "");
  // Asserted because the check at the end, that no "pipe" was copied, would prove nothing if the
  // pipe had never been made.
  ASSERT_EQ(::mkfifo((mod / "pipe").c_str(), 0600), 0);  // skipped without a word

  auto result = importFolder(mod);
  ASSERT_TRUE(result.ok()) << result.error();
  const auto& r = result.value();
  // Members in this order; compared byte by byte after lower-casing, so "_"
  // (0x5F) sorts before "z" though it would sort after "Z" (0x5A).
  EXPECT_EQ(r.dump().substr(0, 10), "{\"token\":\"");
  EXPECT_EQ(r["sourceName"], "My Mod");
  // Sorting ignores case but the spelling is kept. "a.ini" comes before "a/b.shp" because "." is
  // 0x2E and "/" is 0x2F, and "a/b.shp" comes before "art/unit.shp" because "/" is below "r".
  EXPECT_EQ(r["files"].dump(),
            R"([{"path":"_first.ini","size":1},{"path":"A.INI","size":4},{"path":"a/b.shp","size":1000},)"
            R"({"path":"Art/Unit.SHP","size":0},{"path":"Zed.ini","size":3}])");
  const std::string token = r["token"];
  EXPECT_THAT(token, MatchesRegex("[0-9]+-" + std::to_string(::getpid())));
  // The token is also the folder's name, and it is the sole entry, so no staging folder remains
  // beside it.
  EXPECT_THAT(storeEntries(), ElementsAre(token));
  EXPECT_EQ(readFile(modStore() / token / "a" / "b.shp"), std::string(1000, '\x01'));
  EXPECT_FALSE(fs::exists(modStore() / token / "pipe"));
}

// 0xE9 opens a three-byte UTF-8 sequence that is never completed here, so it becomes one U+FFFD,
// the bytes EF BF BD.
TEST_F(ModFolderImport, NamesThatAreNotUtf8AreShownWithReplacementCharacters) {
  const fs::path mod = picked("mod\xE9");
  writeFile(mod / "caf\xE9.ini", "x");
  auto result = importFolder(mod);
  ASSERT_TRUE(result.ok()) << result.error();
  EXPECT_EQ(result.value()["sourceName"], "mod\xEF\xBF\xBD");
  EXPECT_EQ(result.value()["files"][0]["path"], "caf\xEF\xBF\xBD.ini");
  // dump() throws on strings that are not valid UTF-8, so the replacement has to happen before the
  // names enter the JSON.
  EXPECT_NO_THROW(result.value().dump());
}

TEST_F(ModFolderImport, FailuresGiveTheirMessageAndLeaveNoStagingFolder) {
  const fs::path mod = picked("mod");
  writeFile(mod / "Rules.ini", "a");
  writeFile(mod / "rules.ini", "b");
  // Either file may be met first when the folder is read, so both spellings are accepted.
  EXPECT_THAT(failure({mod.string()}), MatchesRegex("Case-insensitive filename collision: [Rr]ules\\.ini"));

  const fs::path linked = picked("linked");
  writeFile(linked / "art.ini", "a");
  fs::create_symlink("art.ini", linked / "again.ini");
  // The link is refused although its target lies in the same folder.
  EXPECT_EQ(failure({linked.string()}),
            "Symbolic links are not supported in a mod folder: " + (linked / "again.ini").string());

  const fs::path empty = picked("empty");
  // A subfolder alone does not count as content.
  fs::create_directories(empty / "sub");
  EXPECT_EQ(failure({empty.string()}), "The selected mod folder contains no readable files.");

  writeFile(picked("file.ini"), "x");
  EXPECT_EQ(failure({picked("file.ini").string()}), "The selected mod path is not a folder.");
  EXPECT_EQ(failure({picked("missing").string()}), "Could not open the selected mod folder: No such file or directory");

  const fs::path colon = picked("colon");
  writeFile(colon / "a:b.ini", "x");
  EXPECT_EQ(failure({colon.string()}), "Unsafe imported path: a:b.ini");
}

TEST_F(ModFolderImport, ArgumentsAreCheckedBeforeAnythingIsCreated) {
  EXPECT_EQ(failure({}), "No mod content was selected.");
  EXPECT_EQ(failure({"/a", "/b"}), "Select exactly one mod folder.");
  EXPECT_EQ(failure({"/a"}, "rar"), "Unsupported mod import type: rar");
  // The length of 5 keeps the NUL in the string. Read as a C string the path would end there and
  // name the real folder made below, so without the check the import would succeed.
  const std::string cut = picked("mod").string() + std::string("\0/etc", 5);
  writeFile(picked("mod") / "rules.ini", "a folder that a cut path would name");
  EXPECT_EQ(failure({cut}), "The selected mod path contains a NUL character.");
  // "/a.zip" does not exist, yet the complaint is about the second path: the paths are checked
  // before the first is opened.
  EXPECT_EQ(failure({"/a.zip", cut}, "archives"), "The selected mod path contains a NUL character.");
  EXPECT_EQ(failure({"picked/mod"}), "The selected mod path is not absolute: picked/mod");
  EXPECT_EQ(failure({""}, "archives"), "The selected mod path is not absolute: ");
  // Stronger than the empty listing in failure(), which cannot tell an empty store from one that
  // was never created.
  EXPECT_FALSE(fs::exists(modStore()));
}

// Limits take a value equal to the limit. Big files are sparse; a folder that
// gets past the size checks fails at its first copy, under the child's cap on
// file sizes, so "File too large" is how an accepted folder shows.
TEST_F(ModFolderImport, SizeLimitsTakeTheLimitItself) {
  struct Case {
    const char* what;
    std::vector<std::uint64_t> sizes;
    std::string message;  // a regular expression
  };
  // Four files of 2 GiB make exactly 8 GiB and pass; a fifth of one byte goes over. The pattern
  // f[0-3] leaves open which file is copied first.
  const std::vector<Case> cases = {
      {"a file of 2 GiB", {kModFileLimit}, "Could not copy f0\\.mix: File too large"},
      {"a file one byte past", {kModFileLimit + 1}, "Mod file is larger than 2 GiB: f0\\.mix"},
      {"8 GiB in all",
       {kModFileLimit, kModFileLimit, kModFileLimit, kModFileLimit},
       "Could not copy f[0-3]\\.mix: File too large"},
      {"one byte past 8 GiB",
       {kModFileLimit, kModFileLimit, kModFileLimit, kModFileLimit, 1},
       "The selected mod folder is larger than 8 GiB\\."},
  };
  for (const auto& c : cases) {
    const fs::path mod = picked(c.what);
    for (std::size_t i = 0; i < c.sizes.size(); ++i) writeSparse(mod / ("f" + std::to_string(i) + ".mix"), c.sizes[i]);
    // The regular expression must match the whole text, so the " [store not empty]" added for
    // leftovers would fail the case as well.
    EXPECT_THAT(failureUnderFileSizeCap([&] { return importFolder(mod); }), MatchesRegex(c.message)) << c.what;
  }
}

TEST_F(ModFolderImport, UnreadableFileFailsTheCopy) {
  if (::geteuid() == 0) GTEST_SKIP() << "root reads every file";
  const fs::path mod = picked("mod");
  writeFile(mod / "locked.ini", "x");
  fs::permissions(mod / "locked.ini", fs::perms::none);
  // The missing permission shows only at the copy, after the folder has been listed.
  EXPECT_EQ(failure({mod.string()}), "Could not copy locked.ini: Permission denied");
}

TEST_F(ModFolderImport, ConcurrentImportsGetTheirOwnTokens) {
  const fs::path mod = picked("mod");
  writeFile(mod / "rules.ini", "x");
  // Both start as errors, so a result that was never assigned cannot pass for a success.
  Expected<nlohmann::ordered_json> first = make_error(""), second = make_error("");
  std::thread a([&] { first = importFolder(mod); });
  std::thread b([&] { second = importFolder(mod); });
  a.join();
  b.join();
  ASSERT_TRUE(first.ok() && second.ok());
  // Both threads share one process id, the token's second part, so the number before it has to
  // differ.
  EXPECT_NE(first.value()["token"], second.value()["token"]);
  EXPECT_EQ(storeEntries().size(), 2u);
}

TEST_F(ModFolderImport, DeleteChecksTheTokenAndRemovesTheImport) {
  const fs::path mod = picked("mod");
  writeFile(mod / "rules.ini", "x");
  auto imported = importFolder(mod);
  ASSERT_TRUE(imported.ok()) << imported.error();
  const std::string token = imported.value()["token"];

  // Besides path tricks, this refuses the name of a staging folder, so an import in progress
  // cannot be deleted through its token.
  for (const std::string bad : {"", ".", "..", "a.b", "a/b", ".importing-1", "a b", "t\xC3\xA9"}) {
    auto deleted = delete_mod_import(bad);
    ASSERT_FALSE(deleted.ok()) << bad;
    EXPECT_EQ(deleted.error(), "Invalid mod import token");
  }
  // A well-formed token without a folder is a success, so deleting twice does no harm.
  EXPECT_TRUE(delete_mod_import("Never_Made-42").ok());
  EXPECT_TRUE(delete_mod_import(token).ok());
  EXPECT_THAT(storeEntries(), IsEmpty());
}

TEST_F(ModFolderImport, StartingTheHostEmptiesTheStore) {
  writeFile(modStore() / "123-4" / "rules.ini", "old");
  writeFile(modStore() / ".importing-567-8" / "half.ini", "half");
  writeFile(modStore() / "stray.txt", "x");
  // Only folders and regular files are cleared: a link is left, and what it
  // points to is never followed.
  writeFile(picked("outside") / "keep.ini", "keep");
  fs::create_directory_symlink(picked("outside"), modStore() / "link");
  auto started = run_startup_hook();
  ASSERT_TRUE(started.ok()) << started.error();
  EXPECT_TRUE(fs::is_directory(modStore()));
  EXPECT_THAT(storeEntries(), ElementsAre("link"));
  EXPECT_EQ(readFile(picked("outside") / "keep.ini"), "keep");
  fs::remove(modStore() / "link");

  // A store that is missing altogether is created rather than reported as an error.
  fs::remove_all(modStore());
  ASSERT_TRUE(recover_mod_imports().ok());
  EXPECT_TRUE(fs::is_directory(modStore()));
}

// Listing a regular file as a folder fails with the system's "Not a directory", which must reach
// the caller instead of passing for an empty store.
TEST_F(ModFolderImport, ClearingReportsAStoreThatCannotBeListed) {
  fs::create_directories(modStore().parent_path());
  writeFile(modStore(), "a file where the store should be");
  auto cleared = recover_mod_imports();
  ASSERT_FALSE(cleared.ok());
  EXPECT_EQ(cleared.error(), "Could not inspect the mod import folder: Not a directory");
}

}  // namespace
