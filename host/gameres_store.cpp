#include "host/gameres_store.h"

#include "host/app_paths.h"

namespace kestrum::host {

Expected<std::filesystem::path> game_res_root() {
  auto dir = app_data_dir();
  if (!dir) return makeError("Could not resolve the app data folder: " + dir.error());
  return dir.value() / "gameres";
}

Response serve_game_resource(std::string_view method, std::string_view /*uriPath*/) {
  if (method == "OPTIONS") return plain_response(204, "text/plain", "");
  return plain_response(404, kTextPlainUtf8, "Game resources are not imported");
}

}  // namespace kestrum::host
