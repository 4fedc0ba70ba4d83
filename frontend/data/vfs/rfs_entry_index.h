#pragma once
// The index of every file of the real file system, built once per file system.
//
// Users' folders carry copies made by file managers and browsers: "ra2 (1).mix"
// beside "ra2.mix". A copy counts as the canonical file when the canonical path
// exists in the same directory (as a file for the last segment, as a folder for
// earlier ones); its effective path is then the canonical one. Otherwise the
// copy keeps its own name.
//
// When several entries share an effective path the preferred one is: the
// higher directory index (mods over the game, maps over mods), then the higher
// copy index (the later download), then the shorter path, then the path that
// sorts first. Lookups are by lower-cased effective path (`byPath`) or by
// lower-cased leaf (`byLeaf`); both give the raw paths, best first.
#include <cstdint>
#include <map>
#include <string>
#include <string_view>
#include <vector>

#include "data/vfs/real_file_system.h"

namespace kestrum::data {

struct RfsIndexedEntry {
  std::string path;           // as listed by its directory
  std::string effectivePath;  // normalised, copy segments replaced where the canonical exists
  std::size_t directoryIndex = 0;
  std::uint32_t copyIndex = 0;  // of the replaced leaf (or folder) copy; 0 when none
  std::uint64_t size = 0;
};

// True when `a` is preferred over `b` for the same effective path.
bool preferEntry(const RfsIndexedEntry& a, const RfsIndexedEntry& b);

class RfsEntryIndex {
 public:
  // Logs "Ignoring unsafe real-file-system entry "<path>"." for paths that do
  // not normalise.
  explicit RfsEntryIndex(const std::vector<RealFileEntry>& files);

  // Every indexed entry, in listing order.
  const std::vector<RfsIndexedEntry>& all() const { return all_; }
  // The best entry of each effective path, sorted by effective path (shorter first, then alphabetical).
  const std::vector<const RfsIndexedEntry*>& entries() const { return best_; }

  // Best first; empty when nothing matches.
  const std::vector<const RfsIndexedEntry*>& byPath(std::string_view lowerEffectivePath) const;
  const std::vector<const RfsIndexedEntry*>& byLeaf(std::string_view lowerLeaf) const;

  // A loose file: by its whole normalised name, else by its leaf anywhere in
  // the tree. nullptr when neither; throws InvalidGamePathError for bad names.
  const RfsIndexedEntry* find(std::string_view name) const;

 private:
  std::vector<RfsIndexedEntry> all_;
  std::vector<const RfsIndexedEntry*> best_;
  std::map<std::string, std::vector<const RfsIndexedEntry*>> byPath_;
  std::map<std::string, std::vector<const RfsIndexedEntry*>> byLeaf_;
};

// Path order used when loose files are taken in turn: shorter paths first, then alphabetical.
bool pathOrderLess(std::string_view a, std::string_view b);

}  // namespace kestrum::data
