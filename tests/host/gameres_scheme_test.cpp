// The gameres request rules on a temporary store.
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>

#include "data_home_fixture.h"
#include "host/gameres_store.h"
#include "host/store_files.h"

namespace kestrum::host {
namespace {
namespace fs = std::filesystem;

using test::bodyOf;
using test::headerOf;
using test::writeFile;

// Sends requests to serve_game_resource against a small store that SetUp builds on disk for each
// test, and compares status, headers and body. The table test covers the ordinary rules; the tests
// after it remove the store, spoil the environment, lock a file or move the app data folder, to
// show which answer wins when several could apply. The last test needs no files: it checks
// is_inside, the containment rule, on plain path strings.
class GameresScheme : public test::DataHomeTest {
 protected:
  void SetUp() override {
    DataHomeTest::SetUp();
    fs::create_directories(gameStore());
    writeFile(gameStore() / "manifest.json", "{\"generation\": \"import-1\"}");
    writeFile(gameStore() / "Rules.ini", "[General]\n");
    writeFile(gameStore() / "LANGUAGE.MIX", "mix bytes");
    writeFile(gameStore() / "Audio.CsF", "csf");
    writeFile(gameStore() / "a" / "b.mix", "nested");
    writeFile(gameStore() / "image.PNG", "png");
    writeFile(gameStore() / "noextension", "plain");
    writeFile(gameStore() / "spaced name.txt", "spaced");
    writeFile(gameStore() / "\xc3\xa9t\xc3\xa9.mix", "utf8 name");
    fs::create_directories(gameStore() / "sub");
    // A sibling whose name starts with the store's: a string-prefix check
    // would take it for a part of the store.
    writeFile(appData() / "gameres-old" / "secret.ini", "outside");
    // A relative link target is resolved from the folder holding the link, so this one leads out
    // of the store to the sibling folder. A request through it must get 404.
    fs::create_directory_symlink("../gameres-old", gameStore() / "escape");
    // This link stays inside the store and is served, so what counts is where a link ends, not
    // that it is a link.
    fs::create_symlink("Rules.ini", gameStore() / "alias.ini");
    ::mkfifo((gameStore() / "pipe.mix").c_str(), 0644);
  }
};

// One request and its whole expected answer. A status of 200 also means that the body must be
// streamed from a file.
struct RequestCase {
  const char* method;
  const char* path;
  int status;
  const char* contentType;
  const char* body;
};

TEST_F(GameresScheme, AnswersEachRequestByTheRules) {
  const std::string json = "application/json";
  const std::string text = "text/plain; charset=utf-8";
  const std::string octets = "application/octet-stream";
  // The path is percent-decoded before it is split: "/a%2Fb.mix" finds a/b.mix, and
  // "/..%2Fgameres-old%2Fsecret.ini" is refused for its ".." segment. Bad UTF-8 gives 400, a
  // forbidden segment or character 403, and a well-formed path that names no regular file within
  // the store 404. OPTIONS is matched in either letter case and answered before the path is
  // judged, so even "/%FF" gives 204. The other methods, POST included, are expected to answer as
  // GET does.
  const RequestCase cases[] = {
      {"GET", "/", 200, "application/json", "{\"generation\": \"import-1\"}"},
      {"GET", "", 200, "application/json", "{\"generation\": \"import-1\"}"},
      {"GET", "///", 200, "application/json", "{\"generation\": \"import-1\"}"},
      {"GET", "/Rules.ini", 200, "text/plain; charset=utf-8", "[General]\n"},
      {"HEAD", "/Rules.ini", 200, "text/plain; charset=utf-8", "[General]\n"},
      {"POST", "/Rules.ini", 200, "text/plain; charset=utf-8", "[General]\n"},
      {"GET", "//Rules.ini?query=1#fragment", 200, "text/plain; charset=utf-8", "[General]\n"},
      {"GET", "/LANGUAGE.MIX", 200, "application/octet-stream", "mix bytes"},
      {"GET", "/Audio.CsF", 200, "text/plain; charset=utf-8", "csf"},
      {"GET", "/image.PNG", 200, "image/png", "png"},
      {"GET", "/noextension", 200, "application/octet-stream", "plain"},
      {"GET", "/spaced%20name.txt", 200, "text/plain; charset=utf-8", "spaced"},
      {"GET", "/%C3%A9t%C3%A9.mix", 200, "application/octet-stream", "utf8 name"},
      {"GET", "/a%2Fb.mix", 200, "application/octet-stream", "nested"},
      {"GET", "/a//b.mix", 200, "application/octet-stream", "nested"},
      {"GET", "/alias.ini", 200, "text/plain; charset=utf-8", "[General]\n"},
      // Letter case is kept: the store spells it "Rules.ini".
      {"GET", "/rules.ini", 404, "text/plain; charset=utf-8", "Game resource not found"},
      {"GET", "/missing.mix", 404, "text/plain; charset=utf-8", "Game resource not found"},
      {"GET", "/sub", 404, "text/plain; charset=utf-8", "Game resource not found"},
      {"GET", "/pipe.mix", 404, "text/plain; charset=utf-8", "Game resource not found"},
      {"GET", "/escape/secret.ini", 404, "text/plain; charset=utf-8", "Game resource not found"},
      {"GET", "/Rules.ini/x", 404, "text/plain; charset=utf-8", "Game resource not found"},
      {"GET", "/%2E%2E/gameres-old/secret.ini", 403, "text/plain; charset=utf-8", "Forbidden"},
      {"GET", "/a/%2e/b.mix", 403, "text/plain; charset=utf-8", "Forbidden"},
      {"GET", "/..%2Fgameres-old%2Fsecret.ini", 403, "text/plain; charset=utf-8", "Forbidden"},
      {"GET", "/a%5Cb.mix", 403, "text/plain; charset=utf-8", "Forbidden"},
      {"GET", "/c:", 403, "text/plain; charset=utf-8", "Forbidden"},
      {"GET", "/Rules.ini%00.png", 403, "text/plain; charset=utf-8", "Forbidden"},
      {"GET", "/%FF.mix", 400, "text/plain; charset=utf-8", "Invalid resource path"},
      {"GET", "/%C3", 400, "text/plain; charset=utf-8", "Invalid resource path"},
      // Bad UTF-8 is judged before the segments.
      {"GET", "/../%FF", 400, "text/plain; charset=utf-8", "Invalid resource path"},
      {"OPTIONS", "/Rules.ini", 204, "text/plain", ""},
      {"options", "/%FF", 204, "text/plain", ""},
  };
  for (const auto& c : cases) {
    // A failed EXPECT does not stop the loop, so the trace tells which row it came from.
    SCOPED_TRACE(std::string(c.method) + " " + c.path);
    Response response = serve_game_resource(c.method, c.path);
    EXPECT_EQ(response.status, c.status);
    EXPECT_EQ(response.contentType, c.contentType);
    EXPECT_EQ(headerOf(response, "content-type"), c.contentType);
    EXPECT_EQ(headerOf(response, "access-control-allow-origin"), "*");
    EXPECT_EQ(headerOf(response, "access-control-allow-methods"), "GET, HEAD, OPTIONS");
    EXPECT_EQ(headerOf(response, "cross-origin-resource-policy"), "cross-origin");
    EXPECT_EQ(headerOf(response, "cache-control"), "no-store");
    // Error texts and the empty 204 are held in memory; only a 200 streams.
    EXPECT_EQ(response.streamsFile(), c.status == 200);
    EXPECT_EQ(bodyOf(response), c.body);
  }
}

// Shows the order of the checks: OPTIONS first, then the path rules, then whether a store exists.
// The 404 text here differs from that of a single missing file.
TEST_F(GameresScheme, WithoutAStoreOnlyOptionsSucceeds) {
  fs::remove_all(gameStore());
  Response options = serve_game_resource("Options", "/");
  EXPECT_EQ(options.status, 204);
  EXPECT_EQ(options.contentType, "text/plain");
  for (const char* path : {"/", "/Rules.ini"}) {
    Response response = serve_game_resource("GET", path);
    EXPECT_EQ(response.status, 404) << path;
    EXPECT_EQ(bodyOf(response), "Game resources are not imported") << path;
  }
  // The path rules still come first.
  EXPECT_EQ(serve_game_resource("GET", "/..").status, 403);
}

// With XDG_DATA_HOME unset the lookup is left with HOME, and a relative HOME yields no usable
// folder. OPTIONS still succeeds because it is answered without that folder.
TEST_F(GameresScheme, AnUnnamedAppDataFolderIsAServerError) {
  ::unsetenv("XDG_DATA_HOME");
  ::setenv("HOME", "not/absolute", 1);
  Response response = serve_game_resource("GET", "/Rules.ini");
  EXPECT_EQ(response.status, 500);
  EXPECT_THAT(bodyOf(response), ::testing::StartsWith("Could not resolve the app data folder: "));
  EXPECT_EQ(serve_game_resource("OPTIONS", "/").status, 204);
}

// A file that exists but cannot be opened must give 500, not the 404 of a missing one.
TEST_F(GameresScheme, AnUnreadableFileIsAServerErrorWithTheSystemText) {
  ::chmod((gameStore() / "Rules.ini").c_str(), 0);
  // Returns a bool instead of using EXPECT, because a failure recorded in the forked child would
  // stay in the child's memory. The exit status carries the result to the parent.
  const auto check = [] {
    Response response = serve_game_resource("GET", "/Rules.ini");
    return response.status == 500 && bodyOf(response) == "Permission denied";
  };
  if (::geteuid() != 0) {
    EXPECT_TRUE(check());
    return;
  }
  // Permissions do not bind root: ask as an unprivileged user in a child.
  const pid_t child = ::fork();
  ASSERT_GE(child, 0);
  // The check runs only if the change of user succeeded. Leaving through _exit keeps the child
  // from returning into the test runner and from flushing output buffers copied from the parent.
  if (child == 0) _exit(::setuid(65534) == 0 && check() ? 0 : 1);
  int status = 0;
  ASSERT_EQ(::waitpid(child, &status, 0), child);
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
}

// The file resolves to a path under "elsewhere", while the store's unresolved path lies under
// appData(). Containment therefore holds only if the store's own path is resolved too before the
// two are compared.
TEST_F(GameresScheme, AStoreReachedThroughALinkedAppDataFolderIsServed) {
  // The app data folder itself may be a link (a data home on another disk).
  fs::rename(appData(), root / "elsewhere");
  // The rename above must come first, since the link takes over the folder's old name.
  fs::create_directory_symlink(root / "elsewhere", appData());
  Response response = serve_game_resource("GET", "/a/b.mix");
  EXPECT_EQ(response.status, 200);
  EXPECT_EQ(bodyOf(response), "nested");
}

TEST(StoreFiles, ContainmentIsJudgedOnWholeComponents) {
  EXPECT_TRUE(is_inside("/data/gameres", "/data/gameres/a"));
  EXPECT_TRUE(is_inside("/data/gameres/", "/data/gameres/a/b"));
  // Containment is strict: a folder is not inside itself.
  EXPECT_FALSE(is_inside("/data/gameres", "/data/gameres"));
  EXPECT_FALSE(is_inside("/data/gameres", "/data/gameres-old/a"));
  EXPECT_FALSE(is_inside("/data/gameres", "/data"));
  EXPECT_FALSE(is_inside("/data/gameres", "/other/gameres/a"));
}

}  // namespace
}  // namespace kestrum::host
