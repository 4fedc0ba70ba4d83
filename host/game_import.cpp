/*
 * Turns a chosen folder into a complete replacement for the store. import_game_directory gathers
 * SourceFile records through the walk, works out the game root, plans a store path for each file
 * it keeps, fills the staging folder and swaps it in by renaming. The plan points into the vector
 * of records, so that vector must not change until the copies are done. The existing store is
 * first touched in commitStaging, so an earlier failure leaves it as it was.
 * recover_game_resource_import deletes the staging folder and must therefore not run during an
 * import.
 */
#include "host/game_import.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <optional>
#include <system_error>
#include <unordered_set>
#include <utility>

#include "host/fs_util.h"
#include "host/gameres_store.h"
#include "host/log.h"
#include "host/response.h"
#include "host/text.h"

namespace kestrum::host {
namespace fs = std::filesystem;

namespace {

// One instance shared by the setter and the import steps, built on first use with both hooks
// empty; this is why a hook is tested before it is called.
GameImportTestHooks& testHooks() {
  static GameImportTestHooks hooks;
  return hooks;
}

// The store-ready relative path of `file` below `chosen`, or the walk's error.
Expected<std::string> relativeGamePath(const fs::path& chosen, const fs::path& file) {
  // A purely textual comparison that never looks at the disk, so both paths must start from the
  // same spelling. The walk joins names onto the folder it was given, which keeps that true for
  // the chosen folder itself.
  const fs::path relative = file.lexically_relative(chosen);
  if (relative.empty() || *relative.begin() == "..") {
    return make_error("Selected game file is outside the chosen folder: " + file.string());
  }
  std::vector<std::string> pieces;
  for (const auto& component : relative) {
    std::string text = lossy_utf8(component.native());
    if (text == "." || text == ".." || text.find('\0') != std::string::npos) {
      return make_error("Unsafe game-resource path: " + file.string());
    }
    // Backslashes count as separators: a file named "a\b.mix" becomes the segments "a" and
    // "b.mix". The segment checks have to follow this step, since only then does a name such as
    // "..\x" show its "..".
    std::replace(text.begin(), text.end(), '\\', '/');
    for (auto& piece : split_on(text, '/')) {
      // The length counts bytes, not characters: a segment of 255 bytes passes, one of 256 fails.
      // A colon is refused wherever it stands in the segment.
      if (piece.empty() || piece == "." || piece == ".." || piece.find(':') != std::string::npos ||
          piece.size() > kMaxGamePathSegmentBytes) {
        return make_error("Unsafe game-resource path: " + file.string());
      }
      pieces.push_back(std::move(piece));
    }
  }
  if (pieces.empty() || pieces.size() > kMaxGamePathSegments) {
    return make_error("Invalid game-resource path: " + file.string());
  }
  std::string joined;
  for (const auto& piece : pieces) {
    if (!joined.empty()) joined += '/';
    joined += piece;
  }
  return joined;
}

// The game root: the folder segments of the first language.mix when the first
// multi.mix and ra2.mix sit in exactly that folder too; otherwise empty.
std::vector<std::string> findGameRoot(const std::vector<SourceFile>& files) {
  const SourceFile* language = find_required_file(files, kRequiredGameFiles[0]);
  if (!language) return {};
  auto folderOf = [](const SourceFile& file) {
    auto segments = split_on(file.relativePath, '/');
    segments.pop_back();
    return segments;
  };
  // For "Games/RA2/language.mix" this is {"Games", "RA2"}, and "games/ra2/multi.mix" matches it.
  // An empty result is no failure: it also stands for files directly in the chosen folder, and
  // completeness is checked later on the store paths.
  const auto prefix = folderOf(*language);
  for (std::size_t k = 1; k < std::size(kRequiredGameFiles); ++k) {
    const SourceFile* other = find_required_file(files, kRequiredGameFiles[k]);
    if (!other) return {};
    const auto folder = folderOf(*other);
    if (folder.size() != prefix.size() ||
        !std::equal(folder.begin(), folder.end(), prefix.begin(), equals_ignoring_ascii_case)) {
      return {};
    }
  }
  return prefix;
}

// Only a file strictly below the game root moves up. A file whose whole path
// is the root's name in another letter case (a file "Ra2" beside the folder
// "RA2") stays where it is: lifting it would leave it no name at all.
std::string storePathOf(const SourceFile& file, const std::vector<std::string>& prefix) {
  if (prefix.empty()) return file.relativePath;
  const auto segments = split_on(file.relativePath, '/');
  // With the prefix {"RA2"}, "ra2/maps/a.map" becomes "maps/a.map", while "Extras/b.txt" keeps its
  // path. The length test comes first because it also keeps std::equal from reading past the end
  // of segments.
  if (segments.size() <= prefix.size() ||
      !std::equal(prefix.begin(), prefix.end(), segments.begin(), equals_ignoring_ascii_case)) {
    return file.relativePath;
  }
  std::string path;
  for (std::size_t i = prefix.size(); i < segments.size(); ++i) {
    if (!path.empty()) path += '/';
    path += segments[i];
  }
  return path;
}

// One copy to make: a borrowed source record and the path the file gets below the store.
struct PlannedFile {
  const SourceFile* source;
  std::string storePath;
};

// Fills the staging folder: every file at its store path, then manifest.json.
// Returns the manifest's entries. Every copy is exactly the size the walk
// saw, or the import fails naming the file that changed.
Expected<std::vector<ManifestFile>> fillStaging(const fs::path& staging, const std::vector<PlannedFile>& plan) {
  GameResourceManifest manifest;
  manifest.files.reserve(plan.size());
  fs::path lastParent;
  for (const auto& item : plan) {
    const fs::path target = staging / item.storePath;
    // Neighbours in the plan often share a folder, so remembering the last parent saves repeated
    // create_directories calls. It starts empty, so the first file always goes through here.
    if (target.parent_path() != lastParent) {
      std::error_code error;
      fs::create_directories(target.parent_path(), error);
      if (error) return make_error("Could not create game-resource folder: " + error.message());
      lastParent = target.parent_path();
    }
    const SourceFile& source = *item.source;
    if (auto copied = copy_walked_file({source.absolutePath, source.identity}, source.size, target); !copied) {
      return make_error("Could not copy " + source.relativePath + ": " + copied.error());
    }
    // Recorded after the copy succeeded, so the walk's size is also the number of bytes now in the
    // staging folder.
    manifest.files.push_back({item.storePath, source.size});
  }

  manifest.generation = "import-" + std::to_string(nanos_since_epoch());
  auto text = manifest_text(manifest);
  if (!text) return make_error("Could not create the game-resource manifest: " + text.error());
  // Written last: once a manifest exists in the staging folder, the copies it lists have finished.
  UniqueFd out(::open((staging / kManifestFileName).c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666));
  if (!out) return make_error("Could not write the game-resource manifest: " + os_error_text(errno));
  std::string_view rest = text.value();
  while (!rest.empty()) {
    const ssize_t n = ::write(out.get(), rest.data(), rest.size());
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) return make_error("Could not write the game-resource manifest: " + os_error_text(errno));
    rest.remove_prefix(static_cast<std::size_t>(n));
  }
  if (::close(out.release()) != 0) {
    return make_error("Could not write the game-resource manifest: " + os_error_text(errno));
  }
  return std::move(manifest.files);
}

// Looks at the name itself: a symbolic link counts as existing even when its target is gone.
bool pathExists(const fs::path& path) {
  std::error_code error;
  return fs::exists(fs::symlink_status(path, error));
}

// For cleanup once the outcome is settled, so that a failed removal cannot replace the result
// being reported. The next recovery tries again on what is left.
void removeIgnoringErrors(const fs::path& path) {
  std::error_code ignored;
  fs::remove_all(path, ignored);
}

// The two renames. A reader sees the old store, then briefly none, then the new.
Expected<void> commitStaging(const fs::path& appData, const fs::path& store, const fs::path& staging) {
  // The time in the name keeps it apart from a folder that an earlier import could not remove.
  const fs::path setAside = appData / (std::string(kGameImportSetAsidePrefix) + std::to_string(nanos_since_epoch()));
  std::error_code error;
  // On a first import there is no store to move, so setAside does not come into being; the checks
  // for it below cover that case.
  if (pathExists(store)) {
    fs::rename(store, setAside, error);
    if (error) return make_error("Could not stage the previous game import: " + error.message());
  }
  if (const auto& hook = testHooks().betweenRenames) hook();
  fs::rename(staging, store, error);
  if (error) {
    // Puts the former store back under its name. If this rename fails too, the set-aside folder
    // stays for recover_game_resource_import to restore at the next start.
    if (pathExists(setAside)) {
      std::error_code ignored;
      fs::rename(setAside, store, ignored);
    }
    removeIgnoringErrors(staging);
    return make_error("Could not commit the game import: " + error.message());
  }
  // The former store is deleted only now that the new one is in place.
  if (pathExists(setAside)) removeIgnoringErrors(setAside);
  return {};
}

}  // namespace

