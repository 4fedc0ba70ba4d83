#include "host/gameres_store.h"

#include <sys/stat.h>

#include <optional>

#include "host/app_paths.h"
#include "host/store_files.h"
#include "host/text.h"

namespace kestrum::host {
namespace fs = std::filesystem;

namespace {

constexpr std::string_view kNotImported = "Game resources are not imported";
constexpr std::string_view kNotFound = "Game resource not found";

struct FolderIdentity {
  dev_t device = 0;
  ino_t inode = 0;
  bool operator==(const FolderIdentity&) const = default;
};

std::optional<FolderIdentity> identityOf(const fs::path& folder) {
  struct stat info {};
  if (::stat(folder.c_str(), &info) != 0) return std::nullopt;
  return FolderIdentity{info.st_dev, info.st_ino};
}

}  // namespace

Expected<std::string> manifest_text(const GameResourceManifest& manifest) {
  try {
    return nlohmann::ordered_json(manifest).dump(2);
  } catch (const nlohmann::json::exception& error) {
    return make_error(error.what());
  }
}

Expected<fs::path> game_res_root() {
  auto dir = app_data_dir();
  if (!dir) return make_error("Could not resolve the app data folder: " + dir.error());
  return dir.value() / "gameres";
}

Response serve_game_resource(std::string_view method, std::string_view uriPath) {
  if (ascii_lower(method) == "options") return plain_response(204, "text/plain", "");

  const auto root = game_res_root();
  if (!root) return plain_response(500, kTextPlainUtf8, root.error());

  const auto segments = decode_resource_path(uriPath);
  if (!segments) return plain_response(400, kTextPlainUtf8, "Invalid resource path");
  std::string relative;
  for (const auto& segment : *segments) {
    if (is_forbidden_segment(segment)) return plain_response(403, kTextPlainUtf8, "Forbidden");
    if (!relative.empty()) relative += '/';
    relative += segment;
  }
  if (relative.empty()) relative = kManifestFileName;

  // A commit may swap the store between resolving its root and resolving the
  // file. A miss is only trusted when the root is still the folder it was;
  // otherwise the request starts over on whatever is there now, so the answer
  // always comes from one store (or says there is none).
  Response response;
  for (int attempt = 0; attempt < 3; ++attempt) {
    const auto canonicalRoot = canonical_folder(root.value());
    const auto identity = canonicalRoot ? identityOf(*canonicalRoot) : std::nullopt;
    if (!canonicalRoot || !identity) return plain_response(404, kTextPlainUtf8, std::string(kNotImported));
    response = serve_store_file(*canonicalRoot, relative, kNotFound);
    if (response.status != 404) return response;
    const auto now = canonical_folder(root.value());
    if (now == canonicalRoot && identityOf(*now) == identity) return response;
  }
  return response;
}

}  // namespace kestrum::host
