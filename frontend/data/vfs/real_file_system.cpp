/*
 * Serves files from a stack of directories, each either a folder on disk or a set of byte buffers
 * in memory. Lookups walk the stack from the last directory added to the first, so a later one
 * shadows the same path in an earlier one. Index 0 is the root, the only directory whose listing
 * is filtered by the excluded folders. The combined listing and the leaf index are built on first
 * use inside const methods and dropped by addDirectory; the leaf index holds positions in the
 * listing, so the two must be renewed together.
 */
#include "data/vfs/real_file_system.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <system_error>

#include "base/file_errors.h"
#include "base/game_path.h"

namespace kestrum::data {
namespace {

std::string inQuotes(std::string_view s) { return "\"" + std::string(s) + "\""; }

// Keeps nothing but the root path and a display name; each query goes to the disk again, so
// changes in the folder show at once.
class FolderDirectory : public RealFileSystemDir {
 public:
  FolderDirectory(std::filesystem::path root, std::string name) : root_(std::move(root)), name_(std::move(name)) {}

  const std::string& name() const override { return name_; }

  std::vector<RealFileInfo> listFiles() const override {
    std::vector<RealFileInfo> out;
    std::error_code ec;
    std::filesystem::recursive_directory_iterator it(root_, std::filesystem::directory_options::skip_permission_denied,
                                                     ec);
    // A root that cannot be opened lists as empty instead of throwing.
    if (ec) return out;
    // Advancing with an error code means a failure midway ends the walk and keeps the files found
    // so far.
    for (auto end = std::filesystem::recursive_directory_iterator(); it != end; it.increment(ec)) {
      if (ec) break;
      std::error_code fileEc;
      if (!it->is_regular_file(fileEc)) continue;
      auto size = it->file_size(fileEc);
      // A file whose size cannot be had, for example because it vanished during the walk, is left
      // out rather than listed with a bogus size.
      if (fileEc) continue;
      out.push_back({std::filesystem::relative(it->path(), root_, fileEc).generic_string(), size});
    }
    return out;
  }

  bool containsFile(std::string_view path) const override {
    std::error_code ec;
    return std::filesystem::is_regular_file(resolve(path), ec);
  }

  std::uint64_t fileSize(std::string_view path) const override {
    std::error_code ec;
    auto size = std::filesystem::file_size(resolve(path), ec);
    // Turns the failure into the type that RealFileSystem::openFile catches to move on to the next
    // directory.
    if (ec) throw FileNotFoundError("File " + inQuotes(path) + " not found");
    return size;
  }

  void readRange(std::string_view path, std::uint64_t offset, std::span<std::uint8_t> out) const override {
    auto full = resolve(path);
    std::FILE* file = std::fopen(full.c_str(), "rb");
    if (!file) {
      // The second look separates an absent file from one that exists but will not open. The
      // difference matters to RealFileSystem::openFile, which goes on to the next directory only
      // for the former.
      if (!containsFile(path)) throw FileNotFoundError("File " + inQuotes(path) + " not found");
      throw IOError("File " + inQuotes(path) + " could not be read (" + std::strerror(errno) + ")");
    }
    // Only the full count passes, so a range reaching past the end fails instead of leaving part
    // of the buffer unfilled. An empty range succeeds.
    bool ok = fseeko(file, static_cast<off_t>(offset), SEEK_SET) == 0 &&
              std::fread(out.data(), 1, out.size(), file) == out.size();
    // Closed before the check below, so the throw does not leak the handle.
    std::fclose(file);
    if (!ok) throw IOError("File " + inQuotes(path) + " could not be read (short read)");
  }

  // Looks at immediate children only and ignores case, unlike file paths. The new directory's name
  // takes the spelling on disk, appended to the parent's after a slash.
  std::shared_ptr<RealFileSystemDir> subdirectory(std::string_view name) const override {
    std::error_code ec;
    for (const auto& entry : std::filesystem::directory_iterator(root_, ec)) {
      if (entry.is_directory(ec) && equalsIgnoreCase(entry.path().filename().string(), name))
        return std::make_shared<FolderDirectory>(entry.path(), name_ + "/" + entry.path().filename().string());
    }
    return nullptr;
  }

 private:
  std::filesystem::path resolve(std::string_view path) const { return root_ / std::filesystem::path(path); }

