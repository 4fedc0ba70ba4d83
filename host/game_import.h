#pragma once
// Import of an installed game folder into the game-resource store, with a
// crash-safe commit, and the repair of an interrupted import at start-up.
//
// Folders directly inside the app data folder:
//   gameres                  the committed store
//   .gameres-importing       the staging folder of the import in progress
//   .gameres-previous-<ns>   the former store, set aside during a commit
//
// An import walks the chosen folder (refusing symbolic links anywhere, skipping
// devices, sockets and pipes), finds the game root inside it, maps every file to
// its store path, refuses an incomplete game, copies everything into the
// staging folder with its manifest, and commits with two renames: the store
// aside, then the staging folder into its place. A crash between the two
// renames leaves only set-aside folders; recover_game_resource_import, run at
// every start before the window exists, puts the newest back.
//
// The copy re-checks every file it opens (fs_util.h): a file that became a
// link, a pipe or another file since the walk, or whose size changed, fails the
// import with a message naming it, and the previous store stays.
//
// Only paths and sizes are held in memory; file bytes go from file to file in
// the kernel.
#include <cstdint>
#include <filesystem>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include <nlohmann/json.hpp>

#include "host/expected.h"
#include "host/fs_util.h"

namespace kestrum::host {

inline constexpr std::uint64_t kMaxGameFileBytes = 2ull << 30;    // 2 GiB
inline constexpr std::uint64_t kMaxGameImportBytes = 8ull << 30;  // 8 GiB
inline constexpr std::size_t kMaxGameImportFiles = 100'000;
inline constexpr std::size_t kMaxGamePathSegments = 64;
inline constexpr std::size_t kMaxGamePathSegmentBytes = 255;

inline constexpr std::string_view kGameImportStagingName = ".gameres-importing";
inline constexpr std::string_view kGameImportSetAsidePrefix = ".gameres-previous-";

// The files the game root must hold, compared without regard to ASCII case.
inline constexpr std::string_view kRequiredGameFiles[] = {"language.mix", "multi.mix", "ra2.mix"};

// One regular file found in the chosen folder.
struct SourceFile {
  std::filesystem::path absolutePath;  // where it is read from
  std::string relativePath;            // below the chosen folder, "/"-joined, UTF-8
  std::uint64_t size = 0;              // at walk time
  FileIdentity identity;               // at walk time; the copy checks it is still this file
};

// Walks `folder` (the chosen folder `chosen` or a folder inside it) depth first
// in listing order and appends every accepted file to `files`.
Expected<void> collect_source_files(const std::filesystem::path& chosen, const std::filesystem::path& folder,
                                    std::vector<SourceFile>& files);

// The first file whose last path segment equals `name` without regard to ASCII
// case, or nullptr.
const SourceFile* find_required_file(const std::vector<SourceFile>& files, std::string_view name);

// Runs a whole import; on success the ImportResult record as JSON
// ({"fileCount": n, "totalBytes": n}).
Expected<nlohmann::ordered_json> import_game_directory(const std::string& sourcePath);

// Runs once at every start, before the window exists.
Expected<void> recover_game_resource_import();

// Test seam: points inside an import where tests crash it, race it or change
// its source. afterWalk runs once the chosen folder was walked and checked,
// before anything is copied; betweenRenames after the store was set aside and
// before the staging folder takes its place. The program never sets them.
struct GameImportTestHooks {
  std::function<void()> afterWalk;
  std::function<void()> betweenRenames;
};
void set_game_import_test_hooks(GameImportTestHooks hooks);

}  // namespace kestrum::host
