#pragma once
// The private scheme that serves the front end itself ("kestrum://localhost/").
// Lookup of a request path: one trailing "/" removed (empty means index.html);
// then the path, path + ".html", path + "/index.html", and finally index.html
// as the single-page fallback.
#include <optional>
#include <string>
#include <string_view>

#include "host/app/embedded_files.h"

namespace kestrum::host {

inline constexpr const char* kAppScheme = "kestrum";

struct AppAsset {
  std::string path;  // the table key that answered
  std::string contentType;
  std::string bytes;
};

// `requestPath` is the URL path as the web view gives it (percent-encoded).
std::optional<AppAsset> resolve_app_request(const FileTable& table, std::string_view requestPath);

// The standard content type for a front-end file's extension.
std::string_view app_content_type(std::string_view path);

}  // namespace kestrum::host
