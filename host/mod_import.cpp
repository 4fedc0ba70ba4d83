#include "host/mod_import.h"

#include <filesystem>
#include <system_error>

#include "host/app_paths.h"

namespace kestrum::host {

Expected<nlohmann::ordered_json> import_mod_source(const std::vector<std::string>& /*sourcePaths*/,
                                                   const std::string& /*sourceKind*/) {
  return makeError("Mod import is not available in this build");
}

Expected<void> delete_mod_import(const std::string& /*token*/) {
  return makeError("Invalid mod import token");
}

Expected<void> clear_mod_store() {
  auto dir = app_data_dir();
  if (!dir) return makeError("Could not resolve the app data folder: " + dir.error());
  std::error_code ec;
  const auto store = dir.value() / "ra2-mod-imports";
  std::filesystem::remove_all(store, ec);
  if (ec) return makeError("Could not clear the mod import store: " + ec.message());
  std::filesystem::create_directories(store, ec);
  if (ec) return makeError("Could not create the mod import store: " + ec.message());
  return {};
}

}  // namespace kestrum::host
