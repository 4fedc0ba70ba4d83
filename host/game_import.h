#pragma once
// Import of an installed game folder into the game-resource store, with a
// crash-safe commit, and the repair of an interrupted import at start-up.
#include <string>

#include <nlohmann/json.hpp>

#include "host/expected.h"

namespace kestrum::host {

// Runs a whole import; on success the ImportResult record as JSON.
Expected<nlohmann::ordered_json> import_game_directory(const std::string& sourcePath);

// Runs once at every start, before the window exists.
Expected<void> recover_game_resource_import();

}  // namespace kestrum::host
