#include "host/game_import.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/sendfile.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <optional>
#include <system_error>
#include <unordered_set>
#include <utility>

#include "host/gameres_store.h"
#include "host/log.h"
#include "host/percent.h"
#include "host/response.h"
#include "host/text.h"

namespace kestrum::host {
namespace fs = std::filesystem;

namespace {

GameImportTestHooks& testHooks() {
  static GameImportTestHooks hooks;
  return hooks;
}

std::string osErrorText(int error) { return std::generic_category().message(error); }

// Nanoseconds since the Unix epoch; 0 when the clock is before it.
std::uint64_t nanosSinceEpoch() {
  const auto since = std::chrono::system_clock::now().time_since_epoch();
  const auto nanos = std::chrono::duration_cast<std::chrono::nanoseconds>(since).count();
  return nanos > 0 ? static_cast<std::uint64_t>(nanos) : 0;
}

// File names are bytes. Anything that is not UTF-8 becomes U+FFFD, one per
// maximal ill-formed subpart, as the Unicode standard recommends.
std::string lossyUtf8(std::string_view bytes) {
  static constexpr std::string_view kReplacement = "\xEF\xBF\xBD";
  std::string out;
  out.reserve(bytes.size());
  std::size_t i = 0;
  while (i < bytes.size()) {
    const auto lead = static_cast<unsigned char>(bytes[i]);
    if (lead < 0x80) {
      out.push_back(bytes[i++]);
      continue;
    }
    int need = 0;
    unsigned char low = 0x80, high = 0xBF;  // bounds of the second byte
    if (lead >= 0xC2 && lead <= 0xDF) {
      need = 1;
    } else if (lead == 0xE0) {
      need = 2, low = 0xA0;
    } else if (lead == 0xED) {
      need = 2, high = 0x9F;
    } else if (lead >= 0xE1 && lead <= 0xEF) {
      need = 2;
    } else if (lead == 0xF0) {
      need = 3, low = 0x90;
    } else if (lead >= 0xF1 && lead <= 0xF3) {
      need = 3;
    } else if (lead == 0xF4) {
      need = 3, high = 0x8F;
    } else {
      out += kReplacement;
      ++i;
      continue;
    }
    std::size_t j = i + 1;
    bool complete = true;
    for (int k = 0; k < need; ++k, ++j) {
      const unsigned char lo = k == 0 ? low : 0x80;
      const unsigned char hi = k == 0 ? high : 0xBF;
      if (j >= bytes.size() || static_cast<unsigned char>(bytes[j]) < lo ||
          static_cast<unsigned char>(bytes[j]) > hi) {
        complete = false;
        break;
      }
    }
    if (complete) {
      out.append(bytes.substr(i, j - i));
    } else {
      out += kReplacement;
    }
    i = j;
  }
  return out;
}

std::vector<std::string> splitOn(std::string_view text, char separator) {
  std::vector<std::string> parts;
  std::size_t start = 0;
  for (;;) {
    const auto end = text.find(separator, start);
    parts.emplace_back(text.substr(start, end == std::string_view::npos ? std::string_view::npos : end - start));
    if (end == std::string_view::npos) return parts;
    start = end + 1;
  }
}

bool equalsIgnoringCase(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i) {
    if (asciiLower(a[i]) != asciiLower(b[i])) return false;
  }
  return true;
}

// The store-ready relative path of `file` below `chosen`, or the walk's error.
Expected<std::string> relativeGamePath(const fs::path& chosen, const fs::path& file) {
  const fs::path relative = file.lexically_relative(chosen);
  if (relative.empty() || *relative.begin() == "..") {
    return makeError("Selected game file is outside the chosen folder: " + file.string());
  }
  std::vector<std::string> pieces;
  for (const auto& component : relative) {
    std::string text = lossyUtf8(component.native());
    if (text == "." || text == ".." || text.find('\0') != std::string::npos) {
      return makeError("Unsafe game-resource path: " + file.string());
    }
    std::replace(text.begin(), text.end(), '\\', '/');
    for (auto& piece : splitOn(text, '/')) {
      if (piece.empty() || piece == "." || piece == ".." || piece.find(':') != std::string::npos ||
          piece.size() > kMaxGamePathSegmentBytes) {
        return makeError("Unsafe game-resource path: " + file.string());
      }
      pieces.push_back(std::move(piece));
    }
  }
  if (pieces.empty() || pieces.size() > kMaxGamePathSegments) {
    return makeError("Invalid game-resource path: " + file.string());
  }
  std::string joined;
  for (const auto& piece : pieces) {
    if (!joined.empty()) joined += '/';
    joined += piece;
  }
  return joined;
}

// Names of a folder's entries in listing order. The listing is read whole
// before anything below it is walked, so a deep tree holds one descriptor.
Expected<std::vector<std::string>> listFolder(const fs::path& folder) {
  DIR* dir = ::opendir(folder.c_str());
  if (!dir) return makeError("Could not read " + folder.string() + ": " + osErrorText(errno));
  std::vector<std::string> names;
  for (;;) {
    errno = 0;
    const dirent* entry = ::readdir(dir);
    if (!entry) {
      const int error = errno;
      ::closedir(dir);
      if (error != 0) return makeError("Could not inspect game files: " + osErrorText(error));
      return names;
    }
    const std::string_view name = entry->d_name;
    if (name == "." || name == "..") continue;
    names.emplace_back(name);
  }
}

// The game root: the folder segments of the first language.mix when the first
// multi.mix and ra2.mix sit in exactly that folder too; otherwise empty.
std::vector<std::string> findGameRoot(const std::vector<SourceFile>& files) {
  const SourceFile* language = find_required_file(files, kRequiredGameFiles[0]);
  if (!language) return {};
  auto folderOf = [](const SourceFile& file) {
    auto segments = splitOn(file.relativePath, '/');
    segments.pop_back();
    return segments;
  };
  const auto prefix = folderOf(*language);
  for (std::size_t k = 1; k < std::size(kRequiredGameFiles); ++k) {
    const SourceFile* other = find_required_file(files, kRequiredGameFiles[k]);
    if (!other) return {};
    const auto folder = folderOf(*other);
    if (folder.size() != prefix.size() ||
        !std::equal(folder.begin(), folder.end(), prefix.begin(), equalsIgnoringCase)) {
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
  const auto segments = splitOn(file.relativePath, '/');
  if (segments.size() <= prefix.size() ||
      !std::equal(prefix.begin(), prefix.end(), segments.begin(), equalsIgnoringCase)) {
    return file.relativePath;
  }
  std::string path;
  for (std::size_t i = prefix.size(); i < segments.size(); ++i) {
    if (!path.empty()) path += '/';
    path += segments[i];
  }
  return path;
}

// Copies `from` to the new file `to` inside the kernel (copy_file_range, then
// sendfile, then plain reads) and returns the bytes copied: the file as it was
// when read, which is what the manifest must record.
Expected<std::uint64_t> copyFileBytes(const fs::path& from, const fs::path& to) {
  UniqueFd in(::open(from.c_str(), O_RDONLY | O_CLOEXEC));
  if (!in) return makeError(osErrorText(errno));
  UniqueFd out(::open(to.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666));
  if (!out) return makeError(osErrorText(errno));

  constexpr std::size_t kChunk = 1u << 30;
  std::uint64_t copied = 0;
  enum class Method { CopyRange, SendFile, ReadWrite } method = Method::CopyRange;
  std::vector<char> buffer;
  for (;;) {
    ssize_t n = 0;
    if (method == Method::CopyRange) {
      n = ::copy_file_range(in.get(), nullptr, out.get(), nullptr, kChunk, 0);
      if (n < 0 && copied == 0 && (errno == EXDEV || errno == ENOSYS || errno == EOPNOTSUPP || errno == EINVAL)) {
        method = Method::SendFile;
        continue;
      }
    } else if (method == Method::SendFile) {
      n = ::sendfile(out.get(), in.get(), nullptr, kChunk);
      if (n < 0 && copied == 0 && (errno == ENOSYS || errno == EINVAL)) {
        method = Method::ReadWrite;
        buffer.resize(1u << 20);
        continue;
      }
    } else {
      n = ::read(in.get(), buffer.data(), buffer.size());
      for (ssize_t written = 0; n > 0 && written < n;) {
        const ssize_t w = ::write(out.get(), buffer.data() + written, static_cast<std::size_t>(n - written));
        if (w < 0 && errno == EINTR) continue;
        if (w < 0) return makeError(osErrorText(errno));
        written += w;
      }
    }
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) return makeError(osErrorText(errno));
    if (n == 0) break;
    copied += static_cast<std::uint64_t>(n);
  }
  if (::close(out.release()) != 0) return makeError(osErrorText(errno));
  return copied;
}

struct PlannedFile {
  const SourceFile* source;
  std::string storePath;
};

// Fills the staging folder: every file at its store path, then manifest.json.
// Returns the manifest's entries (sizes as copied).
Expected<std::vector<ManifestFile>> fillStaging(const fs::path& staging, const std::vector<PlannedFile>& plan) {
  GameResourceManifest manifest;
  manifest.files.reserve(plan.size());
  fs::path lastParent;
  for (const auto& item : plan) {
    const fs::path target = staging / item.storePath;
    if (target.parent_path() != lastParent) {
      std::error_code error;
      fs::create_directories(target.parent_path(), error);
      if (error) return makeError("Could not create game-resource folder: " + error.message());
      lastParent = target.parent_path();
    }
    auto copied = copyFileBytes(item.source->absolutePath, target);
    if (!copied) return makeError("Could not copy " + item.source->relativePath + ": " + copied.error());
    manifest.files.push_back({item.storePath, copied.value()});
  }

  manifest.generation = "import-" + std::to_string(nanosSinceEpoch());
  auto text = manifest_text(manifest);
  if (!text) return makeError("Could not create the game-resource manifest: " + text.error());
  UniqueFd out(::open((staging / kManifestFileName).c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666));
  if (!out) return makeError("Could not write the game-resource manifest: " + osErrorText(errno));
  std::string_view rest = text.value();
  while (!rest.empty()) {
    const ssize_t n = ::write(out.get(), rest.data(), rest.size());
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) return makeError("Could not write the game-resource manifest: " + osErrorText(errno));
    rest.remove_prefix(static_cast<std::size_t>(n));
  }
  if (::close(out.release()) != 0) {
    return makeError("Could not write the game-resource manifest: " + osErrorText(errno));
  }
  return std::move(manifest.files);
}

bool pathExists(const fs::path& path) {
  std::error_code error;
  return fs::exists(fs::symlink_status(path, error));
}

void removeIgnoringErrors(const fs::path& path) {
  std::error_code ignored;
  fs::remove_all(path, ignored);
}

// The two renames. A reader sees the old store, then briefly none, then the new.
Expected<void> commitStaging(const fs::path& appData, const fs::path& store, const fs::path& staging) {
  const fs::path setAside = appData / (std::string(kGameImportSetAsidePrefix) + std::to_string(nanosSinceEpoch()));
  std::error_code error;
  if (pathExists(store)) {
    fs::rename(store, setAside, error);
    if (error) return makeError("Could not stage the previous game import: " + error.message());
  }
  if (const auto& hook = testHooks().betweenRenames) hook();
  fs::rename(staging, store, error);
  if (error) {
    if (pathExists(setAside)) {
      std::error_code ignored;
      fs::rename(setAside, store, ignored);
    }
    removeIgnoringErrors(staging);
    return makeError("Could not commit the game import: " + error.message());
  }
  if (pathExists(setAside)) removeIgnoringErrors(setAside);
  return {};
}

}  // namespace

