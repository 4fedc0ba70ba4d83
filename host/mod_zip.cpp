#include "host/mod_zip.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <zip.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <memory>
#include <optional>
#include <system_error>
#include <unordered_map>

#include "host/fs_util.h"
#include "host/mod_import.h"
#include "host/text.h"

namespace kestrum::host {
namespace fs = std::filesystem;

namespace {

constexpr std::size_t kBlockSize = 1048576;

struct ZipDiscard {
  void operator()(zip_t* archive) const { zip_discard(archive); }
};
struct ZipFileClose {
  void operator()(zip_file_t* file) const { zip_fclose(file); }
};
using ZipArchive = std::unique_ptr<zip_t, ZipDiscard>;
using ZipFile = std::unique_ptr<zip_file_t, ZipFileClose>;

std::string zipErrorText(int code) {
  zip_error_t error;
  zip_error_init_with_code(&error, code);
  std::string text = zip_error_strerror(&error);
  zip_error_fini(&error);
  return text;
}

bool readAt(int fd, std::string& into, std::uint64_t offset) {
  std::size_t done = 0;
  while (done < into.size()) {
    const ssize_t n = ::pread(fd, into.data() + done, into.size() - done, static_cast<off_t>(offset + done));
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return false;
    done += static_cast<std::size_t>(n);
  }
  return true;
}

std::uint64_t littleEndian(const std::string& bytes, std::size_t at, int width) {
  std::uint64_t value = 0;
  for (int k = width - 1; k >= 0; --k) value = (value << 8) | static_cast<unsigned char>(bytes[at + k]);
  return value;
}

// The entry names exactly as the central directory stores them. The ZIP reader
// turns a NUL inside a name into a space, which would hide a name the import
// must refuse; this raw listing lets the import see it. std::nullopt when the
// directory cannot be located simply (then the reader's names are all we have).
std::optional<std::vector<std::string>> rawEntryNames(int fd) {
  struct stat info {};
  if (::fstat(fd, &info) != 0 || info.st_size < 22) return std::nullopt;
  const auto size = static_cast<std::uint64_t>(info.st_size);
  const std::uint64_t tailLength = std::min<std::uint64_t>(size, 22 + 65535);
  std::string tail(tailLength, '\0');
  if (!readAt(fd, tail, size - tailLength)) return std::nullopt;
  const auto end = tail.rfind(std::string_view("PK\x05\x06", 4));
  if (end == std::string::npos || end + 22 > tail.size()) return std::nullopt;

  std::uint64_t count = littleEndian(tail, end + 10, 2);
  std::uint64_t directorySize = littleEndian(tail, end + 12, 4);
  std::uint64_t directoryOffset = littleEndian(tail, end + 16, 4);
  if (count == 0xFFFF || directorySize == 0xFFFFFFFF || directoryOffset == 0xFFFFFFFF) {
    const std::uint64_t endOffset = size - tailLength + end;
    if (endOffset < 20) return std::nullopt;
    std::string locator(20, '\0');
    if (!readAt(fd, locator, endOffset - 20) || locator.compare(0, 4, "PK\x06\x07", 4) != 0) return std::nullopt;
    std::string record(56, '\0');
    if (!readAt(fd, record, littleEndian(locator, 8, 8)) || record.compare(0, 4, "PK\x06\x06", 4) != 0) {
      return std::nullopt;
    }
    count = littleEndian(record, 32, 8);
    directorySize = littleEndian(record, 40, 8);
    directoryOffset = littleEndian(record, 48, 8);
  }
  if (directorySize > (64u << 20) || directoryOffset > size || directorySize > size - directoryOffset) {
    return std::nullopt;
  }
  std::string directory(directorySize, '\0');
  if (!readAt(fd, directory, directoryOffset)) return std::nullopt;
  std::vector<std::string> names;
  std::size_t at = 0;
  for (std::uint64_t i = 0; i < count; ++i) {
    if (at + 46 > directory.size() || directory.compare(at, 4, "PK\x01\x02", 4) != 0) return std::nullopt;
    const std::size_t nameLength = littleEndian(directory, at + 28, 2);
    const std::size_t extraLength = littleEndian(directory, at + 30, 2);
    const std::size_t commentLength = littleEndian(directory, at + 32, 2);
    if (at + 46 + nameLength > directory.size()) return std::nullopt;
    names.push_back(directory.substr(at + 46, nameLength));
    at += 46 + nameLength + extraLength + commentLength;
  }
  return names;
}

bool writeAll(int fd, const char* data, std::size_t length) {
  while (length > 0) {
    const ssize_t n = ::write(fd, data, length);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) return false;
    data += n;
    length -= static_cast<std::size_t>(n);
  }
  return true;
}

// One archive, opened and listed before anything is written.
struct OpenArchive {
  struct Entry {
    zip_uint64_t index;
    std::string name;  // as listed: UTF-8, what messages and the store use
    std::string path;  // normalised
    std::uint64_t declared;
  };
  ZipArchive zip;
  std::vector<Entry> entries;  // the entries that name a file, in index order
};

class ArchiveExtractor {
 public:
  explicit ArchiveExtractor(fs::path staging) : staging_(std::move(staging)), block_(kBlockSize) {}

