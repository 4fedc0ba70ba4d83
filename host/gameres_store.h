#pragma once
// The game-resource store: the host's copy of the user's game files under
// <app data>/gameres, described by manifest.json, served read-only to the page
// through the gameres scheme.
//
// The store holds the imported files at their store paths ("/"-separated, the
// source's letter case, no two equal without regard to ASCII case) and
// manifest.json at its top, nothing else. Only the game import writes it, and
// only by renaming a complete folder into place, so a reader sees the old
// store, the new one or, for the instant between the two renames of a commit,
// no store at all.
#include <cstdint>
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

#include <nlohmann/json.hpp>

#include "host/expected.h"
#include "host/response.h"

namespace kestrum::host {

// One stored file (also the entry of a mod import's file list).
struct ManifestFile {
  std::string path;        // store-relative, "/" separators, no leading "/"
  std::uint64_t size = 0;  // bytes
};

// manifest.json. `generation` is "import-" + nanoseconds since the epoch when
// the manifest was written; `files` is in the order the import's walk met them.
struct GameResourceManifest {
  std::string generation;
  std::vector<ManifestFile> files;
};

// JSON form, members in the order above, for nlohmann::json and ordered_json
// alike (from_json throws the library's errors on a missing or mistyped member).
template <class Json>
void to_json(Json& json, const ManifestFile& file) {
  json = Json::object();
  json["path"] = file.path;
  json["size"] = file.size;
}
template <class Json>
void from_json(const Json& json, ManifestFile& file) {
  json.at("path").get_to(file.path);
  json.at("size").get_to(file.size);
}
template <class Json>
void to_json(Json& json, const GameResourceManifest& manifest) {
  json = Json::object();
  json["generation"] = manifest.generation;
  json["files"] = manifest.files;
}
template <class Json>
void from_json(const Json& json, GameResourceManifest& manifest) {
  json.at("generation").get_to(manifest.generation);
  json.at("files").get_to(manifest.files);
}

inline constexpr std::string_view kManifestFileName = "manifest.json";

// The manifest's text: two-space indentation, members in declaration order, no
// line break at the end. Fails (with the JSON library's text) only on paths
// that are not UTF-8, which the import never produces.
Expected<std::string> manifest_text(const GameResourceManifest& manifest);

// <app data>/gameres, or "Could not resolve the app data folder: " + reason.
Expected<std::filesystem::path> game_res_root();

// Computes the whole answer to one gameres request. `uriPath` is the request
// URL's path exactly as the web view hands it over (still percent-encoded).
Response serve_game_resource(std::string_view method, std::string_view uriPath);

}  // namespace kestrum::host
