/*
 * Readies the disk and the process before the window opens. run_startup_hook makes the folder tree
 * and then runs the two recoveries, stopping at the first error; raise_descriptor_limit is
 * independent of it and reports nothing.
 */
#include "host/app/startup.h"

#include <sys/resource.h>
#include <sys/stat.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <string>
#include <system_error>

#include "host/fs_util.h"
#include "host/game_import.h"
#include "host/gameres_store.h"
#include "host/mod_import.h"

namespace kestrum::host {
namespace {

// mkdir -p with mode 0777 (the umask applies); an existing folder is fine.
Expected<void> createFolderTree(const std::filesystem::path& folder) {
  std::filesystem::path current;
  for (const auto& part : folder) {
    // Grows from the root down: /a/b tries /, then /a, then /a/b.
    current /= part;
    if (::mkdir(current.c_str(), 0777) == 0) continue;
    // Saved at once, because the stat below may overwrite errno.
    const int err = errno;
    struct stat info {};
    // stat follows links, so a link to a folder counts as a folder.
    if (err == EEXIST && ::stat(current.c_str(), &info) == 0 && S_ISDIR(info.st_mode)) continue;
    // An existing non-folder in the way reads better as "Not a directory".
    const int reported = err == EEXIST ? ENOTDIR : err;
    return make_error("Could not create the app data folder " + current.string() + ": " + os_error_text(reported));
  }
  return {};
}

}  // namespace

Expected<void> run_startup_hook() {
  // A store folder that cannot be named only skips this step; the recoveries still run.
  if (auto store = game_res_root()) {
    if (auto created = createFolderTree(store.value().parent_path()); !created) return created;
  }
  if (auto recovered = recover_game_resource_import(); !recovered) return recovered;
  if (auto cleared = recover_mod_imports(); !cleared) return cleared;
  return {};
}

void raise_descriptor_limit() {
  rlimit limit{};
  if (::getrlimit(RLIMIT_NOFILE, &limit) != 0 || limit.rlim_cur >= limit.rlim_max) return;
  limit.rlim_cur = limit.rlim_max;
  ::setrlimit(RLIMIT_NOFILE, &limit);
}

}  // namespace kestrum::host
