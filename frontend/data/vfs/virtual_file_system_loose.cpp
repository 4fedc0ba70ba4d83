// Loose files: the real file system's entry index, files read from it directly,
// per-directory copies of an archive, and the standalone-file archive.
#include "data/vfs/virtual_file_system.h"

#include <map>
#include <utility>
#include <vector>

#include "base/file_errors.h"
#include "base/game_path.h"
#include "base/log.h"
#include "data/mix/mem_archive.h"
#include "data/vfs/virtual_file_system_detail.h"

namespace kestrum::data {
using vfs_detail::inQuotes;

namespace {

bool endsWithExtension(std::string_view path, std::initializer_list<std::string_view> extensions) {
  for (auto ext : extensions)
    if (endsWithIgnoreCase(path, ext)) return true;
  return false;
}

}  // namespace

// The index owns the entries that findLooseFile returns, so those pointers live as long as it
// does.
const RfsEntryIndex* VirtualFileSystem::rfsIndex() const {
  if (!rfs_) return nullptr;
  if (!rfsIndex_) rfsIndex_ = std::make_unique<RfsEntryIndex>(rfs_->getEntriesRecursiveWithDirectoryIndex());
  return rfsIndex_.get();
}

const RfsIndexedEntry* VirtualFileSystem::findLooseFile(std::string_view name) const {
  const auto* index = rfsIndex();
  return index ? index->find(name) : nullptr;
}

// A listed file that can no longer be found gives nullopt, which lets openFileWithRfs fall back to
// the archives; other read errors pass through. Reading uses the raw path but the file is named by
// its effective leaf, so "ra2 (1).mix" standing in for "ra2.mix" is called "ra2.mix".
std::optional<VirtualFile> VirtualFileSystem::readLoose(const RfsIndexedEntry& entry) const {
  try {
    auto bytes = rfs_->directories().at(entry.directoryIndex)->readFile(entry.path);
    return VirtualFile::fromBytes(std::move(bytes), std::string(leafOf(entry.effectivePath)));
  } catch (const FileNotFoundError&) {
    return std::nullopt;
  }
}

// The virtual lookup runs even when a loose file wins, so the caller also sees what that file
// hides.
RfsResolveResult VirtualFileSystem::resolveFileWithRfs(std::string_view name) const {
  RfsResolveResult result;
  result.name = normalizeGamePath(name);
  result.vfs = resolve(result.name);
  if (const auto* entry = findLooseFile(result.name)) {
    result.found = true;
    result.loose = true;
    result.loosePath = entry->path;
    result.directoryIndex = entry->directoryIndex;
    result.provenance = {entry->path};
  } else if (result.vfs.found) {
    result.found = true;
    result.provenance = result.vfs.winner->provenance;
  }
  return result;
}

VirtualFile VirtualFileSystem::openFileWithRfs(std::string_view name) const {
  if (const auto* entry = findLooseFile(name)) {
    if (auto file = readLoose(*entry)) {
      file->filename = std::string(name);
      return std::move(*file);
    }
  }
  return openFile(name);
}

// Goes through all() because entries() keeps one winner per path, while here each directory may
// give its own archive. Within a directory the copies are tried from the highest index down until
// one parses: with indexes 2, 1 and 0, a corrupt 2 is logged, 1 is mounted and 0 is not read.
bool VirtualFileSystem::mountRfsCopies(std::string_view name, const ContentProfile& profile,
                                       std::optional<ResourceLayer> layer, bool campaignOnly) {
  const auto* index = rfsIndex();
  if (!index) return false;
  const std::string leaf(leafOf(normalizeGamePath(name)));
  bool mountedAny = false;
  for (std::size_t dir = 0; dir < rfs_->directories().size(); ++dir) {
    // The top-level copies of the name in this directory, highest copy index first.
    std::vector<std::pair<std::uint32_t, const RfsIndexedEntry*>> copies;
    for (const auto& entry : index->all()) {
      if (entry.directoryIndex != dir || entry.path.find('/') != std::string::npos) continue;
      // Unlike the index, this takes a copy even when its canonical file is absent, so a lone "ra2
      // (1).mix" can be mounted as "ra2.mix".
      auto copy = parseCopySegment(entry.path);
      std::string_view canonical = copy ? std::string_view(copy->canonical) : std::string_view(entry.path);
      if (equalsIgnoreCase(canonical, leaf)) copies.emplace_back(copy ? copy->copyIndex : 0, &entry);
    }
    std::stable_sort(copies.begin(), copies.end(), [](const auto& a, const auto& b) { return a.first > b.first; });
    for (const auto& [copyIndex, entry] : copies) {
      auto bytes = readLooseArchive(*entry);
      if (!bytes) continue;
      // The bytes take the canonical name before parsing, since parseMixArchive picks the archive
      // kind by name.
      bytes->name = leaf;
      if (bytes->file) bytes->file->filename = leaf;
      std::shared_ptr<Archive> archive;
      try {
        archive = parseMixArchive(*bytes);
      } catch (const std::exception& error) {
        logWarning("Failed to create archive from " + inQuotes(entry->path) + ": " + error.what());
        continue;
      }
      ArchiveMetadata metadata;
      metadata.layer = layer ? *layer : dir == 0 ? ResourceLayer::ModCore : ResourceLayer::ModPatch;
      metadata.source = "mod";
      if (campaignOnly) metadata.campaignOnly = true;
      metadata.profile = profile.id;
      // The mounted copies share the leaf as filename; raw path and directory keep their ids
      // apart, as in "ra2.mix:ra2 (1).mix:0".
      metadata.id = leaf + ":" + entry->path + ":" + std::to_string(dir);
      metadata.provenance = {"real-file-system", entry->path};
      // Without allowDuplicateNames the second directory's archive would be refused, as the first
      // already holds the name.
      addArchive(std::move(archive), leaf, metadata, {.allowDuplicateNames = true});
      mountedAny = true;
      break;
    }
  }
  return mountedAny;
}

// Works in three steps: pick the wanted entries, let each readable file claim its names, then put
// one file per claimed name into a single memory archive.
void VirtualFileSystem::loadStandaloneFiles(const std::vector<std::string>& exclusions) {
  const auto* index = rfsIndex();
  if (!index) {
    logInfo("No real file system is mounted; skipping standalone files.");
    return;
  }
  auto excluded = [&](const RfsIndexedEntry& entry) {
    for (const auto& ex : exclusions) {
      if (equalsIgnoreCase(ex, entry.effectivePath) || equalsIgnoreCase(ex, leafOf(entry.effectivePath)) ||
          equalsIgnoreCase(ex, entry.path))
        return true;
    }
    return false;
  };
  std::vector<const RfsIndexedEntry*> candidates;
  for (const auto* entry : index->entries()) {  // one preferred entry per effective path, path order
    const auto& path = entry->effectivePath;
    // A .wav file is taken from the top level alone, the other types from any folder.
    bool wanted = endsWithExtension(path, {".ini", ".csf", ".shp", ".pal", ".pcx"}) ||
                  (endsWithIgnoreCase(path, ".wav") && path.find('/') == std::string::npos);
    if (wanted && !excluded(*entry)) candidates.push_back(entry);
  }

  // Every name a file answers to: its effective and raw paths and every tail.
  std::map<std::string, std::pair<std::string, const RfsIndexedEntry*>> claims;
  // For "ini/art/x.ini" the claims are that path, "art/x.ini" and "x.ini". When two files want the
  // same tail preferEntry decides, for example for the higher directory index. A second claim by
  // the same entry changes nothing, so the first spelling stays.
  auto claim = [&](const std::string& normalisedPath, const RfsIndexedEntry* entry) {
    auto segments = splitGamePath(normalisedPath);
    for (std::size_t i = 0; i < segments.size(); ++i) {
      std::string tail;
      for (std::size_t j = i; j < segments.size(); ++j) tail += (tail.empty() ? "" : "/") + segments[j];
      auto key = nameKey(tail);
      auto it = claims.find(key);
      if (it == claims.end()) claims.emplace(key, std::make_pair(tail, entry));
      else if (it->second.second != entry && preferEntry(*entry, *it->second.second)) it->second = {tail, entry};
    }
  };
  std::map<const RfsIndexedEntry*, VirtualFile> files;
  for (const auto* entry : candidates) {
    auto file = readLoose(*entry);
    // Unreadable files claim nothing, which is why files.at(entry) below succeeds for each claim.
    if (!file) continue;
    files.emplace(entry, std::move(*file));
    claim(entry->effectivePath, entry);
    std::string raw;
    try {
      raw = normalizeGamePath(entry->path);
    } catch (const InvalidGamePathError&) {
      continue;
    }
    // A copy also answers to the name it has on disk, such as "rules (1).ini" beside "rules.ini".
    if (raw != entry->effectivePath) claim(raw, entry);
  }

  auto archive = std::make_shared<MemArchive>();
  for (const auto& [key, claimed] : claims) {
    const auto& [name, entry] = claimed;
    // Copied and not moved, because several names can lead to the same file.
    VirtualFile file = files.at(entry);
    file.filename = name;
    archive->addFile(std::move(file), name);
  }
  // With nothing read, no archive is mounted and the content generation stays the same.
  if (files.empty()) {
    logInfo("No standalone files found or added to mem.archive.");
    return;
  }
  ArchiveMetadata metadata;
  metadata.layer = ResourceLayer::LooseOverride;
  metadata.source = "mod";
  metadata.provenance = {"real-file-system"};
  addArchive(std::move(archive), "mem.archive", metadata);
  logInfo("Added " + std::to_string(files.size()) + " standalone files to mem.archive");
}

}  // namespace kestrum::data
