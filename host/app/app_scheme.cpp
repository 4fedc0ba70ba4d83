/*
 * Turns the path of a front-end request into the bytes and content type to answer with. The
 * decoded path becomes an ordered list of table keys, and the first key the table contains decides
 * the answer. The content type comes from that key and not from the request, so a request that
 * falls back to index.html is answered as HTML whatever its own extension was.
 */
#include "host/app/app_scheme.h"

#include <array>
#include <utility>

#include "host/percent.h"
#include "host/text.h"

namespace kestrum::host {
namespace {

// Keys are looked up with a leading slash, so "a.js" and "/a.js" both give "/a.js".
std::string tableKey(std::string_view path) {
  if (!path.empty() && path.front() == '/') return std::string(path);
  return "/" + std::string(path);
}

}  // namespace

std::optional<AppAsset> resolve_app_request(const FileTable& table, std::string_view requestPath) {
  std::string p = percent_decode(requestPath);
  // After this, "/" is already empty and "/docs/" is "/docs"; the "/" tested next is what remains
  // of "//".
  if (!p.empty() && p.back() == '/') p.pop_back();
  if (p.empty() || p == "/") p = "index.html";

  // The order is the precedence: "/play" tries "/play", "/play.html", "/play/index.html" and then
  // "/index.html".
  const std::array<std::string, 4> candidates = {tableKey(p), tableKey(p + ".html"), tableKey(p + "/index.html"),
                                                 "/index.html"};
  for (const auto& key : candidates) {
    if (!table.contains(key)) continue;
    auto bytes = table.read(key);
    // A key that is listed but cannot be read ends the lookup, so the fallback page does not stand
    // in for it.
    if (!bytes) return std::nullopt;
    return AppAsset{key, std::string(app_content_type(key)), std::move(*bytes)};
  }
  return std::nullopt;
}

std::string_view app_content_type(std::string_view path) {
  static constexpr std::pair<std::string_view, std::string_view> kTypes[] = {
      {"html", "text/html; charset=utf-8"},
      {"htm", "text/html; charset=utf-8"},
      {"js", "text/javascript; charset=utf-8"},
      {"mjs", "text/javascript; charset=utf-8"},
      {"css", "text/css; charset=utf-8"},
      {"json", "application/json"},
      {"map", "application/json"},
      {"wasm", "application/wasm"},
      {"png", "image/png"},
      {"jpg", "image/jpeg"},
      {"jpeg", "image/jpeg"},
      {"gif", "image/gif"},
      {"webp", "image/webp"},
      {"ico", "image/x-icon"},
      {"svg", "image/svg+xml"},
      {"woff2", "font/woff2"},
      {"woff", "font/woff"},
      {"ttf", "font/ttf"},
      {"otf", "font/otf"},
      {"ini", "text/plain; charset=utf-8"},
      {"txt", "text/plain; charset=utf-8"},
      {"pkt", "text/plain; charset=utf-8"},
      {"mp3", "audio/mpeg"},
      {"wav", "audio/wav"},
      {"ogg", "audio/ogg"},
      {"mp4", "video/mp4"},
      {"webm", "video/webm"},
  };
  // The dot is searched in the last path segment alone, so "/v1.2/readme" has no extension, while
  // "/a/Logo.PNG" gives "png".
  const auto slash = path.rfind('/');
  const auto name = slash == std::string_view::npos ? path : path.substr(slash + 1);
  const auto dot = name.rfind('.');
  if (dot == std::string_view::npos) return "application/octet-stream";
  const std::string ext = ascii_lower(name.substr(dot + 1));
  for (const auto& [key, type] : kTypes) {
    if (key == ext) return type;
  }
  return "application/octet-stream";
}

}  // namespace kestrum::host
