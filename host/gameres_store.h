#pragma once
// The game-resource store: the host's copy of the user's game files under
// <app data>/gameres, described by manifest.json, served read-only to the page
// through the gameres scheme.
#include <filesystem>
#include <string_view>

#include "host/expected.h"
#include "host/response.h"

namespace kestrum::host {

// <app data>/gameres, or "Could not resolve the app data folder: " + reason.
Expected<std::filesystem::path> game_res_root();

// Computes the whole answer to one gameres request. `uriPath` is the request
// URL's path exactly as the web view hands it over (still percent-encoded).
Response serve_game_resource(std::string_view method, std::string_view uriPath);

}  // namespace kestrum::host