void set_game_import_test_hooks(GameImportTestHooks hooks) { testHooks() = std::move(hooks); }

Expected<void> collect_source_files(const fs::path& chosen, const fs::path& folder, std::vector<SourceFile>& files) {
  static const WalkMessages kMessages{
      "Could not inspect game files: ", "Symbolic links are not supported in the game folder: ",
      [](const fs::path& path) { return path.string(); }};
  return walk_folder(folder, kMessages, [&](const WalkedFile& walked) -> Expected<void> {
    const fs::path& path = walked.path;
    auto relative = relativeGamePath(chosen, path);
    if (!relative) return make_error(relative.error());
    // The comparison is with the whole relative path, so this skips a manifest at the top of the
    // chosen folder and lets "maps/manifest.json" through.
    if (equals_ignoring_ascii_case(relative.value(), kManifestFileName)) return {};

    struct stat info {};
    // A second look at the name after the walk's own lstat, so size and identity come from
    // different moments. The copy compares both with the descriptor it opens.
    if (::stat(path.c_str(), &info) != 0) {
      return make_error("Could not read the size of " + path.string() + ": " + os_error_text(errno));
    }
    const auto size = static_cast<std::uint64_t>(info.st_size);
    // Both limits are inclusive: a file of exactly 2 GiB and the 100,000th file are accepted, and
    // going beyond either ends the walk with an error.
    if (size > kMaxGameFileBytes) return make_error("Game file is larger than 2 GiB: " + relative.value());
    if (files.size() >= kMaxGameImportFiles) return make_error("The selected game folder contains too many files.");
    files.push_back({path, std::move(relative.value()), size, walked.identity});
    return {};
  });
}

