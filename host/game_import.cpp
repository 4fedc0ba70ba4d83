#include "host/game_import.h"

namespace kestrum::host {

Expected<nlohmann::ordered_json> import_game_directory(const std::string& /*sourcePath*/) {
  return makeError("Game folder import is not available in this build");
}

Expected<void> recover_game_resource_import() { return {}; }

}  // namespace kestrum::host
