/*
 * Turns request paths into bundled files and checks the path, content type and bytes that come
 * back. A small in-memory table stands in for the real file source, and each request goes through
 * resolve_app_request against it. A second table without /index.html shows when a request finds
 * nothing, and the content type lookup is also tested on its own, from the path alone.
 */
#include <gtest/gtest.h>

#include <map>
#include <string>

#include "host/app/app_scheme.h"

namespace {

using kestrum::host::FileTable;

// Keys match exactly and with case, so any decoding, slash trimming or fallback seen in a result
// comes from the resolver and not from this table.
class MapTable final : public FileTable {
 public:
  explicit MapTable(std::map<std::string, std::string> files) : files_(std::move(files)) {}
  bool contains(std::string_view path) const override { return files_.count(std::string(path)) > 0; }
  std::optional<std::string> read(std::string_view path) const override {
    auto it = files_.find(std::string(path));
    if (it == files_.end()) return std::nullopt;
    return it->second;
  }

 private:
  std::map<std::string, std::string> files_;
};

// There is no "/about" or "/docs" key: those requests succeed only if the resolver tries
// "/about.html" and "/docs/index.html".
const MapTable kTable({
    {"/index.html", "INDEX"},
    {"/assets/main.js", "JS"},
    {"/about.html", "ABOUT"},
    {"/docs/index.html", "DOCS"},
    {"/kestrum_engine.wasm", "WASM"},
    {"/res/locale/en-US.json", "{}"},
    {"/config.ini", "[General]"},
    {"/a b.txt", "SPACE"},
});

TEST(AppScheme, ResolvesRequestPaths) {
  struct Case {
    const char* request;
    const char* key;
    const char* type;
  } cases[] = {
      {"/", "/index.html", "text/html; charset=utf-8"},
      {"", "/index.html", "text/html; charset=utf-8"},
      {"/index.html", "/index.html", "text/html; charset=utf-8"},
      {"/assets/main.js", "/assets/main.js", "text/javascript; charset=utf-8"},
      {"/assets/main.js/", "/assets/main.js", "text/javascript; charset=utf-8"},  // one trailing slash dropped
      {"/about", "/about.html", "text/html; charset=utf-8"},
      {"/docs", "/docs/index.html", "text/html; charset=utf-8"},
      {"/docs/", "/docs/index.html", "text/html; charset=utf-8"},
      {"/kestrum_engine.wasm", "/kestrum_engine.wasm", "application/wasm"},
      {"/res/locale/en-US.json", "/res/locale/en-US.json", "application/json"},
      {"/config.ini", "/config.ini", "text/plain; charset=utf-8"},
      {"/a%20b.txt", "/a b.txt", "text/plain; charset=utf-8"},
      {"/no/such/route", "/index.html", "text/html; charset=utf-8"},     // single-page fallback
      {"/assets/main.js//", "/index.html", "text/html; charset=utf-8"},  // only one slash is removed
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.request);
    auto asset = kestrum::host::resolve_app_request(kTable, c.request);
    ASSERT_TRUE(asset.has_value());
    EXPECT_EQ(asset->path, c.key);
    EXPECT_EQ(asset->contentType, c.type);
    // A case whose key is absent from kTable makes value() throw, so a mistyped expectation cannot
    // pass unnoticed.
    EXPECT_EQ(asset->bytes, kTable.read(c.key).value());
  }
}

TEST(AppScheme, NotFoundWithoutAnIndex) {
  // Holds one file and lacks only /index.html, the target of the single-page fallback. "/missing"
  // therefore has nowhere to go, while an exact match still resolves.
  const MapTable empty(std::map<std::string, std::string>{{"/assets/main.js", "JS"}});
  EXPECT_FALSE(kestrum::host::resolve_app_request(empty, "/missing").has_value());
  EXPECT_TRUE(kestrum::host::resolve_app_request(empty, "/assets/main.js").has_value());
}

TEST(AppScheme, ContentTypes) {
  // Upper-case .HTML and .TXT give the same types as lower case. An unknown extension or a last
  // path part without a dot gives application/octet-stream.
  const std::pair<const char*, const char*> cases[] = {
      {"/x.HTML", "text/html; charset=utf-8"},
      {"/x.mjs", "text/javascript; charset=utf-8"},
      {"/x.css", "text/css; charset=utf-8"},
      {"/x.png", "image/png"},
      {"/x.svg", "image/svg+xml"},
      {"/x.woff2", "font/woff2"},
      {"/x.TXT", "text/plain; charset=utf-8"},
      {"/x.bin", "application/octet-stream"},
      {"/noext", "application/octet-stream"},
      {"/dir.d/noext", "application/octet-stream"},
  };
  for (const auto& [path, type] : cases) EXPECT_EQ(kestrum::host::app_content_type(path), type) << path;
}

}  // namespace
