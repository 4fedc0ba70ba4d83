// The modres request rules on a mod store holding one import.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "host/mod_import.h"
#include "host/modres_scheme.h"
#include "mod_import_fixture.h"

namespace {

using namespace kestrum::host;
using namespace kestrum::test;

// The name is compared exactly, so callers must use the lower-case spelling. The fallback text
// keeps an absent header distinct from one with an empty value.
std::string headerOf(const Response& response, const std::string& name) {
  for (const auto& [key, value] : response.headers) {
    if (key == name) return value;
  }
  return "<missing>";
}

class ModresScheme : public ModStoreTest {
 protected:
  void SetUp() override {
    ModStoreTest::SetUp();
    // The imports are laid down by hand, without going through the importer, so the tests can use
    // fixed tokens and include a link and a staging folder.
    const fs::path import = modStore() / "123-45";
    writeFile(import / "rules.ini", "[General]\n");
    writeFile(import / "Art" / "Unit.SHP", "shp bytes");
    writeFile(import / "a" / "b" / "c.csf", "nested");
    writeFile(import / "sp ace.json", "{}");
    writeFile(modStore() / ".importing-9" / "half.ini", "staged");
    // A sibling import whose name starts with this one's, and a link out.
    writeFile(modStore() / "123-456" / "secret.ini", "other import");
    // The relative target is resolved from the import folder and names an existing file, so a 404
    // for the link means it was refused, not that it dangles.
    fs::create_symlink("../123-456/secret.ini", import / "link.ini");
  }
};

TEST_F(ModresScheme, AnswersEachRequestByTheRules) {
  const std::string text = "text/plain; charset=utf-8";
  const std::string octets = "application/octet-stream";
  struct Case {
    std::string method, path;
    int status;
    std::string contentType, body;
  };
  // OPTIONS is answered whatever the path and in either case, even for "/", where GET finds
  // nothing. The query is cut off and empty segments are dropped. Escapes are decoded before the
  // path is split, so "a%2Fb%2Fc.csf" reaches a nested file and "%2E%2E" is refused like a plain
  // "..". A well-formed but unknown token such as "999-1" gives 404, while a malformed one gives
  // 403, even for the staging folder that does exist. "%FF" decodes to invalid UTF-8 and gets 400.
  const std::vector<Case> cases = {
      {"OPTIONS", "/123-45/rules.ini", 204, "text/plain", ""},
      {"options", "/", 204, "text/plain", ""},
      {"GET", "/123-45/rules.ini", 200, text, "[General]\n"},
      {"HEAD", "/123-45/rules.ini", 200, text, "[General]\n"},
      {"GET", "//123-45//rules.ini?cache=1", 200, text, "[General]\n"},
      {"GET", "/123-45/Art/Unit.SHP", 200, octets, "shp bytes"},
      {"GET", "/123-45/a%2Fb%2Fc.csf", 200, text, "nested"},
      {"GET", "/123-45/sp%20ace.json", 200, "application/json", "{}"},
      {"GET", "/", 404, text, "Mod import not found"},
      {"GET", "", 404, text, "Mod import not found"},
      {"GET", "/999-1/rules.ini", 404, text, "Mod import not found"},
      {"GET", "/123-45", 404, text, "Mod file not found"},
      {"GET", "/123-45/", 404, text, "Mod file not found"},
      {"GET", "/123-45/missing.ini", 404, text, "Mod file not found"},
      {"GET", "/123-45/RULES.INI", 404, text, "Mod file not found"},
      {"GET", "/123-45/Art", 404, text, "Mod file not found"},
      {"GET", "/123-45/link.ini", 404, text, "Mod file not found"},
      {"GET", "/.importing-9/half.ini", 403, text, "Forbidden"},
      {"GET", "/%2E%2E/123-45/rules.ini", 403, text, "Forbidden"},
      {"GET", "/123%2045/rules.ini", 403, text, "Forbidden"},
      {"GET", "/123-45/Art/%2E%2E/rules.ini", 403, text, "Forbidden"},
      {"GET", "/123-45/./rules.ini", 403, text, "Forbidden"},
      {"GET", "/123-45/a%5Cb.ini", 403, text, "Forbidden"},
      {"GET", "/123-45/c:rules.ini", 403, text, "Forbidden"},
      {"GET", "/123-45/rules%00.ini", 403, text, "Forbidden"},
      {"GET", "/123-45/%FF.ini", 400, text, "Invalid resource path"},
  };
  for (const auto& c : cases) {
    auto response = serve_mod_resource(c.method, c.path);
    EXPECT_EQ(response.status, c.status) << c.method << " " << c.path;
    EXPECT_EQ(response.contentType, c.contentType) << c.path;
    // HEAD is expected to yield the same body as GET here, so leaving the content out of a HEAD
    // reply is not this function's job.
    EXPECT_EQ(bodyOf(response), c.body) << c.path;
  }
}

TEST_F(ModresScheme, FilesStreamWithTheSharedHeaders) {
  auto response = serve_mod_resource("GET", "/123-45/Art/Unit.SHP");
  // The file length is only meaningful for a streamed response, hence the ASSERT. "shp bytes" is
  // nine bytes long.
  ASSERT_TRUE(response.streamsFile());
  EXPECT_EQ(response.fileLength, 9u);
  EXPECT_EQ(headerOf(response, "content-type"), "application/octet-stream");
  EXPECT_EQ(headerOf(response, "access-control-allow-origin"), "*");
  EXPECT_EQ(headerOf(response, "access-control-allow-methods"), "GET, HEAD, OPTIONS");
  EXPECT_EQ(headerOf(response, "cross-origin-resource-policy"), "cross-origin");
  EXPECT_EQ(headerOf(response, "cache-control"), "no-store");
}

// The path is judged before the store is looked up, so bad requests keep their
// answers even when no app data folder can be named.
TEST_F(ModresScheme, ChecksThePathBeforeResolvingTheStore) {
  const char* home = std::getenv("HOME");
  // Copied into a string because the pointer from getenv may no longer be valid once setenv has
  // changed the variable.
  const std::string savedHome = home ? home : "";
  ::unsetenv("XDG_DATA_HOME");
  ::setenv("HOME", "relative/home", 1);
  // These four are settled by the path alone: no token, a dot in the token, invalid UTF-8, and a
  // token with no file after it. Only the well-formed request further down gets as far as the
  // store and its 500. The checks are EXPECTs, so a failure still reaches the line that restores
  // HOME.
  EXPECT_EQ(serve_mod_resource("GET", "/").status, 404);
  EXPECT_EQ(serve_mod_resource("GET", "/a.b/x").status, 403);
  EXPECT_EQ(serve_mod_resource("GET", "/%FF").status, 400);
  EXPECT_EQ(serve_mod_resource("GET", "/123-45/").status, 404);
  auto response = serve_mod_resource("GET", "/123-45/rules.ini");
  EXPECT_EQ(response.status, 500);
  EXPECT_THAT(response.body, ::testing::StartsWith("Could not resolve the mod import folder: "));
  ::setenv("HOME", savedHome.c_str(), 1);
}

TEST_F(ModresScheme, AnImportIsServedUntilItIsDeletedOrTheStoreCleared) {
  writeFile(picked("mod") / "Rules.ini", "mine");
  auto imported = import_mod_source({picked("mod").string()}, "directory");
  ASSERT_TRUE(imported.ok()) << imported.error();
  // The token is chosen by the import, so the URL has to be built from the result.
  const std::string url = "/" + std::string(imported.value()["token"]) + "/Rules.ini";
  auto served = serve_mod_resource("GET", url);
  EXPECT_EQ(bodyOf(served), "mine");
  ASSERT_TRUE(delete_mod_import(imported.value()["token"]).ok());
  // The message names the import, not the file, which shows that the whole token folder is gone.
  EXPECT_EQ(serve_mod_resource("GET", url).body, "Mod import not found");

  // Recovery removes finished imports too, not just staged ones: "123-45" from SetUp was complete
  // and is no longer served.
  ASSERT_TRUE(recover_mod_imports().ok());
  EXPECT_EQ(serve_mod_resource("GET", "/123-45/rules.ini").body, "Mod import not found");
}

}  // namespace
