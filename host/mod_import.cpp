/*
 * Copies a picked folder, or has ZIP archives unpacked, into a staging folder, then checks what
 * landed there and renames it to its token. import_mod_source checks the request, reserves the
 * staging folder and removes it again when fillAndCommit fails. The walk that measures a folder
 * source also measures the staged result, so both kinds of source end in the same limits,
 * collision check and sorted list. Paths go through normalize_mod_path before mod_destination
 * turns them into a place on disk. Deletion and the clean-up at start work on the same store root.
 */
#include "host/mod_import.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <system_error>
#include <unordered_set>

#include "host/app_paths.h"
#include "host/fs_util.h"
#include "host/log.h"
#include "host/mod_zip.h"
#include "host/text.h"

namespace kestrum::host {
namespace fs = std::filesystem;

namespace {

constexpr const char* kStoreFolderName = "ra2-mod-imports";
constexpr const char* kStagingPrefix = ".importing-";

// One regular file met by a mod walk.
struct ModFile {
  WalkedFile walked;
  std::string path;  // normalised, relative to the walked folder
  // Bytes as measured by the walk; the limits are summed from this value and the copy is handed it
  // too.
  std::uint64_t size = 0;
};

// A path as the page is shown it in a message: the page's strings are UTF-8.
std::string shown(const fs::path& path) { return lossy_utf8(path.native()); }

// Gives only digits and "-", so is_valid_mod_token accepts it when the page sends it back.
std::string makeToken() { return std::to_string(nanos_since_epoch()) + "-" + std::to_string(::getpid()); }

// The path of a walked file below `root`, each component made UTF-8 and joined
// with "/"; std::nullopt when `file` does not lie below `root`.
std::optional<std::string> relativeText(const fs::path& root, const fs::path& file) {
  auto r = root.begin();
  auto f = file.begin();
  // Compares whole components, not a text prefix: with root "/a/mod", the file "/a/mod2/x" fails
  // at "mod2" instead of passing as a longer "/a/mod". A file equal to the root gives an empty
  // text, which walkModFolder then reports as an empty path.
  for (; r != root.end(); ++r, ++f) {
    if (f == file.end() || *r != *f) return std::nullopt;
  }
  std::string text;
  for (; f != file.end(); ++f) {
    if (!text.empty()) text += '/';
    text += lossy_utf8(f->native());
  }
  return text;
}

// Depth first, in the order the operating system lists each folder.
Expected<void> walkModFolder(const fs::path& root, std::vector<ModFile>& out) {
  static const WalkMessages kMessages{
      "Could not inspect mod files: ", "Symbolic links are not supported in a mod folder: ", shown};
  return walk_folder(root, kMessages, [&](const WalkedFile& walked) -> Expected<void> {
    const fs::path& entry = walked.path;
    const auto relative = relativeText(root, entry);
    if (!relative) return make_error("Selected mod file is outside the chosen folder: " + shown(entry));
    // A backslash is an ordinary character in a POSIX file name, but here it separates folders: a
    // file named "art\x.shp" gets the path "art/x.shp".
    auto normalised = normalize_mod_path(*relative);
    if (!normalised) return Error{normalised.error()};
    if (!normalised.value()) return make_error("Imported file has an empty path: " + shown(entry));
    std::error_code ec;
    const auto size = fs::file_size(entry, ec);
    if (ec) return make_error("Could not read the size of " + shown(entry) + ": " + ec.message());
    if (size > kModFileLimit) return make_error("Mod file is larger than 2 GiB: " + *normalised.value());
    // Tested before the entry is added, so the 100000th file is still accepted and the next one is
    // refused.
    if (out.size() >= kModFileCountLimit) return make_error("The selected mod contains too many files.");
    out.push_back({walked, *normalised.value(), size});
    return {};
  });
}

// Fills the staging folder from one unpacked mod folder; gives the source name.
Expected<std::string> copyModFolder(const std::string& sourcePath, const fs::path& staging) {
  std::error_code ec;
  // Resolves links and a trailing "/" in the picked path itself, so the name taken below is that
  // of the real folder: "/mods/foo/" gives "foo". It also gives the walk a root without an empty
  // last component, which relativeText could not match.
  const fs::path folder = fs::canonical(sourcePath, ec);
  if (ec) return make_error("Could not open the selected mod folder: " + ec.message());
  std::string sourceName = lossy_utf8(folder.filename().native());
  // The file system root "/" has no file name.
  if (sourceName.empty()) sourceName = "imported-mod";
  if (!fs::is_directory(folder, ec)) return make_error("The selected mod path is not a folder.");

  std::vector<ModFile> files;
  if (auto walked = walkModFolder(folder, files); !walked) return Error{walked.error()};
  if (files.empty()) return make_error("The selected mod folder contains no readable files.");
  std::uint64_t total = 0;
  // Adds up everything before the first byte is copied, so a folder over the limit writes nothing.
  // The sum cannot overflow: the walk allows at most 100000 files of 2 GiB each, far below 64
  // bits.
  for (const auto& file : files) total += file.size;
  if (total > kModTotalLimit) return make_error("The selected mod folder is larger than 8 GiB.");

  std::unordered_set<std::string> seen;
  for (const auto& file : files) {
    auto normalised = normalize_mod_path(file.path);
    if (!normalised) return Error{normalised.error()};
    if (!normalised.value()) return make_error("Imported file has an empty path: " + file.path);
    const std::string& path = *normalised.value();
    // Without this, "A.map" and "a.map" would be two files on a case-sensitive disk, while on
    // another the second would land on the first. It also catches "art\x.shp" beside a real
    // "art/x.shp", since both normalise to the same path.
    if (!seen.insert(ascii_lower(path)).second) return make_error("Case-insensitive filename collision: " + path);
    const fs::path destination = mod_destination(staging, path);
    fs::create_directories(destination.parent_path(), ec);
    if (ec) return make_error("Could not create mod folder: " + ec.message());
    if (auto copied = copy_walked_file(file.walked, file.size, destination); !copied) {
      return make_error("Could not copy " + path + ": " + copied.error());
    }
  }
  return sourceName;
}

// Walks the filled staging folder and builds the files of the result.
Expected<nlohmann::ordered_json> stagedFiles(const fs::path& staging) {
  // Lists what is really on disk instead of trusting the copy or the archive listing, so the
  // reported sizes are those of the stored files.
  std::vector<ModFile> files;
  if (auto walked = walkModFolder(staging, files); !walked) return Error{walked.error()};
  if (files.empty()) return make_error("The selected mod contains no readable files.");
  std::unordered_set<std::string> seen;
  std::uint64_t total = 0;
  std::vector<std::pair<std::string, const ModFile*>> sorted;
  sorted.reserve(files.size());
  for (const auto& file : files) {
    auto normalised = normalize_mod_path(file.path);
    if (!normalised) return Error{normalised.error()};
    if (!normalised.value()) return make_error("Imported file has an empty path: " + file.path);
    std::string key = ascii_lower(*normalised.value());
    // The set takes a copy of the key, which leaves the original free to be moved into the sort
    // list below.
    if (!seen.insert(key).second) return make_error("Case-insensitive filename collision: " + *normalised.value());
    total += file.size;
    if (total > kModTotalLimit) return make_error("The selected mod exceeds the safe storage limit.");
    // The pointer stays valid because files is neither grown nor reordered after the walk; only
    // this list is sorted.
    sorted.emplace_back(std::move(key), &file);
  }
  // std::string compares as unsigned bytes; keys are unique, so the order is total.
  std::sort(sorted.begin(), sorted.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
  auto list = nlohmann::ordered_json::array();
  for (const auto& [key, file] : sorted) {
    nlohmann::ordered_json entry;
    entry["path"] = file->path;
    entry["size"] = file->size;
    list.push_back(std::move(entry));
  }
  return list;
}

// Creates a fresh staging folder; a clash with another import's name (the same
// nanosecond in this process) takes the next token rather than sharing it.
Expected<std::string> createStaging(const fs::path& root) {
  for (int attempt = 0;; ++attempt) {
    std::string token = makeToken();
    // mkdir fails with EEXIST on a name already there, which makes it both the test and the
    // reservation. create_directories would accept the existing folder and let two imports share
    // it.
    if (::mkdir((root / (kStagingPrefix + token)).c_str(), 0777) == 0) return token;
    // Saved at once, because later calls may change errno. With attempts counted from 0, the ninth
    // clash in a row is the one reported.
    const int err = errno;
    if (err != EEXIST || attempt == 8)
      return make_error("Could not create the mod import staging folder: " + os_error_text(err));
  }
}

Expected<nlohmann::ordered_json> fillAndCommit(const std::vector<std::string>& sourcePaths,
                                               const std::string& sourceKind, const fs::path& root,
                                               const std::string& token, const fs::path& staging) {
  // import_mod_source has already refused an empty list and any other kind, so front() exists and
  // the second branch means "archives".
  auto sourceName = sourceKind == "directory" ? copyModFolder(sourcePaths.front(), staging)
                                              : extract_mod_archives(sourcePaths, staging);
  if (!sourceName) return Error{sourceName.error()};
  auto files = stagedFiles(staging);
  if (!files) return Error{files.error()};

  std::error_code ec;
  const fs::path committed = root / token;
  // createStaging only rules out a clash between staging names. A folder already committed under
  // this token has to go first, since rename does not replace a folder that has content.
  if (fs::exists(fs::symlink_status(committed, ec))) {
    fs::remove_all(committed, ec);
    if (ec) return make_error("Could not replace the previous mod import: " + ec.message());
  }
  // Both names lie directly under the same root, so the whole import appears in one step and not
  // file by file.
  fs::rename(staging, committed, ec);
  if (ec) return make_error("Could not commit the mod import: " + ec.message());

  std::uint64_t bytes = 0;
  // Has to run before the list is moved into the result below.
  for (const auto& file : files.value()) bytes += file["size"].get<std::uint64_t>();
  log_info("Imported " + std::to_string(files.value().size()) + " mod files (" + std::to_string(bytes) +
           " bytes) from " + sourceName.value() + " as mod import " + token);

  nlohmann::ordered_json result;
  result["token"] = token;
  result["sourceName"] = sourceName.value();
  result["files"] = std::move(files.value());
  return result;
}

}  // namespace

// Example: "Maps\.\A.map" becomes "Maps/./A.map", the "." is dropped and the result is
// "Maps/A.map". Normalising a result again gives the same text, so callers may repeat it.
Expected<std::optional<std::string>> normalize_mod_path(std::string_view path) {
  if (path.empty()) return std::optional<std::string>{};
  std::string slashed(path);
  std::replace(slashed.begin(), slashed.end(), '\\', '/');
  // Comes before the checks for absolute paths, so "/" and "C:\" count as naming no file and are
  // not reported as unsafe.
  if (slashed.back() == '/') return std::optional<std::string>{};
  const auto unsafe = [&] { return make_error("Unsafe imported path: " + std::string(path)); };
  // The leading "/" must be caught here: the loop drops empty segments and would turn "/etc/x"
  // into "etc/x".
  if (slashed.front() == '/' || (slashed.size() >= 2 && slashed[1] == ':')) return unsafe();

  std::string joined;
  std::size_t segments = 0;
  std::size_t start = 0;
  // After the last segment, start is one past the size, which ends the loop. For "a/b" it goes 0,
  // 2, 4.
  while (start <= slashed.size()) {
    std::size_t end = slashed.find('/', start);
    if (end == std::string::npos) end = slashed.size();
    const std::string_view segment(slashed.data() + start, end - start);
    start = end + 1;
    if (segment.empty() || segment == ".") continue;
    if (segment == ".." || segment.find(':') != std::string_view::npos ||
        segment.find('\0') != std::string_view::npos || segment.size() > kModSegmentBytes) {
      return unsafe();
    }
    if (!joined.empty()) joined += '/';
    joined += segment;
    ++segments;
  }
  if (segments == 0) return std::optional<std::string>{};
  // Dropped segments are not counted, so "a/./b" has a depth of 2. Being after the loop, this is
  // reported only when no segment was unsafe.
  if (segments > kModSegmentLimit) return make_error("Imported path is too deeply nested: " + std::string(path));
  return std::optional<std::string>{std::move(joined)};
}

// Checks nothing itself: a ".." in the path would climb out of the folder, so callers pass only
// what normalize_mod_path returned. An empty path gives the folder itself.
fs::path mod_destination(const fs::path& folder, std::string_view normalisedPath) {
  fs::path destination = folder;
  std::size_t start = 0;
  while (start < normalisedPath.size()) {
    std::size_t end = normalisedPath.find('/', start);
    if (end == std::string_view::npos) end = normalisedPath.size();
    destination /= fs::path(std::string(normalisedPath.substr(start, end - start)));
    start = end + 1;
  }
  return destination;
}

bool is_valid_mod_token(std::string_view token) {
  if (token.empty()) return false;
  return std::all_of(token.begin(), token.end(), [](char c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '-' || c == '_';
  });
}

Expected<fs::path> mod_store_root() {
  auto dir = app_data_dir();
  if (!dir) return make_error("Could not resolve the mod import folder: " + dir.error());
  return dir.value() / kStoreFolderName;
}

Expected<nlohmann::ordered_json> import_mod_source(const std::vector<std::string>& sourcePaths,
                                                   const std::string& sourceKind) {
  if (sourcePaths.empty()) return make_error("No mod content was selected.");
  if (sourceKind == "directory" && sourcePaths.size() > 1) return make_error("Select exactly one mod folder.");
  if (sourceKind != "directory" && sourceKind != "archives") {
    return make_error("Unsupported mod import type: " + sourceKind);
  }
  // A NUL would cut the path short in the file system, and a relative path
  // would be resolved against our working folder: neither is what was picked.
  for (const auto& path : sourcePaths) {
    if (path.find('\0') != std::string::npos) return make_error("The selected mod path contains a NUL character.");
    if (!path.starts_with('/')) return make_error("The selected mod path is not absolute: " + path);
  }
  auto root = mod_store_root();
  if (!root) return Error{root.error()};
  std::error_code ec;
  // Makes missing parents too, which the plain mkdir in createStaging cannot do.
  fs::create_directories(root.value(), ec);
  if (ec) return make_error("Could not create the mod import folder: " + ec.message());
  auto token = createStaging(root.value());
  if (!token) return Error{token.error()};

  const fs::path staging = root.value() / (kStagingPrefix + token.value());
  auto result = fillAndCommit(sourcePaths, sourceKind, root.value(), token.value(), staging);
  // No step after the rename can fail, so on an error the files are still under the staging name.
  // A failed clean-up is only logged, and the caller gets the import's own error.
  if (!result) {
    // Best effort: what cannot be removed now goes at the next start.
    fs::remove_all(staging, ec);
    if (ec) log_warning("Could not remove the mod import staging folder " + shown(staging) + ": " + ec.message());
  }
  return result;
}

Expected<void> delete_mod_import(const std::string& token) {
  // Must come before the token is joined to the root: without "/" or "." in it, the recursive
  // delete below can only reach a direct child of the store.
  if (!is_valid_mod_token(token)) return make_error("Invalid mod import token");
  auto root = mod_store_root();
  if (!root) return Error{root.error()};
  const fs::path folder = root.value() / token;
  std::error_code ec;
  const auto status = fs::symlink_status(folder, ec);
  if (!fs::exists(status)) return {};
  fs::remove_all(folder, ec);
  if (ec) return make_error("Could not clean up the desktop mod import: " + ec.message());
  return {};
}

// Makes no difference between committed and staging folders, so it must not run while an import is
// under way.
Expected<void> recover_mod_imports() {
  auto root = mod_store_root();
  if (!root) return Error{root.error()};
  std::error_code ec;
  if (!fs::exists(fs::symlink_status(root.value(), ec))) {
    fs::create_directories(root.value(), ec);
    if (ec) return make_error("Could not create the mod import folder: " + ec.message());
    return {};
  }
  // List first, then delete: removing entries while reading the folder would
  // leave it to the file system which entries the listing still returns.
  std::vector<std::pair<fs::path, fs::file_status>> entries;
  fs::directory_iterator it(root.value(), ec);
  if (ec) return make_error("Could not inspect the mod import folder: " + ec.message());
  for (; it != fs::directory_iterator(); it.increment(ec)) {
    if (ec) return make_error("Could not inspect a previous mod import: " + ec.message());
    // Describes the entry itself, so a link to a folder is not taken for a folder.
    const auto status = it->symlink_status(ec);
    if (ec) return make_error("Could not inspect a previous mod import: " + ec.message());
    entries.emplace_back(it->path(), status);
  }
  // A failed increment turns the iterator into the end iterator, which leaves the loop without
  // reaching the check inside it. Without this one, a listing cut short would pass for a complete
  // one.
  if (ec) return make_error("Could not inspect a previous mod import: " + ec.message());
  for (const auto& [path, status] : entries) {
    if (fs::is_directory(status)) {
      fs::remove_all(path, ec);
      if (ec) return make_error("Could not clear a previous mod import: " + ec.message());
    } else if (fs::is_regular_file(status)) {
      fs::remove(path, ec);
      if (ec) return make_error("Could not clear a previous mod import file: " + ec.message());
    }
  }
  return {};
}

}  // namespace kestrum::host
