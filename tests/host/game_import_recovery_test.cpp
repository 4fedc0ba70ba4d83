// Repair of an interrupted import at start-up, a real crash between the two
// renames of a commit, and readers racing a commit.
#include <fcntl.h>
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <mutex>
#include <set>
#include <thread>

#include "data_home_fixture.h"
#include "host/app/startup.h"
#include "host/game_import.h"
#include "host/gameres_store.h"
#include "host/log.h"

namespace kestrum::host {
namespace {
namespace fs = std::filesystem;
using test::bodyOf;
using test::readFile;
using test::writeFile;
using ::testing::ElementsAre;
using ::testing::IsEmpty;

// Runs the import's repair over hand-made leftovers, over what a killed process left, and then
// runs readers against repeated commits. Recovery fills the app data folder with dated folders,
// calls recover_game_resource_import and compares the remaining entries, the store's marker file
// and the warnings its log sink gathered. ImportCrash adds source games and reads the generation
// from the stored manifest. The sink captures the fixture and some hooks capture test locals, so
// TearDown clears both before the base class deletes the data home.
class Recovery : public test::DataHomeTest {
 protected:
  void SetUp() override {
    DataHomeTest::SetUp();
    set_log_sink([this](LogLevel level, std::string_view message) {
      // Other levels are dropped, so progress messages from an import cannot upset a test that
      // expects no warnings.
      if (level == LogLevel::Warning) warnings.emplace_back(message);
    });
  }
  void TearDown() override {
    set_log_sink({});
    set_game_import_test_hooks({});
    DataHomeTest::TearDown();
  }
  // A folder with one marker file, its modification time set to `seconds`.
  fs::path makeFolder(const std::string& name, const std::string& marker, std::int64_t seconds) {
    const fs::path folder = appData() / name;
    writeFile(folder / "marker", marker);
    // The two entries are access and modification time. They are set after the marker is written,
    // because creating a file in a folder renews the folder's own modification time.
    const timespec times[2] = {{seconds, 0}, {seconds, 0}};
    ::utimensat(AT_FDCWD, folder.c_str(), times, AT_SYMLINK_NOFOLLOW);
    return folder;
  }
  // Throws when the app data folder does not exist, so a test that expects no folder at all has to
  // ask fs::exists instead.
  std::set<std::string> entries() const {
    std::set<std::string> names;
    for (const auto& entry : fs::directory_iterator(appData())) names.insert(entry.path().filename().string());
    return names;
  }
  // A missing store reads as an empty string, which differs from the markers the tests write.
  std::string storeMarker() const { return readFile(gameStore() / "marker"); }

