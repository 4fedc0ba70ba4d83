/*
 * Builds the per-user data path from environment variables, with the password database as the last
 * source of a home folder; it creates nothing on disk.
 */
#include "host/app_paths.h"

#include <pwd.h>
#include <unistd.h>

#include <cstdlib>

namespace kestrum::host {

Expected<std::filesystem::path> app_data_dir() {
  namespace fs = std::filesystem;
  // A relative XDG_DATA_HOME is ignored, not reported, and the home folder is tried next.
  if (const char* xdg = std::getenv("XDG_DATA_HOME"); xdg && *xdg && fs::path(xdg).is_absolute()) {
    return fs::path(xdg) / kAppId;
  }
  const char* home = std::getenv("HOME");
  if (!home || !*home) {
    if (const passwd* entry = ::getpwuid(::getuid()); entry && entry->pw_dir) home = entry->pw_dir;
  }
  if (!home || !*home || !fs::path(home).is_absolute()) {
    return make_error("no home directory is known for the current user");
  }
  return fs::path(home) / ".local" / "share" / kAppId;
}

}  // namespace kestrum::host
