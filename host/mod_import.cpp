#include "host/mod_import.h"

#include <fcntl.h>
#include <sys/sendfile.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstring>
#include <system_error>
#include <unordered_set>

#include "host/app_paths.h"
#include "host/log.h"
#include "host/mod_zip.h"
#include "host/text.h"

namespace kestrum::host {
namespace fs = std::filesystem;

namespace {

constexpr const char* kStoreFolderName = "ra2-mod-imports";
constexpr const char* kStagingPrefix = ".importing-";

// One regular file met by a folder walk.
struct WalkedFile {
  fs::path absolute;
  std::string path;  // normalised, relative to the walked folder
  std::uint64_t size = 0;
};

std::string osError(int err) { return std::strerror(err); }

// A path as the page is shown it in a message: the page's strings are UTF-8.
std::string shown(const fs::path& path) { return lossy_utf8(path.native()); }

std::uint64_t nanosSinceEpoch() {
  const auto since = std::chrono::system_clock::now().time_since_epoch();
  const auto nanos = std::chrono::duration_cast<std::chrono::nanoseconds>(since).count();
  return nanos > 0 ? static_cast<std::uint64_t>(nanos) : 0;
}

std::string makeToken() { return std::to_string(nanosSinceEpoch()) + "-" + std::to_string(::getpid()); }

// The path of a walked file below `root`, each component made UTF-8 and joined
// with "/"; std::nullopt when `file` does not lie below `root`.
std::optional<std::string> relativeText(const fs::path& root, const fs::path& file) {
  auto r = root.begin();
  auto f = file.begin();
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
Expected<void> walkModFolder(const fs::path& root, const fs::path& folder, std::vector<WalkedFile>& out) {
  std::error_code ec;
  fs::directory_iterator it(folder, ec);
  if (ec) return makeError("Could not read " + shown(folder) + ": " + ec.message());
  for (; it != fs::directory_iterator(); it.increment(ec)) {
    if (ec) return makeError("Could not inspect mod files: " + ec.message());
    const fs::path& entry = it->path();
    const auto status = fs::symlink_status(entry, ec);
    if (ec) return makeError("Could not inspect " + shown(entry) + ": " + ec.message());
    if (fs::is_symlink(status)) return makeError("Symbolic links are not supported in a mod folder: " + shown(entry));
    if (fs::is_directory(status)) {
      if (auto walked = walkModFolder(root, entry, out); !walked) return walked;
      continue;
    }
    if (!fs::is_regular_file(status)) continue;  // pipes, sockets, devices

    const auto relative = relativeText(root, entry);
    if (!relative) return makeError("Selected mod file is outside the chosen folder: " + shown(entry));
    auto normalised = normalize_mod_path(*relative);
    if (!normalised) return Error{normalised.error()};
    if (!normalised.value()) return makeError("Imported file has an empty path: " + shown(entry));
    const auto size = fs::file_size(entry, ec);
    if (ec) return makeError("Could not read the size of " + shown(entry) + ": " + ec.message());
    if (size > kModFileLimit) return makeError("Mod file is larger than 2 GiB: " + *normalised.value());
    if (out.size() >= kModFileCountLimit) return makeError("The selected mod contains too many files.");
    out.push_back({entry, *normalised.value(), size});
  }
  if (ec) return makeError("Could not inspect mod files: " + ec.message());
  return {};
}

std::optional<std::string> copyThroughBuffer(int in, int out) {
  std::vector<char> buffer(1 << 20);
  for (;;) {
    const ssize_t got = ::read(in, buffer.data(), buffer.size());
    if (got == 0) return std::nullopt;
    if (got < 0) {
      if (errno == EINTR) continue;
      return osError(errno);
    }
    for (ssize_t done = 0; done < got;) {
      const ssize_t put = ::write(out, buffer.data() + done, static_cast<std::size_t>(got - done));
      if (put < 0 && errno == EINTR) continue;
      if (put < 0) return osError(errno);
      done += put;
    }
  }
}

// Copies one regular file with the kernel's copy. The source is opened without
// following links and must still be a regular file, so a file swapped for a
// link or a pipe after the walk is not followed or blocked on. Returns the OS
// error text on failure.
std::optional<std::string> copyRegularFile(const fs::path& from, const fs::path& to) {
  const int in = ::open(from.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
  if (in < 0) return osError(errno);
  struct stat info {};
  if (::fstat(in, &info) != 0) {
    const int err = errno;
    ::close(in);
    return osError(err);
  }
  if (!S_ISREG(info.st_mode)) {
    ::close(in);
    return "not a regular file";
  }
  const int out = ::open(to.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0666);
  if (out < 0) {
    const int err = errno;
    ::close(in);
    return osError(err);
  }
  std::optional<std::string> failure;
  bool copied = false;
  for (;;) {
    const ssize_t sent = ::sendfile(out, in, nullptr, 1 << 30);
    if (sent == 0) break;
    if (sent > 0) {
      copied = true;
      continue;
    }
    if (errno == EINTR) continue;
    // Some file systems cannot send; copy through a buffer instead.
    if (!copied && (errno == EINVAL || errno == ENOSYS)) {
      failure = copyThroughBuffer(in, out);
    } else {
      failure = osError(errno);
    }
    break;
  }
  ::close(in);
  if (::close(out) != 0 && !failure) failure = osError(errno);
  return failure;
}

// Fills the staging folder from one unpacked mod folder; gives the source name.
Expected<std::string> copyModFolder(const std::string& sourcePath, const fs::path& staging) {
  std::error_code ec;
  const fs::path folder = fs::canonical(sourcePath, ec);
  if (ec) return makeError("Could not open the selected mod folder: " + ec.message());
  std::string sourceName = lossy_utf8(folder.filename().native());
  if (sourceName.empty()) sourceName = "imported-mod";
  if (!fs::is_directory(folder, ec)) return makeError("The selected mod path is not a folder.");

  std::vector<WalkedFile> files;
  if (auto walked = walkModFolder(folder, folder, files); !walked) return Error{walked.error()};
  if (files.empty()) return makeError("The selected mod folder contains no readable files.");
  std::uint64_t total = 0;
  for (const auto& file : files) total += file.size;
  if (total > kModTotalLimit) return makeError("The selected mod folder is larger than 8 GiB.");

  std::unordered_set<std::string> seen;
  for (const auto& file : files) {
    auto normalised = normalize_mod_path(file.path);
    if (!normalised) return Error{normalised.error()};
    if (!normalised.value()) return makeError("Imported file has an empty path: " + file.path);
    const std::string& path = *normalised.value();
    if (!seen.insert(asciiLower(path)).second) return makeError("Case-insensitive filename collision: " + path);
    const fs::path destination = mod_destination(staging, path);
    fs::create_directories(destination.parent_path(), ec);
    if (ec) return makeError("Could not create mod folder: " + ec.message());
    if (auto failed = copyRegularFile(file.absolute, destination)) {
      return makeError("Could not copy " + path + ": " + *failed);
    }
  }
  return sourceName;
}

// Walks the filled staging folder and builds the files of the result.
Expected<nlohmann::ordered_json> stagedFiles(const fs::path& staging) {
  std::vector<WalkedFile> files;
  if (auto walked = walkModFolder(staging, staging, files); !walked) return Error{walked.error()};
  if (files.empty()) return makeError("The selected mod contains no readable files.");
  std::unordered_set<std::string> seen;
  std::uint64_t total = 0;
  std::vector<std::pair<std::string, const WalkedFile*>> sorted;
  sorted.reserve(files.size());
  for (const auto& file : files) {
    auto normalised = normalize_mod_path(file.path);
    if (!normalised) return Error{normalised.error()};
    if (!normalised.value()) return makeError("Imported file has an empty path: " + file.path);
    std::string key = asciiLower(*normalised.value());
    if (!seen.insert(key).second) return makeError("Case-insensitive filename collision: " + *normalised.value());
    total += file.size;
    if (total > kModTotalLimit) return makeError("The selected mod exceeds the safe storage limit.");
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
    if (::mkdir((root / (kStagingPrefix + token)).c_str(), 0777) == 0) return token;
    const int err = errno;
    if (err != EEXIST || attempt == 8) return makeError("Could not create the mod import staging folder: " + osError(err));
  }
}

Expected<nlohmann::ordered_json> fillAndCommit(const std::vector<std::string>& sourcePaths,
                                               const std::string& sourceKind, const fs::path& root,
                                               const std::string& token, const fs::path& staging) {
  auto sourceName = sourceKind == "directory" ? copyModFolder(sourcePaths.front(), staging)
                                              : extract_mod_archives(sourcePaths, staging);
  if (!sourceName) return Error{sourceName.error()};
  auto files = stagedFiles(staging);
  if (!files) return Error{files.error()};

  std::error_code ec;
  const fs::path committed = root / token;
  if (fs::exists(fs::symlink_status(committed, ec))) {
    fs::remove_all(committed, ec);
    if (ec) return makeError("Could not replace the previous mod import: " + ec.message());
  }
  fs::rename(staging, committed, ec);
  if (ec) return makeError("Could not commit the mod import: " + ec.message());

  std::uint64_t bytes = 0;
  for (const auto& file : files.value()) bytes += file["size"].get<std::uint64_t>();
  logInfo("Imported " + std::to_string(files.value().size()) + " mod files (" + std::to_string(bytes) +
          " bytes) from " + sourceName.value() + " as mod import " + token);

  nlohmann::ordered_json result;
  result["token"] = token;
  result["sourceName"] = sourceName.value();
  result["files"] = std::move(files.value());
  return result;
}

}  // namespace

std::string lossy_utf8(std::string_view bytes) {
  std::string out;
  out.reserve(bytes.size());
  std::size_t i = 0;
  const std::size_t n = bytes.size();
  auto byteAt = [&](std::size_t k) { return static_cast<unsigned char>(bytes[k]); };
  while (i < n) {
    const unsigned char c = byteAt(i);
    if (c < 0x80) {
      out.push_back(static_cast<char>(c));
      ++i;
      continue;
    }
    std::size_t length = 0;
    unsigned char low = 0x80, high = 0xBF;  // allowed range of the second byte
    if (c >= 0xC2 && c <= 0xDF) {
      length = 2;
    } else if (c >= 0xE0 && c <= 0xEF) {
      length = 3;
      if (c == 0xE0) low = 0xA0;
      if (c == 0xED) high = 0x9F;  // no surrogates
    } else if (c >= 0xF0 && c <= 0xF4) {
      length = 4;
      if (c == 0xF0) low = 0x90;
      if (c == 0xF4) high = 0x8F;
    }
    // Take the longest valid prefix; an invalid sequence becomes one U+FFFD.
    std::size_t taken = 1;
    if (length > 0) {
      while (taken < length && i + taken < n) {
        const unsigned char next = byteAt(i + taken);
        const bool ok = taken == 1 ? (next >= low && next <= high) : (next >= 0x80 && next <= 0xBF);
        if (!ok) break;
        ++taken;
      }
    }
    if (length > 0 && taken == length) {
      out.append(bytes.substr(i, length));
    } else {
      out += "\xEF\xBF\xBD";
    }
    i += taken;
  }
  return out;
}

Expected<std::optional<std::string>> normalize_mod_path(std::string_view path) {
  if (path.empty()) return std::optional<std::string>{};
  std::string slashed(path);
  std::replace(slashed.begin(), slashed.end(), '\\', '/');
  if (slashed.back() == '/') return std::optional<std::string>{};
  const auto unsafe = [&] { return makeError("Unsafe imported path: " + std::string(path)); };
  if (slashed.front() == '/' || (slashed.size() >= 2 && slashed[1] == ':')) return unsafe();

  std::string joined;
  std::size_t segments = 0;
  std::size_t start = 0;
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
  if (segments > kModSegmentLimit) return makeError("Imported path is too deeply nested: " + std::string(path));
  return std::optional<std::string>{std::move(joined)};
}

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
  if (!dir) return makeError("Could not resolve the mod import folder: " + dir.error());
  return dir.value() / kStoreFolderName;
}

Expected<nlohmann::ordered_json> import_mod_source(const std::vector<std::string>& sourcePaths,
                                                   const std::string& sourceKind) {
  if (sourcePaths.empty()) return makeError("No mod content was selected.");
  if (sourceKind == "directory" && sourcePaths.size() > 1) return makeError("Select exactly one mod folder.");
  if (sourceKind != "directory" && sourceKind != "archives") {
    return makeError("Unsupported mod import type: " + sourceKind);
  }
  auto root = mod_store_root();
  if (!root) return Error{root.error()};
  std::error_code ec;
  fs::create_directories(root.value(), ec);
  if (ec) return makeError("Could not create the mod import folder: " + ec.message());
  auto token = createStaging(root.value());
  if (!token) return Error{token.error()};

  const fs::path staging = root.value() / (kStagingPrefix + token.value());
  auto result = fillAndCommit(sourcePaths, sourceKind, root.value(), token.value(), staging);
  if (!result) {
    // Best effort: what cannot be removed now goes at the next start.
    fs::remove_all(staging, ec);
    if (ec) logWarning("Could not remove the mod import staging folder " + shown(staging) + ": " + ec.message());
  }
  return result;
}

Expected<void> delete_mod_import(const std::string& token) {
  if (!is_valid_mod_token(token)) return makeError("Invalid mod import token");
  auto root = mod_store_root();
  if (!root) return Error{root.error()};
  const fs::path folder = root.value() / token;
  std::error_code ec;
  const auto status = fs::symlink_status(folder, ec);
  if (!fs::exists(status)) return {};
  fs::remove_all(folder, ec);
  if (ec) return makeError("Could not clean up the desktop mod import: " + ec.message());
  return {};
}

Expected<void> recover_mod_imports() {
  auto root = mod_store_root();
  if (!root) return Error{root.error()};
  std::error_code ec;
  if (!fs::exists(fs::symlink_status(root.value(), ec))) {
    fs::create_directories(root.value(), ec);
    if (ec) return makeError("Could not create the mod import folder: " + ec.message());
    return {};
  }
  // List first, then delete: removing entries while reading the folder would
  // leave it to the file system which entries the listing still returns.
  std::vector<std::pair<fs::path, fs::file_status>> entries;
  fs::directory_iterator it(root.value(), ec);
  if (ec) return makeError("Could not inspect the mod import folder: " + ec.message());
  for (; it != fs::directory_iterator(); it.increment(ec)) {
    if (ec) return makeError("Could not inspect a previous mod import: " + ec.message());
    const auto status = it->symlink_status(ec);
    if (ec) return makeError("Could not inspect a previous mod import: " + ec.message());
    entries.emplace_back(it->path(), status);
  }
  if (ec) return makeError("Could not inspect a previous mod import: " + ec.message());
  for (const auto& [path, status] : entries) {
    if (fs::is_directory(status)) {
      fs::remove_all(path, ec);
      if (ec) return makeError("Could not clear a previous mod import: " + ec.message());
    } else if (fs::is_regular_file(status)) {
      fs::remove(path, ec);
      if (ec) return makeError("Could not clear a previous mod import file: " + ec.message());
    }
  }
  return {};
}

}  // namespace kestrum::host