// Matches at any depth, and listing order decides when a name occurs more than once. The pointer
// refers into `files` and becomes invalid when that vector grows.
const SourceFile* find_required_file(const std::vector<SourceFile>& files, std::string_view name) {
  for (const auto& file : files) {
    const auto slash = file.relativePath.rfind('/');
    const std::string_view last = slash == std::string::npos ? std::string_view(file.relativePath)
                                                             : std::string_view(file.relativePath).substr(slash + 1);
    if (equals_ignoring_ascii_case(last, name)) return &file;
  }
  return nullptr;
}

Expected<nlohmann::ordered_json> import_game_directory(const std::string& sourcePath) {
  // The page sends a string; the file system would read it only up to a NUL
  // ("/tmp\0/etc" is "/tmp") and resolve a relative one against our working
  // folder. Neither is a folder the user picked.
  if (sourcePath.find('\0') != std::string::npos) return make_error("The selected game path contains a NUL character.");
  if (!sourcePath.starts_with('/')) return make_error("The selected game path is not absolute: " + sourcePath);

  const auto root = game_res_root();
  if (!root) return make_error(root.error());
  const fs::path& store = root.value();

  std::error_code error;
  fs::create_directories(store.parent_path(), error);
  if (error) return make_error("Could not create the app data folder: " + error.message());

  log_info("Importing desktop game resources from " + sourcePath);

  // Links in the chosen path itself are resolved here, so a folder reached through a link is
  // accepted; the walk refuses links found inside it. Later paths build on the resolved form.
  const fs::path chosen = fs::canonical(sourcePath, error);
  if (error) return make_error("Could not open the selected game folder: " + error.message());
  if (!fs::is_directory(chosen, error)) return make_error("The selected game path is not a folder.");

  std::vector<SourceFile> files;
  if (auto walked = collect_source_files(chosen, chosen, files); !walked) return make_error(walked.error());
  if (files.empty()) return make_error("The selected game folder contains no readable files.");
  // The sum cannot overflow: 100,000 files of 2 GiB each make about 2.1e14 bytes, far below the
  // 64-bit limit. A total of exactly 8 GiB passes.
  std::uint64_t walkedBytes = 0;
  for (const auto& file : files) walkedBytes += file.size;
  if (walkedBytes > kMaxGameImportBytes) return make_error("The selected game folder is larger than 8 GiB.");

  const auto prefix = findGameRoot(files);
  std::vector<PlannedFile> plan;
  plan.reserve(files.size());
  std::unordered_set<std::string> taken;
  taken.reserve(files.size());
  for (const auto& file : files) {
    std::string storePath = storePathOf(file, prefix);
    // A manifest.json at the top of the game root would land on the store's
    // own manifest; it is skipped like one at the top of the chosen folder.
    if (equals_ignoring_ascii_case(storePath, kManifestFileName)) continue;
    // Moving files up can make two of them meet: with the root "RA2", both "RA2/rules.ini" and a
    // top-level "Rules.ini" get the key "rules.ini". The import stops instead of choosing one.
    if (!taken.insert(ascii_lower(storePath)).second) {
      return make_error("Case-insensitive filename collision: " + storePath);
    }
    plan.push_back({&file, std::move(storePath)});
  }

  std::string missing;
  for (const auto name : kRequiredGameFiles) {
    // The set holds whole store paths in lower case, so a required file counts only at the top of
    // the store; "maps/ra2.mix" does not. If the three files lie in different folders, no root was
    // found and those below the top are reported here. The required names must stay lower case for
    // this lookup.
    if (taken.count(std::string(name))) continue;
    if (!missing.empty()) missing += ", ";
    missing += name;
  }
  if (!missing.empty()) {
    return make_error("This is not a complete Red Alert 2 / Yuri's Revenge folder. Missing: " + missing);
  }

  if (!store.has_parent_path()) return make_error("Could not resolve the app data folder.");
  const fs::path appData = store.parent_path();
  const fs::path staging = appData / kGameImportStagingName;
  // Leftovers have to go first: copy_walked_file refuses an existing name, so one stale file would
  // fail the new import.
  fs::remove_all(staging, error);
  if (error) return make_error("Could not clear the interrupted game import: " + error.message());
  fs::create_directories(staging, error);
  if (error) return make_error("Could not create the game import staging folder: " + error.message());

  if (const auto& hook = testHooks().afterWalk) hook();
  auto stored = fillStaging(staging, plan);
  if (!stored) {
    removeIgnoringErrors(staging);
    return make_error(stored.error());
  }
  if (auto committed = commitStaging(appData, store, staging); !committed) return make_error(committed.error());

  // Summed from the stored entries, not taken from walkedBytes, which also counts a manifest.json
  // that was skipped at the top of the game root.
  std::uint64_t totalBytes = 0;
  for (const auto& file : stored.value()) totalBytes += file.size;
  const auto fileCount = stored.value().size();
  log_info("Imported " + std::to_string(fileCount) + " game files (" + std::to_string(totalBytes) + " bytes) into " +
           store.string());
  // An ordered object keeps the fields in the order they are inserted.
  nlohmann::ordered_json result;
  result["fileCount"] = fileCount;
  result["totalBytes"] = totalBytes;
  return result;
}