  std::vector<std::string> warnings;
};

constexpr const char* kRecovered = "Recovered the previous desktop game-resource import after an interrupted commit";

TEST_F(Recovery, NothingImportedLeavesNothingBehind) {
  // There is no app data folder yet: the repair has to succeed without one and must not create it.
  ASSERT_TRUE(recover_game_resource_import().ok());
  EXPECT_FALSE(fs::exists(appData()));
  EXPECT_THAT(warnings, IsEmpty());
}

TEST_F(Recovery, ACommittedStoreIsLeftAlone) {
  makeFolder("gameres", "committed", 100);
  writeFile(appData() / "ra2-mod-imports" / "keep", "not ours");
  ASSERT_TRUE(recover_game_resource_import().ok());
  EXPECT_EQ(entries(), (std::set<std::string>{"gameres", "ra2-mod-imports"}));
  EXPECT_EQ(storeMarker(), "committed");
  EXPECT_THAT(warnings, IsEmpty());
}

TEST_F(Recovery, AnInterruptedCopyIsCleared) {
  makeFolder("gameres", "committed", 100);
  makeFolder(".gameres-importing", "half copied", 200);
  // Nested folders make sure the staging folder is removed with its whole tree. Its later time,
  // 200 against 100, must not let it replace the store.
  writeFile(appData() / ".gameres-importing" / "deep" / "er" / "file", "x");
  ASSERT_TRUE(recover_game_resource_import().ok());
  EXPECT_EQ(entries(), (std::set<std::string>{"gameres"}));
  EXPECT_EQ(storeMarker(), "committed");
  EXPECT_THAT(warnings, IsEmpty());
}

TEST_F(Recovery, ACrashBetweenTheRenamesBringsBackTheNewestSetAsideFolder) {
  makeFolder(".gameres-previous-300", "older", 1000);
  makeFolder(".gameres-previous-100", "newest", 3000);  // the number does not decide, the time does
  makeFolder(".gameres-previous-200", "middle", 2000);
  // The staging folder is newer than the three valid candidates, 4000 against at most 3000, yet it
  // must be deleted and not promoted, since its copy may be incomplete.
  makeFolder(".gameres-importing", "staged", 4000);
  writeFile(appData() / ".gameres-previous-9", "a file, not a folder: not ours to touch");
  // At 5000 this is the newest folder of all, but its name rules it out: it is neither brought
  // back nor deleted.
  makeFolder(".gameres-previous-\xff", "name is not UTF-8", 5000);
  ASSERT_TRUE(recover_game_resource_import().ok());
  EXPECT_EQ(storeMarker(), "newest");
  EXPECT_EQ(entries(), (std::set<std::string>{"gameres", ".gameres-previous-9", ".gameres-previous-\xff"}));
  EXPECT_THAT(warnings, ElementsAre(kRecovered));
}

TEST_F(Recovery, AmongEqualTimesTheFolderListedLaterWins) {
  for (const char* name : {".gameres-previous-1", ".gameres-previous-2", ".gameres-previous-3"}) {
    makeFolder(name, name, 1000);
  }
  std::string listedLast;
  // Listing order is unspecified, so the test lists the folder itself and keeps the last name.
  // Each marker holds its folder's name, which lets the store show who won.
  for (const auto& entry : fs::directory_iterator(appData())) listedLast = entry.path().filename().string();
  ASSERT_TRUE(recover_game_resource_import().ok());
  EXPECT_EQ(storeMarker(), listedLast);
  EXPECT_EQ(entries(), (std::set<std::string>{"gameres"}));
}

TEST_F(Recovery, SetAsideFoldersBesideACommittedStoreAreDeleted) {
  makeFolder("gameres", "committed", 100);
  // Newer than the store, 5000 against 100: a set-aside folder's time counts for nothing while a
  // store is in place.
  makeFolder(".gameres-previous-1", "old", 5000);
  makeFolder(".gameres-previous-2", "older", 50);
  ASSERT_TRUE(recover_game_resource_import().ok());
  EXPECT_EQ(entries(), (std::set<std::string>{"gameres"}));
  EXPECT_EQ(storeMarker(), "committed");
  EXPECT_THAT(warnings, IsEmpty());
}

// --- a real crash -----------------------------------------------------------

class ImportCrash : public Recovery {
 protected:
  fs::path source() const { return root / "source"; }
  void makeGame(const std::string& ra2) {
    writeFile(source() / "language.mix", "language");
    writeFile(source() / "multi.mix", "multi");
    writeFile(source() / "ra2.mix", ra2);
  }
  std::string generation() const {
    // Parsing throws when there is no manifest, so call this while a store is in place.
    return nlohmann::ordered_json::parse(readFile(gameStore() / "manifest.json"))["generation"];
  }
};

// Waits until `fd` has a byte to read; false after `seconds`.
bool awaitByte(int fd, int seconds) {
  pollfd wait{fd, POLLIN, 0};
  char byte = 0;
  // A timeout makes poll return 0. If every writer has closed its end, poll still returns 1 but
  // read gives 0 bytes, so a child that died early yields false without the full wait.
  return ::poll(&wait, 1, seconds * 1000) == 1 && ::read(fd, &byte, 1) == 1;
}

TEST_F(ImportCrash, AKilledCommitIsRepairedAtTheNextStart) {
  makeGame("old game");
  ASSERT_TRUE(import_game_directory(source().string()).ok());
  const std::string before = generation();
  makeGame("new game");

  int paused[2];
  ASSERT_EQ(::pipe(paused), 0);
  const pid_t importer = ::fork();
  ASSERT_GE(importer, 0);
  if (importer == 0) {
    // The hook reports through the pipe and then blocks for good, which holds the child between
    // the two renames until it is killed.
    set_game_import_test_hooks({.betweenRenames = [&] {
      (void)!::write(paused[1], "p", 1);
      for (;;) ::pause();
    }});
    import_game_directory(source().string());
    // Reached if the import returns instead of pausing. _exit keeps the child out of the fixture's
    // TearDown, which would delete the data home it shares with the parent.
    _exit(3);
  }
  ::close(paused[1]);
  const bool reachedThePause = awaitByte(paused[0], 30);
  // The checks inside use EXPECT, and the ASSERT on this flag waits until the child is killed and
  // reaped, so a failure leaves no paused process behind.
  if (reachedThePause) {
    // Between the renames there is no store, and readers are told so.
    EXPECT_FALSE(fs::exists(gameStore()));
    for (const char* path : {"/", "/ra2.mix"}) {
      Response response = serve_game_resource("GET", path);
      EXPECT_EQ(response.status, 404);
      EXPECT_EQ(bodyOf(response), "Game resources are not imported");
    }
  }
  ::kill(importer, SIGKILL);
  int status = 0;
  ::waitpid(importer, &status, 0);
  ::close(paused[0]);
  ASSERT_TRUE(reachedThePause) << "the import never reached its commit";
  ASSERT_TRUE(WIFSIGNALED(status));

  // The next start, in a fresh process: the start-up hook runs the repair.
  int logged[2];
  ASSERT_EQ(::pipe(logged), 0);
  const pid_t start = ::fork();
  ASSERT_GE(start, 0);
  if (start == 0) {
    // This replaces the sink in the forked child alone; the pipe carries its warnings back to the
    // parent.
    set_log_sink([&](LogLevel level, std::string_view message) {
      if (level != LogLevel::Warning) return;
      (void)!::write(logged[1], message.data(), message.size());
      (void)!::write(logged[1], "\n", 1);
    });
    _exit(run_startup_hook().ok() ? 0 : 1);
  }
  ::close(logged[1]);
  std::string log;
  char buffer[256];
  // Reads until end of file, which needs the parent's own write end closed first. Draining before
  // waitpid also keeps a child with much to log from blocking on a full pipe.
  for (ssize_t n; (n = ::read(logged[0], buffer, sizeof buffer)) > 0;) log.append(buffer, static_cast<std::size_t>(n));
  ::close(logged[0]);
  ASSERT_EQ(::waitpid(start, &status, 0), start);
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);