void set_game_import_test_hooks(GameImportTestHooks hooks) { testHooks() = std::move(hooks); }

Expected<void> collect_source_files(const fs::path& chosen, const fs::path& folder, std::vector<SourceFile>& files) {
  auto names = listFolder(folder);
  if (!names) return makeError(names.error());
  for (const auto& name : names.value()) {
    const fs::path path = folder / name;
    struct stat info {};
    if (::lstat(path.c_str(), &info) != 0) {
      return makeError("Could not inspect " + path.string() + ": " + osErrorText(errno));
    }
    if (S_ISDIR(info.st_mode)) {
      if (auto walked = collect_source_files(chosen, path, files); !walked) return walked;
      continue;
    }
    if (S_ISLNK(info.st_mode)) return makeError("Symbolic links are not supported in the game folder: " + path.string());
    if (!S_ISREG(info.st_mode)) continue;  // devices, sockets, pipes

    auto relative = relativeGamePath(chosen, path);
    if (!relative) return makeError(relative.error());
    if (equalsIgnoringCase(relative.value(), kManifestFileName)) continue;

    if (::stat(path.c_str(), &info) != 0) {
      return makeError("Could not read the size of " + path.string() + ": " + osErrorText(errno));
    }
    const auto size = static_cast<std::uint64_t>(info.st_size);
    if (size > kMaxGameFileBytes) return makeError("Game file is larger than 2 GiB: " + relative.value());
    if (files.size() >= kMaxGameImportFiles) return makeError("The selected game folder contains too many files.");
    files.push_back({path, std::move(relative.value()), size});
  }
  return {};
}

