#pragma once
// The per-user app data folder: the XDG data home joined with the application
// identifier. Everything the host writes lives under it.
#include <filesystem>

#include "host/expected.h"

namespace kestrum::host {

inline constexpr const char* kAppId = KESTRUM_APP_ID;

// XDG_DATA_HOME when it is an absolute path, else $HOME/.local/share; then the
// application identifier. Fails only when neither names a folder.
Expected<std::filesystem::path> app_data_dir();

}  // namespace kestrum::host
