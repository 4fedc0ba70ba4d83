/*
 * Turns the raw listing of the user's folders into sorted lookup tables. The constructor does the
 * work in order: it normalises the paths, resolves copy names to effective paths, groups the
 * entries by path and by leaf, and sorts each group with preferEntry. The lookup methods
 * afterwards just read those tables, so the front of a list is the winner. The tables hold
 * pointers into all_, which therefore must not change once they are built.
 */
#include "data/vfs/rfs_entry_index.h"

#include <algorithm>
#include <set>

#include "base/game_path.h"
#include "base/log.h"

namespace kestrum::data {

bool pathOrderLess(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return a.size() < b.size();
  return a < b;
}

bool preferEntry(const RfsIndexedEntry& a, const RfsIndexedEntry& b) {
  if (a.directoryIndex != b.directoryIndex) return a.directoryIndex > b.directoryIndex;
  if (a.copyIndex != b.copyIndex) return a.copyIndex > b.copyIndex;
  if (a.path.size() != b.path.size()) return a.path.size() < b.path.size();
  return a.path < b.path;
}

RfsEntryIndex::RfsEntryIndex(const std::vector<RealFileEntry>& files) {
  struct Normalised {
    const RealFileEntry* file;
    std::vector<std::string> segments;
  };
  std::vector<Normalised> normalised;
  // Lower-cased files and folders per directory, to decide whether a copy's canonical exists.
  std::map<std::size_t, std::set<std::string>> filesByDir, foldersByDir;
  // This pass has to finish before any copy is judged, since a copy may be listed ahead of its
  // canonical file.
  for (const auto& file : files) {
    std::string path;
    try {
      path = normalizeGamePath(file.path);
    } catch (const InvalidGamePathError&) {
      logWarning("Ignoring unsafe real-file-system entry \"" + file.path + "\".");
      continue;
    }
    std::string lower = nameKey(path);
    filesByDir[file.directoryIndex].insert(lower);
    // Each prefix that ends at a slash is a folder: "a/b/c.mix" adds "a" and "a/b".
    for (auto slash = lower.find('/'); slash != std::string::npos; slash = lower.find('/', slash + 1))
      foldersByDir[file.directoryIndex].insert(lower.substr(0, slash));
    normalised.push_back({&file, splitGamePath(path)});
  }

  all_.reserve(normalised.size());
  for (const auto& [file, segments] : normalised) {
    const auto& dirFiles = filesByDir[file->directoryIndex];
    const auto& dirFolders = foldersByDir[file->directoryIndex];
    std::string effective;
    std::uint32_t copyIndex = 0;
    // Segments are resolved left to right, so a candidate builds on parents already replaced. With
    // "maps" and "maps/ra2.mix" in the directory, "maps (1)/ra2 (1).mix" becomes "maps" and then
    // "maps/ra2.mix".
    for (std::size_t i = 0; i < segments.size(); ++i) {
      std::string segment = segments[i];
      if (auto copy = parseCopySegment(segment)) {
        std::string candidate = nameKey(effective.empty() ? copy->canonical : effective + "/" + copy->canonical);
        bool last = i + 1 == segments.size();
        if (last ? dirFiles.count(candidate) > 0 : dirFolders.count(candidate) > 0) {
          segment = copy->canonical;
          copyIndex = std::max(copyIndex, copy->copyIndex);
        }
      }
      if (!effective.empty()) effective += '/';
      effective += segment;
    }
    all_.push_back({file->path, std::move(effective), file->directoryIndex, copyIndex, file->size});
  }

  auto byPreference = [](const RfsIndexedEntry* a, const RfsIndexedEntry* b) { return preferEntry(*a, *b); };
  for (const auto& entry : all_) {
    byPath_[nameKey(entry.effectivePath)].push_back(&entry);
    byLeaf_[nameKey(leafOf(entry.effectivePath))].push_back(&entry);
  }
  for (auto& [key, list] : byPath_) {
    std::stable_sort(list.begin(), list.end(), byPreference);
    // A list exists only because an entry was pushed into it, so front() is valid.
    best_.push_back(list.front());
  }
  for (auto& [key, list] : byLeaf_) std::stable_sort(list.begin(), list.end(), byPreference);
  std::stable_sort(best_.begin(), best_.end(), [](const RfsIndexedEntry* a, const RfsIndexedEntry* b) {
    return pathOrderLess(a->effectivePath, b->effectivePath);
  });
}

const std::vector<const RfsIndexedEntry*>& RfsEntryIndex::byPath(std::string_view lowerEffectivePath) const {
  // A miss returns a reference too, so the empty list has to outlive the call.
  static const std::vector<const RfsIndexedEntry*> none;
  auto it = byPath_.find(std::string(lowerEffectivePath));
  return it == byPath_.end() ? none : it->second;
}

const std::vector<const RfsIndexedEntry*>& RfsEntryIndex::byLeaf(std::string_view lowerLeaf) const {
  static const std::vector<const RfsIndexedEntry*> none;
  auto it = byLeaf_.find(std::string(lowerLeaf));
  return it == byLeaf_.end() ? none : it->second;
}

// With no "ini/rules.ini" indexed, a "rules.ini" from another folder is returned.
const RfsIndexedEntry* RfsEntryIndex::find(std::string_view name) const {
  std::string key = gamePathKey(name);
  if (const auto& hits = byPath(key); !hits.empty()) return hits.front();
  if (const auto& hits = byLeaf(leafOf(key)); !hits.empty()) return hits.front();
  return nullptr;
}

}  // namespace kestrum::data