const SourceFile* find_required_file(const std::vector<SourceFile>& files, std::string_view name) {
  for (const auto& file : files) {
    const auto slash = file.relativePath.rfind('/');
    const std::string_view last =
        slash == std::string::npos ? std::string_view(file.relativePath) : std::string_view(file.relativePath).substr(slash + 1);
    if (equalsIgnoringCase(last, name)) return &file;
  }
  return nullptr;
}

Expected<nlohmann::ordered_json> import_game_directory(const std::string& sourcePath) {
  const auto root = game_res_root();
  if (!root) return makeError(root.error());
  const fs::path& store = root.value();

  std::error_code error;
  fs::create_directories(store.parent_path(), error);
  if (error) return makeError("Could not create the app data folder: " + error.message());

  logInfo("Importing desktop game resources from " + sourcePath);

  const fs::path chosen = fs::canonical(sourcePath, error);
  if (error) return makeError("Could not open the selected game folder: " + error.message());
  if (!fs::is_directory(chosen, error)) return makeError("The selected game path is not a folder.");

  std::vector<SourceFile> files;
  if (auto walked = collect_source_files(chosen, chosen, files); !walked) return makeError(walked.error());
  if (files.empty()) return makeError("The selected game folder contains no readable files.");
  std::uint64_t walkedBytes = 0;
  for (const auto& file : files) walkedBytes += file.size;
  if (walkedBytes > kMaxGameImportBytes) return makeError("The selected game folder is larger than 8 GiB.");

  const auto prefix = findGameRoot(files);
  std::vector<PlannedFile> plan;
  plan.reserve(files.size());
  std::unordered_set<std::string> taken;
  taken.reserve(files.size());
  for (const auto& file : files) {
    std::string storePath = storePathOf(file, prefix);
    // A manifest.json at the top of the game root would land on the store's
    // own manifest; it is skipped like one at the top of the chosen folder.
    if (equalsIgnoringCase(storePath, kManifestFileName)) continue;
    if (!taken.insert(asciiLower(storePath)).second) {
      return makeError("Case-insensitive filename collision: " + storePath);
    }
    plan.push_back({&file, std::move(storePath)});
  }

  std::string missing;
  for (const auto name : kRequiredGameFiles) {
    if (taken.count(std::string(name))) continue;
    if (!missing.empty()) missing += ", ";
    missing += name;
  }
  if (!missing.empty()) {
    return makeError("This is not a complete Red Alert 2 / Yuri's Revenge folder. Missing: " + missing);
  }

  if (!store.has_parent_path()) return makeError("Could not resolve the app data folder.");
  const fs::path appData = store.parent_path();
  const fs::path staging = appData / kGameImportStagingName;
  fs::remove_all(staging, error);
  if (error) return makeError("Could not clear the interrupted game import: " + error.message());
  fs::create_directories(staging, error);
  if (error) return makeError("Could not create the game import staging folder: " + error.message());

  if (const auto& hook = testHooks().afterWalk) hook();
  auto stored = fillStaging(staging, plan);
  if (!stored) {
    removeIgnoringErrors(staging);
    return makeError(stored.error());
  }
  if (auto committed = commitStaging(appData, store, staging); !committed) return makeError(committed.error());

  std::uint64_t totalBytes = 0;
  for (const auto& file : stored.value()) totalBytes += file.size;
  const auto fileCount = stored.value().size();
  logInfo("Imported " + std::to_string(fileCount) + " game files (" + std::to_string(totalBytes) + " bytes) into " +
          store.string());
  nlohmann::ordered_json result;
  result["fileCount"] = fileCount;
  result["totalBytes"] = totalBytes;
  return result;
}