  // Opens one archive and checks its listing against the limits, counting
  // over every archive listed so far.
  Expected<OpenArchive> listArchive(const std::string& archivePath, std::string* sourceName);
  Expected<void> extractArchive(const OpenArchive& archive);
  Expected<void> finish(std::size_t archiveCount) const;

 private:
  Expected<void> extractEntry(zip_t* archive, const OpenArchive::Entry& entry);
  Expected<void> streamEntry(zip_t* archive, const OpenArchive::Entry& entry, int out);

  fs::path staging_;
  std::vector<char> block_;
  std::unordered_map<std::string, std::string> taken_;  // lower-cased path -> path as stored
  std::size_t listedFiles_ = 0;
  std::uint64_t declaredBytes_ = 0;
  std::uint64_t totalBytes_ = 0;
};

Expected<OpenArchive> ArchiveExtractor::listArchive(const std::string& archivePath, std::string* sourceName) {
  std::error_code ec;
  const fs::path canonical = fs::canonical(archivePath, ec);
  if (ec) return make_error("Could not open mod archive " + archivePath + ": " + ec.message());
  if (!fs::is_regular_file(canonical, ec)) return make_error("The selected mod archive is not a file: " + archivePath);
  if (sourceName) {
    *sourceName = lossy_utf8(canonical.filename().native());
    if (sourceName->empty()) *sourceName = "imported-mod";
  }

  const int fd = ::open(canonical.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return make_error("Could not read mod archive " + archivePath + ": " + os_error_text(errno));
  const auto rawNames = rawEntryNames(fd);
  int code = 0;
  OpenArchive archive{ZipArchive(zip_fdopen(fd, 0, &code)), {}};
  if (!archive.zip) {
    ::close(fd);  // the reader leaves the descriptor alone when it fails
    return make_error("The selected mod archive is not a valid ZIP: " + zipErrorText(code));
  }

  const zip_int64_t count = zip_get_num_entries(archive.zip.get(), 0);
  for (zip_int64_t i = 0; i < count; ++i) {
    const auto index = static_cast<zip_uint64_t>(i);
    zip_stat_t stat;
    zip_stat_init(&stat);
    if (zip_stat_index(archive.zip.get(), index, 0, &stat) != 0) {
      return make_error("Could not read mod archive entry: " + std::string(zip_strerror(archive.zip.get())));
    }
    std::string name = (stat.valid & ZIP_STAT_NAME) && stat.name ? stat.name : "";
    if (rawNames && rawNames->size() == static_cast<std::size_t>(count)) {
      const std::string& raw = (*rawNames)[index];
      if (raw.find('\0') != std::string::npos) name = raw;
    }
    // A name flagged as UTF-8 that is not comes through as raw bytes. The
    // result lists every name as UTF-8, so the file must be stored under that
    // very text, or the page could never fetch what it was told is there.
    name = lossy_utf8(name);
    const std::uint64_t declared = (stat.valid & ZIP_STAT_SIZE) ? stat.size : 0;

    auto normalised = normalize_mod_path(name);
    if (!normalised) return Error{normalised.error()};
    if (!normalised.value()) continue;  // a folder entry or a name with no file in it
    // The central directory tells how much an import would write; refuse a
    // listing past the limits before the first byte of it lands on disk.
    if (listedFiles_ >= kModFileCountLimit) return make_error("The selected archives contain too many files.");
    ++listedFiles_;
    if (declared > kModFileLimit) return make_error("Mod archive entry is too large: " + name);
    declaredBytes_ += declared;
    if (declaredBytes_ > kModTotalLimit) return make_error("The selected archives exceed the safe extraction limit.");
    archive.entries.push_back({index, std::move(name), std::move(*normalised.value()), declared});
  }
  return archive;
}

Expected<void> ArchiveExtractor::extractArchive(const OpenArchive& archive) {
  for (const auto& entry : archive.entries) {
    if (auto extracted = extractEntry(archive.zip.get(), entry); !extracted) return extracted;
  }
  return {};
}

Expected<void> ArchiveExtractor::extractEntry(zip_t* archive, const OpenArchive::Entry& entry) {
  const std::string& path = entry.path;
  std::error_code ec;
  auto [slot, fresh] = taken_.try_emplace(ascii_lower(path), path);
  if (!fresh) {
    // A later entry of the same path (any letter case) overlays the earlier one.
    const fs::path earlier = mod_destination(staging_, slot->second);
    if (fs::exists(fs::symlink_status(earlier, ec))) {
      fs::remove(earlier, ec);
      if (ec) return make_error("Could not replace overlaid mod file " + slot->second + ": " + ec.message());
    }
    slot->second = path;
  }

  const fs::path destination = mod_destination(staging_, path);
  if (fs::is_directory(fs::symlink_status(destination, ec))) {
    return make_error("A mod archive file conflicts with a folder: " + entry.name);
  }
  fs::create_directories(destination.parent_path(), ec);
  if (ec) return make_error("Could not create mod folder: " + ec.message());
  // The staging folder holds only what this import made (folders and regular
  // files), and O_NOFOLLOW keeps it that way should anything else appear.
  const int out = ::open(destination.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_NOFOLLOW | O_CLOEXEC, 0666);
  if (out < 0) return make_error("Could not create extracted mod file " + path + ": " + os_error_text(errno));
  auto streamed = streamEntry(archive, entry, out);
  const int closed = ::close(out);
  if (!streamed) return streamed;
  if (closed != 0) return make_error("Could not write extracted mod file " + entry.name + ": " + os_error_text(errno));
  return {};
}

Expected<void> ArchiveExtractor::streamEntry(zip_t* archive, const OpenArchive::Entry& entry, int out) {
  const std::string& name = entry.name;
  const std::uint64_t declared = entry.declared;
  ZipFile file(zip_fopen_index(archive, entry.index, 0));
  if (!file) {
    return make_error("Could not extract mod archive entry " + name + ": " + std::string(zip_strerror(archive)));
  }
  std::uint64_t produced = 0;
  for (;;) {
    const zip_int64_t n = zip_fread(file.get(), block_.data(), block_.size());
    if (n == 0) break;
    if (n < 0) {
      // The reader checks a stored entry's length itself and reports a
      // mismatch as an inconsistency once the data ends; that is the same
      // fault as the size checks below and is reported the same way.
      const int code = zip_error_code_zip(zip_file_get_error(file.get()));
      if (code == ZIP_ER_INCONS && produced != declared) break;
      return make_error("Could not extract mod archive entry " + name + ": " +
                        std::string(zip_file_strerror(file.get())));
    }
    const auto got = static_cast<std::uint64_t>(n);
    produced += got;
    totalBytes_ += got;
    if (produced > kModFileLimit || totalBytes_ > kModTotalLimit) {
      return make_error("The selected archives exceed the safe extraction limit.");
    }
    // Nothing past the declared size is written, or even inflated: an entry
    // that lies about its size must not fill the disk.
    if (produced > declared) return make_error("Mod archive entry is longer than declared: " + name);
    if (!writeAll(out, block_.data(), static_cast<std::size_t>(got))) {
      return make_error("Could not write extracted mod file " + name + ": " + os_error_text(errno));
    }
  }
  if (produced > declared) return make_error("Mod archive entry is longer than declared: " + name);
  if (produced != declared) return make_error("Truncated mod archive entry: " + name);
  return {};
}

Expected<void> ArchiveExtractor::finish(std::size_t archiveCount) const {
  if (archiveCount == 0) return make_error("No mod archive was selected.");
  if (taken_.empty()) return make_error("The selected archives contain no usable game files.");
  return {};
}

}  // namespace

Expected<std::string> extract_mod_archives(const std::vector<std::string>& archivePaths, const fs::path& staging) {
  ArchiveExtractor extractor(staging);
  std::string sourceName = "imported-mod";
  // Every archive is listed and checked first, so that the limits hold over
  // all of them before anything is written.
  std::vector<OpenArchive> archives;
  archives.reserve(archivePaths.size());
  for (std::size_t i = 0; i < archivePaths.size(); ++i) {
    auto listed = extractor.listArchive(archivePaths[i], i == 0 ? &sourceName : nullptr);
    if (!listed) return Error{listed.error()};
    archives.push_back(std::move(listed.value()));
  }
  for (const auto& archive : archives) {
    if (auto extracted = extractor.extractArchive(archive); !extracted) return Error{extracted.error()};
  }
  if (auto finished = extractor.finish(archivePaths.size()); !finished) return Error{finished.error()};
  return sourceName;
}

}  // namespace kestrum::host
