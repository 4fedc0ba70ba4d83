#pragma once
// The real file system under the virtual one: the folders that hold the
// user's imported game files, an active mod and the maps folder.
//
// Everything here is synchronous. A directory can list its files (path and
// size are enough to plan every mount) and read byte ranges of them; the page
// backs the same interface with bytes it has already fetched from its
// storage, natively it is an ordinary folder. Paths inside a directory are
// relative, "/"-separated and compared exactly (storage names are
// case-sensitive); case-insensitive lookup is the entry index's business.
//
// Directories are consulted in the order they were added: 0 is the root (the
// game-resource store), then an active mod, then maps. When the root is
// listed, its sub-folders that hold the engine's own data (mods, maps, cache,
// replays, music, Taunts) are skipped.
#include <cstdint>
#include <map>
#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "data/streams/byte_source.h"

namespace kestrum::data {

struct RealFileInfo {
  std::string path;  // relative to its directory, "/"-separated
  std::uint64_t size = 0;
};

class RealFileSystemDir {
 public:
  virtual ~RealFileSystemDir() = default;

  virtual const std::string& name() const = 0;

  // Every file below the directory, recursively. Order is unspecified.
  virtual std::vector<RealFileInfo> listFiles() const = 0;

  virtual bool containsFile(std::string_view path) const = 0;
  virtual std::uint64_t fileSize(std::string_view path) const = 0;  // FileNotFoundError when absent

  // Fills `out` from `offset` of the file. FileNotFoundError when the file is
  // absent, IOError when it cannot be read or is shorter than asked.
  virtual void readRange(std::string_view path, std::uint64_t offset, std::span<std::uint8_t> out) const = 0;

  // The file as a range source that stays outside the engine's memory, for
  // a directory that keeps its bytes itself (the page); nullptr when the file
  // is to be read whole (every native directory). Archives are mounted over
  // it. FileNotFoundError when absent.
  virtual std::shared_ptr<const ByteSource> openSource(std::string_view) const { return nullptr; }

  // A sub-folder as a directory of its own, or nullptr when there is none.
  virtual std::shared_ptr<RealFileSystemDir> subdirectory(std::string_view name) const = 0;

  // The whole file.
  std::vector<std::uint8_t> readFile(std::string_view path) const;
};

// A directory over an ordinary folder of the machine (tools, tests, benchmarks).
std::shared_ptr<RealFileSystemDir> openFolderDirectory(const std::string& folderPath, std::string name = {});

// A directory over files held in memory (tests, and the page's hand-over).
class MemoryDirectory : public RealFileSystemDir {
 public:
  explicit MemoryDirectory(std::string name) : name_(std::move(name)) {}

  void addFile(std::string path, std::vector<std::uint8_t> bytes);
  void addFile(std::string path, std::string_view text);

  const std::string& name() const override { return name_; }
  std::vector<RealFileInfo> listFiles() const override;
  bool containsFile(std::string_view path) const override;
  std::uint64_t fileSize(std::string_view path) const override;
  void readRange(std::string_view path, std::uint64_t offset, std::span<std::uint8_t> out) const override;
  std::shared_ptr<RealFileSystemDir> subdirectory(std::string_view name) const override;

 private:
  const std::vector<std::uint8_t>* find(std::string_view path) const;

  std::string name_;
  std::vector<std::pair<std::string, std::shared_ptr<const std::vector<std::uint8_t>>>> files_;
};

struct RealFileEntry {
  std::string path;
  std::uint64_t size = 0;
  std::size_t directoryIndex = 0;
};

class RealFileSystem {
 public:
  // Root sub-folders left out of its listing (compared ignoring case).
  explicit RealFileSystem(std::vector<std::string> excludedRootFolders = {});

  void addDirectory(std::shared_ptr<RealFileSystemDir> directory);
  const std::vector<std::shared_ptr<RealFileSystemDir>>& directories() const { return directories_; }

  // Every file of every directory with its directory's index, root filtered.
  // Computed once; addDirectory starts over.
  const std::vector<RealFileEntry>& getEntriesRecursiveWithDirectoryIndex() const;

  // Tries the directories from the last added to the first. Fails with
  // FileNotFoundError "File "<path>" not found in any registered real file
  // system directories."
  std::vector<std::uint8_t> openFile(std::string_view path) const;
  bool containsEntry(std::string_view path) const;
  // The directory that holds `path`, last added first; -1 when none.
  int findDirectoryIndexOf(std::string_view path) const;

  // A sub-folder of the directories, last added first. getDirectory fails with
  // "Directory "<name>" not found in real file system".
  std::shared_ptr<RealFileSystemDir> findDirectory(std::string_view name) const;
  std::shared_ptr<RealFileSystemDir> getDirectory(std::string_view name) const;

  // The path of a file by its leaf (any case), from the last directory to the
  // first, first seen wins.
  const RealFileEntry* findEntryByLeaf(std::string_view name) const;

 private:
  bool isExcludedFromRoot(std::string_view path) const;

  std::vector<std::string> excludedRootFolders_;
  std::vector<std::shared_ptr<RealFileSystemDir>> directories_;
  mutable std::vector<RealFileEntry> entries_;
  mutable bool entriesBuilt_ = false;
  mutable std::map<std::string, std::size_t> byLeaf_;  // lower-cased leaf -> entry index
  mutable bool byLeafBuilt_ = false;
};

}  // namespace kestrum::data