  EXPECT_EQ(log, std::string(kRecovered) + "\n");
  EXPECT_EQ(generation(), before);
  EXPECT_EQ(readFile(gameStore() / "ra2.mix"), "old game");
  // The import and the repair do not make ra2-mod-imports, so its presence comes from the start-up
  // hook.
  EXPECT_EQ(entries(), (std::set<std::string>{"gameres", "ra2-mod-imports"}));
  Response response = serve_game_resource("GET", "/ra2.mix");
  EXPECT_EQ(bodyOf(response), "old game");
}

// --- readers racing commits -------------------------------------------------

TEST_F(ImportCrash, ReadersSeeTheOldStoreTheNewOneOrNoneNeverAMix) {
  // Different letters and lengths make a body stitched from both stores, or cut short, equal to
  // neither.
  const std::string contentA(1000, 'A');
  const std::string contentB(3000, 'B');
  const fs::path sourceA = root / "A";
  const fs::path sourceB = root / "B";
  for (const auto& [folder, ra2] : {std::pair{sourceA, contentA}, std::pair{sourceB, contentB}}) {
    writeFile(folder / "language.mix", "language");
    writeFile(folder / "multi.mix", "multi");
    writeFile(folder / "ra2.mix", ra2);
  }
  // One extra file gives the two manifests different path lists, so a manifest can be matched to
  // its import.
  writeFile(sourceA / "only-in-a.ini", "a");
  ASSERT_TRUE(import_game_directory(sourceA.string()).ok());
  // Hold the gap open a little so that readers land in it.
  set_game_import_test_hooks({.betweenRenames = [] { std::this_thread::sleep_for(std::chrono::milliseconds(2)); }});

  std::atomic<bool> stop{false};
  std::mutex mutex;
  std::set<std::string> seen;
  std::vector<std::string> faults;
  auto reader = [&](int which) {
    while (!stop) {
      std::string outcome;
      Response response = serve_game_resource("GET", which == 0 ? "/ra2.mix" : "/");
      const std::string body = bodyOf(response);
      if (response.status == 404 && body == "Game resources are not imported") {
        outcome = "none";
      } else if (response.status == 200 && which == 0 && (body == contentA || body == contentB)) {
        outcome = body == contentA ? "A" : "B";
      } else if (response.status == 200 && which == 1) {
        // A whole manifest that lists exactly the files of one import.
        const auto manifest = nlohmann::ordered_json::parse(body).get<GameResourceManifest>();
        std::set<std::string> paths;
        for (const auto& file : manifest.files) paths.insert(file.path);
        const bool isA = paths == std::set<std::string>{"language.mix", "multi.mix", "ra2.mix", "only-in-a.ini"};
        const bool isB = paths == std::set<std::string>{"language.mix", "multi.mix", "ra2.mix"};
        outcome = isA ? "manifest A" : isB ? "manifest B" : "fault: manifest " + body;
      } else {
        outcome = "fault: " + std::to_string(response.status) + " " + body.substr(0, 80);
      }
      std::lock_guard lock(mutex);
      if (outcome.starts_with("fault")) {
        faults.push_back(outcome);
      } else {
        seen.insert(outcome);
      }
    }
  };
  std::vector<std::thread> readers;
  for (int i = 0; i < 6; ++i) readers.emplace_back(reader, i % 2);
  // The store starts with A, so even rounds commit B and odd rounds A; each of the 40 commits
  // changes the content.
  for (int i = 0; i < 40; ++i) {
    auto result = import_game_directory((i % 2 == 0 ? sourceB : sourceA).string());
    EXPECT_TRUE(result.ok()) << result.error();
  }
  stop = true;
  for (auto& thread : readers) thread.join();
  EXPECT_THAT(faults, IsEmpty());
  // The threads are joined, so no lock is needed here. "none" and the manifest outcomes are not
  // demanded, since seeing them depends on timing.
  EXPECT_TRUE(seen.count("A") && seen.count("B")) << ::testing::PrintToString(seen);
}

}  // namespace
}  // namespace kestrum::host