Expected<void> recover_game_resource_import() {
  const auto root = game_res_root();
  if (!root) return make_error(root.error());
  const fs::path& store = root.value();
  if (!store.has_parent_path()) return make_error("Could not resolve the app data folder.");
  const fs::path appData = store.parent_path();

  std::error_code error;
  // A staging folder is discarded even if its copies were finished; only a former store is ever
  // restored. Removing a folder that does not exist is no error, so an ordinary start passes
  // through.
  fs::remove_all(appData / kGameImportStagingName, error);
  if (error) return make_error("Could not clear interrupted game import: " + error.message());
  // Without an app data folder there is nothing to recover, and listing it below would fail.
  if (!pathExists(appData)) return {};

  struct SetAside {
    fs::path path;
    std::int64_t modifiedNanos;
  };
  std::vector<SetAside> setAside;
  fs::directory_iterator listing(appData, error);
  if (error) return make_error("Could not inspect the app data folder: " + error.message());
  for (const fs::directory_iterator end; listing != end; listing.increment(error)) {
    if (error) break;
    const std::string name = listing->path().filename().native();
    if (!is_valid_utf8(name) || !name.starts_with(kGameImportSetAsidePrefix)) continue;
    struct stat info {};
    if (::lstat(listing->path().c_str(), &info) != 0) continue;
    // lstat does not follow links, so a link or plain file that carries the prefix is neither
    // restored nor deleted.
    if (!S_ISDIR(info.st_mode)) continue;
    // Age is taken from the folder's modification time, not from the number in its name. Seconds
    // are scaled to nanoseconds: 5 s and 20 ns become 5,000,000,020.
    setAside.push_back({listing->path(), std::int64_t{info.st_mtim.tv_sec} * 1'000'000'000 + info.st_mtim.tv_nsec});
  }
  // Newest first; among equal times the one listed later wins.
  std::stable_sort(setAside.begin(), setAside.end(),
                   [](const SetAside& a, const SetAside& b) { return a.modifiedNanos < b.modifiedNanos; });
  // Reversing is what lets the later one win a tie: equal A and B stay A, B in the stable sort and
  // become B, A here. A stable sort in descending order would leave A in front.
  std::reverse(setAside.begin(), setAside.end());

  // An existing store takes precedence, and the set-aside folders are then mere leftovers to
  // delete. Only when it is absent does the newest one take its place.
  if (!pathExists(store) && !setAside.empty()) {
    fs::rename(setAside.front().path, store, error);
    if (error) return make_error("Could not recover the previous game import: " + error.message());
    log_warning("Recovered the previous desktop game-resource import after an interrupted commit");
    // Taken off the list because it is the store now; the loop below deletes what remains.
    setAside.erase(setAside.begin());
  }
  for (const auto& folder : setAside) removeIgnoringErrors(folder.path);
  return {};
}

}  // namespace kestrum::host
