#pragma once
// The mod hand-over store: a picked mod folder or ZIP archives are copied or
// unpacked into a token folder under <app data>/ra2-mod-imports, read by the
// page through the modres scheme, and deleted again by the page.
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "host/expected.h"

namespace kestrum::host {

// On success the ModImportResult record as JSON. Runs on a blocking-pool thread.
Expected<nlohmann::ordered_json> import_mod_source(const std::vector<std::string>& sourcePaths,
                                                   const std::string& sourceKind);

Expected<void> delete_mod_import(const std::string& token);

// Empties the whole mod store (and creates it); runs at every start.
Expected<void> clear_mod_store();

}  // namespace kestrum::host