Expected<void> recover_game_resource_import() {
  const auto root = game_res_root();
  if (!root) return makeError(root.error());
  const fs::path& store = root.value();
  if (!store.has_parent_path()) return makeError("Could not resolve the app data folder.");
  const fs::path appData = store.parent_path();

  std::error_code error;
  fs::remove_all(appData / kGameImportStagingName, error);
  if (error) return makeError("Could not clear interrupted game import: " + error.message());
  if (!pathExists(appData)) return {};

  struct SetAside {
    fs::path path;
    std::int64_t modifiedNanos;
  };
  std::vector<SetAside> setAside;
  fs::directory_iterator listing(appData, error);
  if (error) return makeError("Could not inspect the app data folder: " + error.message());
  for (const fs::directory_iterator end; listing != end; listing.increment(error)) {
    if (error) break;
    const std::string name = listing->path().filename().native();
    if (!is_valid_utf8(name) || !name.starts_with(kGameImportSetAsidePrefix)) continue;
    struct stat info {};
    if (::lstat(listing->path().c_str(), &info) != 0) continue;
    if (!S_ISDIR(info.st_mode)) continue;
    setAside.push_back({listing->path(), std::int64_t{info.st_mtim.tv_sec} * 1'000'000'000 + info.st_mtim.tv_nsec});
  }
  // Newest first; among equal times the one listed later wins.
  std::stable_sort(setAside.begin(), setAside.end(),
                   [](const SetAside& a, const SetAside& b) { return a.modifiedNanos < b.modifiedNanos; });
  std::reverse(setAside.begin(), setAside.end());

  if (!pathExists(store) && !setAside.empty()) {
    fs::rename(setAside.front().path, store, error);
    if (error) return makeError("Could not recover the previous game import: " + error.message());
    logWarning("Recovered the previous desktop game-resource import after an interrupted commit");
    setAside.erase(setAside.begin());
  }
  for (const auto& folder : setAside) removeIgnoringErrors(folder.path);
  return {};
}

}  // namespace kestrum::host