  std::filesystem::path root_;
  std::string name_;
};

}  // namespace

// Works for any directory through its virtual fileSize and readRange. A file that shrinks between
// the two calls ends in an IOError, not in a short buffer.
std::vector<std::uint8_t> RealFileSystemDir::readFile(std::string_view path) const {
  std::vector<std::uint8_t> bytes(static_cast<std::size_t>(fileSize(path)));
  readRange(path, 0, bytes);
  return bytes;
}

std::shared_ptr<RealFileSystemDir> openFolderDirectory(const std::string& folderPath, std::string name) {
  std::error_code ec;
  if (!std::filesystem::is_directory(folderPath, ec))
    throw FileNotFoundError("Directory " + inQuotes(folderPath) + " not found");
  if (name.empty()) name = std::filesystem::path(folderPath).filename().string();
  return std::make_shared<FolderDirectory>(folderPath, std::move(name));
}

// --- MemoryDirectory -----------------------------------------------------

void MemoryDirectory::addFile(std::string path, std::vector<std::uint8_t> bytes) {
  // The bytes are immutable and shared, so directories made by subdirectory can hold them without
  // a copy. Replacing a file swaps the pointer here and leaves the old bytes intact for those
  // directories.
  auto shared = std::make_shared<const std::vector<std::uint8_t>>(std::move(bytes));
  for (auto& [existing, data] : files_) {
    if (existing == path) {
      data = std::move(shared);
      return;
    }
  }
  files_.emplace_back(std::move(path), std::move(shared));
}

void MemoryDirectory::addFile(std::string path, std::string_view text) {
  addFile(std::move(path), std::vector<std::uint8_t>(text.begin(), text.end()));
}

// The pointer is borrowed: replacing the file through addFile may free the bytes behind it.
const std::vector<std::uint8_t>* MemoryDirectory::find(std::string_view path) const {
  for (const auto& [existing, data] : files_)
    if (existing == path) return data.get();
  return nullptr;
}

std::vector<RealFileInfo> MemoryDirectory::listFiles() const {
  std::vector<RealFileInfo> out;
  for (const auto& [path, data] : files_) out.push_back({path, data->size()});
  return out;
}

bool MemoryDirectory::containsFile(std::string_view path) const { return find(path) != nullptr; }

std::uint64_t MemoryDirectory::fileSize(std::string_view path) const {
  if (const auto* data = find(path)) return data->size();
  throw FileNotFoundError("File " + inQuotes(path) + " not found");
}

void MemoryDirectory::readRange(std::string_view path, std::uint64_t offset, std::span<std::uint8_t> out) const {
  const auto* data = find(path);
  if (!data) throw FileNotFoundError("File " + inQuotes(path) + " not found");
  // Comparing with the remaining length avoids the overflow that offset plus size could have. With
  // 10 bytes and offset 8, 2 remain, so a request for 4 throws; offset 10 with an empty range
  // passes.
  if (offset > data->size() || out.size() > data->size() - offset)
    throw IOError("File " + inQuotes(path) + " could not be read (short read)");
  std::copy_n(data->begin() + static_cast<std::ptrdiff_t>(offset), out.size(), out.begin());
}

// Folders exist here only as path prefixes, so one without files is not found. The result is a
// snapshot: files added to the parent later do not appear in it.
std::shared_ptr<RealFileSystemDir> MemoryDirectory::subdirectory(std::string_view name) const {
  auto sub = std::make_shared<MemoryDirectory>(name_ + "/" + std::string(name));
  bool any = false;
  for (const auto& [path, data] : files_) {
    auto slash = path.find('/');
    if (slash == std::string::npos || !equalsIgnoreCase(std::string_view(path).substr(0, slash), name)) continue;
    // Only the first component is cut off, so deeper levels survive: "INI/a/b.ini" becomes
    // "a/b.ini".
    sub->files_.emplace_back(path.substr(slash + 1), data);
    any = true;
  }
  return any ? sub : nullptr;
}

// --- RealFileSystem ------------------------------------------------------

RealFileSystem::RealFileSystem(std::vector<std::string> excludedRootFolders)
    : excludedRootFolders_(std::move(excludedRootFolders)) {}

// The order of calls fixes precedence and makes the first directory the root. Entry pointers
// obtained earlier become invalid once the listing is rebuilt.
void RealFileSystem::addDirectory(std::shared_ptr<RealFileSystemDir> directory) {
  directories_.push_back(std::move(directory));
  entriesBuilt_ = false;
  byLeafBuilt_ = false;
}

bool RealFileSystem::isExcludedFromRoot(std::string_view path) const {
  auto slash = path.find('/');
  // A file lying directly in the root has no folder part and is never excluded. Only the top
  // folder counts, so "x/maps/a.map" stays even when "maps" is excluded.
  if (slash == std::string_view::npos) return false;
  std::string_view top = path.substr(0, slash);
  for (const auto& folder : excludedRootFolders_)
    if (equalsIgnoreCase(folder, top)) return true;
  return false;
}

const std::vector<RealFileEntry>& RealFileSystem::getEntriesRecursiveWithDirectoryIndex() const {
  if (entriesBuilt_) return entries_;
  entries_.clear();
  for (std::size_t index = 0; index < directories_.size(); ++index) {
    auto files = directories_[index]->listFiles();
    // Listing order of storage is arbitrary; a sorted listing keeps every
    // later decision independent of it.
    std::sort(files.begin(), files.end(), [](const auto& a, const auto& b) { return a.path < b.path; });
    for (auto& file : files) {
      if (index == 0 && isExcludedFromRoot(file.path)) continue;
      // The same path in two directories gives two entries, told apart by their index; shadowing
      // is left to the lookups.
      entries_.push_back({std::move(file.path), file.size, index});
    }
  }
  entriesBuilt_ = true;
  return entries_;
}

int RealFileSystem::findDirectoryIndexOf(std::string_view path) const {
  // Counts down with an unsigned index: the test comes before the decrement, so three directories
  // give 2, 1, 0 and none gives no pass.
  for (std::size_t i = directories_.size(); i-- > 0;) {
    if (i == 0 && isExcludedFromRoot(path)) continue;
    if (directories_[i]->containsFile(path)) return static_cast<int>(i);
  }
  return -1;
}

bool RealFileSystem::containsEntry(std::string_view path) const { return findDirectoryIndexOf(path) >= 0; }

// Reads directly instead of asking first whether the file exists. An IOError is not caught, so an
// unreadable file in a later directory is reported rather than silently replaced by an earlier
// copy.
std::vector<std::uint8_t> RealFileSystem::openFile(std::string_view path) const {
  for (std::size_t i = directories_.size(); i-- > 0;) {
    try {
      return directories_[i]->readFile(path);
    } catch (const FileNotFoundError&) {
      // the next directory may have it
    }
  }
  throw FileNotFoundError("File " + inQuotes(path) + " not found in any registered real file system directories.");
}

// The first match is returned alone; folders of the same name in several directories are not
// merged.
std::shared_ptr<RealFileSystemDir> RealFileSystem::findDirectory(std::string_view name) const {
  for (std::size_t i = directories_.size(); i-- > 0;)
    if (auto sub = directories_[i]->subdirectory(name)) return sub;
  return nullptr;
}

std::shared_ptr<RealFileSystemDir> RealFileSystem::getDirectory(std::string_view name) const {
  if (auto sub = findDirectory(name)) return sub;
  throw FileNotFoundError("Directory " + inQuotes(name) + " not found in real file system");
}

const RealFileEntry* RealFileSystem::findEntryByLeaf(std::string_view name) const {
  // Must come before the index is used, since it refreshes the entries that the stored positions
  // refer to.
  const auto& entries = getEntriesRecursiveWithDirectoryIndex();
  if (!byLeafBuilt_) {
    byLeaf_.clear();
    // From the last directory to the first; within a directory in listing order.
    for (std::size_t dir = directories_.size(); dir-- > 0;) {
      for (std::size_t i = 0; i < entries.size(); ++i) {
        if (entries[i].directoryIndex != dir) continue;
        // emplace does not overwrite, so the first entry seen for a leaf stays. With "a/rules.ini"
        // and "b/Rules.ini" in one directory, the sorted listing makes the first one win.
        byLeaf_.emplace(nameKey(leafOf(entries[i].path)), i);
      }
    }
    byLeafBuilt_ = true;
  }
  auto it = byLeaf_.find(nameKey(leafOf(name)));
  return it != byLeaf_.end() ? &entries[it->second] : nullptr;
}

}  // namespace kestrum::data
