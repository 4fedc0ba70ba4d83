#include "data/vfs/virtual_file_system.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <map>

#include "data/audio_data/idx_bag_file.h"
#include "base/log.h"
#include "data/mix/mem_archive.h"
#include "data/mix/mix_file.h"
#include "data/streams/hash_filename.h"
#include "base/file_errors.h"
#include "base/game_path.h"

namespace kestrum::data {
namespace {

std::string inQuotes(std::string_view s) { return "\"" + std::string(s) + "\""; }

std::string twoDigits(int n) {
  char text[8];
  std::snprintf(text, sizeof text, "%02d", n);
  return text;
}

std::string slashed(std::string_view s) {
  std::string out(s);
  std::replace(out.begin(), out.end(), '\\', '/');
  return out;
}

const std::vector<std::string>& retailBaseNames() {
  static const std::vector<std::string> names = {
      "language.mix", "langmd.mix",  "ra2.mix",     "ra2md.mix",    "multi.mix",  "multimd.mix", "cache.mix",
      "cachemd.mix",  "load.mix",    "loadmd.mix",  "local.mix",    "localmd.mix", "neutral.mix", "ntrlmd.mix",
      "audio.mix",    "audiomd.mix", "conquer.mix", "conqmd.mix",   "generic.mix", "genermd.mix", "isogen.mix",
      "isogenmd.mix", "cameo.mix",   "cameomd.mix", "cameotk.mix"};
  return names;
}

bool isRetailBaseName(std::string_view name) {
  for (const auto& base : retailBaseNames())
    if (equalsIgnoreCase(base, name)) return true;
  return false;
}

bool containsName(const std::vector<std::string>& names, std::string_view name) {
  for (const auto& n : names)
    if (equalsIgnoreCase(n, name)) return true;
  return false;
}

// Caller's metadata over `base`: set fields win. A layer given without a
// priority brings its own number: an inherited priority belongs to the
// inherited layer, and keeping it would rank, say, a patch archive found
// inside ra2.mix with the base game.
ArchiveMetadata overlay(ArchiveMetadata base, const ArchiveMetadata& top) {
  if (top.layer) {
    base.layer = top.layer;
    base.priority = top.priority;
  }
  if (top.priority) base.priority = top.priority;
  if (top.source) base.source = top.source;
  if (top.profile) base.profile = top.profile;
  if (top.id) base.id = top.id;
  if (top.campaignOnly) base.campaignOnly = top.campaignOnly;
  if (!top.provenance.empty()) base.provenance = top.provenance;
  return base;
}

// The place of the archive a nested archive was found in.
ArchiveMetadata inheritedFrom(const ArchiveDescriptor& parent) {
  ArchiveMetadata m;
  m.layer = parent.layer;
  m.priority = parent.priority;
  m.source = parent.source;
  if (!parent.profile.empty()) m.profile = parent.profile;
  m.campaignOnly = parent.campaignOnly;
  m.provenance = parent.provenance;
  return m;
}

bool endsWithExtension(std::string_view path, std::initializer_list<std::string_view> extensions) {
  for (auto ext : extensions)
    if (endsWithIgnoreCase(path, ext)) return true;
  return false;
}

std::int64_t millisecondsSince(std::chrono::steady_clock::time_point start) {
  return std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - start).count();
}

}  // namespace

// --- names -----------------------------------------------------------------

std::vector<std::string> getExtraMixNames(EngineType engine, const ContentProfile& profile) {
  std::vector<std::string> names;
  std::set<std::string> seen;
  auto add = [&](std::string name) {
    if (seen.insert(nameKey(name)).second) names.push_back(std::move(name));
  };
  for (std::string_view prefix : {"ecache", "expand", "elocal"}) {
    for (int n = 99; n >= 0; --n) {
      std::string digits = twoDigits(n);
      if (profile.id == "mental-omega") add(std::string(prefix) + "mo" + digits + ".mix");
      if (engine == EngineType::YurisRevenge) add(std::string(prefix) + "md" + digits + ".mix");
      add(std::string(prefix) + digits + ".mix");
    }
  }
  return names;
}

bool isCampaignArchiveName(std::string_view name) {
  std::string lower = nameKey(leafOf(name));
  if (!endsWithIgnoreCase(lower, ".mix")) return false;
  std::string_view stem = std::string_view(lower).substr(0, lower.size() - 4);
  while (!stem.empty() && stem.back() >= '0' && stem.back() <= '9') stem.remove_suffix(1);
  static const std::vector<std::string> stems = {
      "movie",     "movies",     "mov",        "movmd",     "movmo",        "campaign",   "campaignmd",
      "campaignmo", "campaigns", "campaignsmd", "campaignsmo", "mission",    "missionmd",  "missionmo",
      "missions",  "missionsmd", "missionsmo", "battle",    "battlemd",     "battlemo",   "battles",
      "battlesmd", "battlesmo",  "battledata", "battleclient"};
  for (const auto& s : stems)
    if (stem == s) return true;
  return false;
}

// --- archives ----------------------------------------------------------------

VirtualFileSystem::VirtualFileSystem(std::shared_ptr<RealFileSystem> rfs) : rfs_(std::move(rfs)) {}

void VirtualFileSystem::sortArchives() {
  std::stable_sort(archives_.begin(), archives_.end(), [](const MountedArchive& a, const MountedArchive& b) {
    if (a.descriptor.priority != b.descriptor.priority) return a.descriptor.priority > b.descriptor.priority;
    return a.mountOrder < b.mountOrder;
  });
}

bool VirtualFileSystem::addArchive(std::shared_ptr<Archive> archive, std::string_view name,
                                   const ArchiveMetadata& metadata, AddArchiveOptions options) {
  if (!options.allowDuplicateNames && hasArchive(name)) return false;
  MountedArchive mounted;
  mounted.archive = std::move(archive);
  mounted.mountOrder = nextMountOrder_++;
  auto& d = mounted.descriptor;
  d.id = metadata.id.value_or(std::string(name));
  d.filename = std::string(name);
  d.layer = metadata.layer.value_or(ResourceLayer::BaseGame);
  d.priority = metadata.priority ? *metadata.priority : (metadata.layer ? static_cast<int>(*metadata.layer) : 0);
  d.source = metadata.source.value_or("game");
  d.profile = metadata.profile.value_or("");
  d.campaignOnly = metadata.campaignOnly.value_or(false);
  d.provenance = metadata.provenance;
  if (d.provenance.empty() || !equalsIgnoreCase(slashed(d.provenance.back()), slashed(name)))
    d.provenance.emplace_back(name);
  archives_.push_back(std::move(mounted));
  sortArchives();
  ++contentGeneration_;
  logInfo("Added archive " + inQuotes(name) + " to VFS");
  return true;
}

bool VirtualFileSystem::removeArchive(std::string_view name) {
  auto before = archives_.size();
  std::erase_if(archives_, [&](const MountedArchive& a) { return equalsIgnoreCase(a.descriptor.filename, name); });
  if (archives_.size() == before) return false;
  ++contentGeneration_;
  logInfo("Removed archive " + inQuotes(name) + " from VFS");
  return true;
}

bool VirtualFileSystem::hasArchive(std::string_view name) const {
  for (const auto& a : archives_)
    if (equalsIgnoreCase(a.descriptor.filename, name)) return true;
  return false;
}

std::shared_ptr<Archive> VirtualFileSystem::getArchive(std::string_view name) const {
  for (const auto& a : archives_)
    if (equalsIgnoreCase(a.descriptor.filename, name)) return a.archive;
  return nullptr;
}

std::optional<ArchiveDescriptor> VirtualFileSystem::getArchiveDescriptor(std::string_view name) const {
  for (const auto& a : archives_)
    if (equalsIgnoreCase(a.descriptor.filename, name)) return a.descriptor;
  return std::nullopt;
}

std::vector<std::string> VirtualFileSystem::listArchives() const {
  std::vector<std::string> names;
  for (const auto& a : archives_)
    if (!containsName(names, a.descriptor.filename)) names.push_back(a.descriptor.filename);
  return names;
}

// --- files ---------------------------------------------------------------------

std::vector<const MountedArchive*> VirtualFileSystem::archivesContaining(std::string_view normalisedName) const {
  std::vector<const MountedArchive*> hits;
  const std::uint32_t hash = hashFilename(normalisedName);
  for (const auto& a : archives_)
    if (a.archive->containsFileHashed(normalisedName, hash)) hits.push_back(&a);
  return hits;
}

bool VirtualFileSystem::fileExists(std::string_view name) const {
  std::string normalised = normalizeGamePath(name);
  const std::uint32_t hash = hashFilename(normalised);
  for (const auto& a : archives_)
    if (a.archive->containsFileHashed(normalised, hash)) return true;
  return false;
}

std::optional<VirtualFile> VirtualFileSystem::tryOpenFile(std::string_view name) const {
  std::string normalised = normalizeGamePath(name);
  const std::uint32_t hash = hashFilename(normalised);
  for (const auto& a : archives_) {
    if (!a.archive->containsFileHashed(normalised, hash)) continue;
    VirtualFile file = a.archive->openFileHashed(normalised, hash);
    file.filename = std::string(name);
    return file;
  }
  return std::nullopt;
}

VirtualFile VirtualFileSystem::openFile(std::string_view name) const {
  if (auto file = tryOpenFile(name)) return std::move(*file);
  throw FileNotFoundError("File " + inQuotes(name) + " not found in VFS");
}

std::vector<std::string> VirtualFileSystem::listFiles() const {
  std::map<std::string, std::string> names;  // lower-cased -> first spelling seen
  for (const auto& a : archives_) {
    if (!a.archive->canListFiles()) continue;
    for (auto& n : a.archive->listFiles()) names.emplace(nameKey(n), std::move(n));
  }
  for (const auto& n : campaignFiles_) names.emplace(nameKey(n), n);
  std::vector<std::string> out;
  out.reserve(names.size());
  for (auto& [key, n] : names) out.push_back(std::move(n));
  return out;
}

ResolveResult VirtualFileSystem::resolve(std::string_view name) const {
  ResolveResult result;
  result.name = normalizeGamePath(name);
  for (const auto* a : archivesContaining(result.name)) {
    if (!result.found) {
      result.found = true;
      result.winner = a->descriptor;
    } else {
      result.shadowed.push_back(a->descriptor);
    }
  }
  return result;
}

const RfsEntryIndex* VirtualFileSystem::rfsIndex() const {
  if (!rfs_) return nullptr;
  if (!rfsIndex_) rfsIndex_ = std::make_unique<RfsEntryIndex>(rfs_->getEntriesRecursiveWithDirectoryIndex());
  return rfsIndex_.get();
}

const RfsIndexedEntry* VirtualFileSystem::findLooseFile(std::string_view name) const {
  const auto* index = rfsIndex();
  return index ? index->find(name) : nullptr;
}

std::optional<VirtualFile> VirtualFileSystem::readLoose(const RfsIndexedEntry& entry) const {
  try {
    auto bytes = rfs_->directories().at(entry.directoryIndex)->readFile(entry.path);
    return VirtualFile::fromBytes(std::move(bytes), std::string(leafOf(entry.effectivePath)));
  } catch (const FileNotFoundError&) {
    return std::nullopt;
  }
}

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

// --- mounting ------------------------------------------------------------------

std::shared_ptr<Archive> VirtualFileSystem::parseMixArchive(VirtualFile file) {
  return std::make_shared<MixFile>(std::move(file));
}

std::optional<VirtualFileSystem::Located> VirtualFileSystem::locateArchiveFile(std::string_view name) const {
  if (const auto* entry = findLooseFile(name)) {
    if (auto file = readLoose(*entry)) {
      Located located{std::move(*file), std::nullopt};
      located.file.filename = std::string(name);
      return located;
    }
  }
  std::string normalised = normalizeGamePath(name);
  const std::uint32_t hash = hashFilename(normalised);
  for (const auto& a : archives_) {
    if (!a.archive->containsFileHashed(normalised, hash)) continue;
    return Located{a.archive->openFileHashed(normalised, hash), a.descriptor};
  }
  logInfo("File " + inQuotes(name) + " not found in VFS, returning undefined");
  return std::nullopt;
}

bool VirtualFileSystem::addMixFile(std::string_view name, const ArchiveMetadata& metadata, bool required) {
  if (hasArchive(name)) {
    logInfo("Archive " + inQuotes(name) + " already loaded, skipping.");
    return true;
  }
  auto located = locateArchiveFile(name);
  if (!located) {
    // Optional archives are missing from most installations: only a required one is worth a warning.
    (required ? logWarning : logInfo)("Could not open " + inQuotes(name) + " via RFS to add as archive.");
    if (required)
      throw FileNotFoundError("Required archive " + inQuotes(name) +
                              " not found in imported storage or mounted archives.");
    return false;
  }
  ArchiveMetadata effective = defaultArchiveMetadata(leafOf(normalizeGamePath(name)));
  if (located->parent) {
    effective = overlay(std::move(effective), inheritedFrom(*located->parent));
  } else if (const auto* entry = findLooseFile(name)) {
    effective.provenance = {"real-file-system", entry->path};
  }
  effective = overlay(std::move(effective), metadata);
  std::shared_ptr<Archive> archive;
  try {
    archive = parseMixArchive(std::move(located->file));
  } catch (const std::exception& error) {
    logWarning("Failed to create archive from " + inQuotes(name) + ": " + error.what());
    if (required) throw;
    return false;
  }
  addArchive(std::move(archive), name, effective);
  return true;
}

void VirtualFileSystem::loadImplicitMixFiles(EngineType engine, const ContentProfile& profile) {
  logInfo("Initializing implicit mix files...");
  const bool yr = engine == EngineType::YurisRevenge;
  struct Name {
    const char* name;
    bool yrOnly;
  };
  static const Name names[] = {
      {"langmd.mix", true},  {"language.mix", false}, {"ra2md.mix", true},    {"ra2.mix", false},
      {"cachemd.mix", true}, {"cache.mix", false},    {"loadmd.mix", true},   {"load.mix", false},
      {"localmd.mix", true}, {"local.mix", false},    {"ntrlmd.mix", true},   {"neutral.mix", false},
      {"audiomd.mix", true}, {"audio.mix", false},    {"conquer.mix", false}, {"conqmd.mix", true},
      {"genermd.mix", true}, {"generic.mix", false},  {"isogenmd.mix", true}, {"isogen.mix", false},
      {"cameomd.mix", true}, {"cameo.mix", false},    {"cameotk.mix", false}, {"multimd.mix", true},
      {"multi.mix", false}};
  for (const auto& n : names) {
    if (n.yrOnly && !yr) continue;
    addMixFile(n.name, {}, profile.isRequired(n.name));
  }
  loadAudioBagFiles();
  logInfo("Finished initializing implicit mix files.");
}

void VirtualFileSystem::loadAudioBagFiles() {
  std::vector<std::string> bags = {"audio.bag", "ares.bag"};
  for (int n = 1; n <= 99; ++n) bags.push_back("audio" + twoDigits(n) + ".bag");
  for (const auto& bagName : bags) {
    if (hasArchive(bagName)) continue;
    if (!looseFileExists(bagName) && !fileExists(bagName)) continue;
    std::string idxName = bagName.substr(0, bagName.size() - 4) + ".idx";
    auto idx = locateArchiveFile(idxName);
    if (!idx) {
      logWarning("IDX file " + inQuotes(idxName) + " not found for BAG file " + inQuotes(bagName) + ".");
      continue;
    }
    try {
      auto entries = parseIdxFile(idx->file.getBytes());
      auto bag = locateArchiveFile(bagName);
      if (!bag) throw FileNotFoundError("File " + inQuotes(bagName) + " not found");
      ArchiveMetadata metadata = defaultArchiveMetadata(bagName);
      if (bag->parent) metadata = overlay(std::move(metadata), inheritedFrom(*bag->parent));
      else if (const auto* entry = findLooseFile(bagName)) metadata.provenance = {"real-file-system", entry->path};
      auto archive = std::make_shared<AudioBagFile>(AudioBagFile::fromVirtualFile(std::move(bag->file), std::move(entries)));
      addArchive(std::move(archive), bagName, metadata);
    } catch (const std::exception& error) {
      logWarning("Failed to add BAG file " + inQuotes(bagName) + ": " + error.what());
    }
  }
}

bool VirtualFileSystem::profileDeferralApplies(const ContentProfile& profile) const {
  if (profile.fileNameOverrides.empty()) return false;
  auto exists = [&](std::string_view name) { return looseFileExists(name) || fileExists(name); };
  for (const auto& [from, to] : profile.fileNameOverrides)
    if (!exists(to)) return false;
  bool campaignContent = false;
  for (const auto& name : profile.campaignArchiveNames)
    if (exists(name)) campaignContent = true;
  if (!campaignContent) return true;
  for (const auto& name : profile.campaignIniFiles)
    if (exists(name)) return true;
  return false;
}

bool VirtualFileSystem::isDeferred(std::string_view name) const {
  for (const auto& d : deferred_)
    if (equalsIgnoreCase(d.name, name)) return true;
  return false;
}

bool VirtualFileSystem::loadNestedMixFile(std::string_view name, const ContentProfile& profile) {
  if (hasArchive(name) || !fileExists(name)) return false;
  return addMixFile(name, extraArchiveMetadata(name, profile.id));
}

void VirtualFileSystem::loadNestedMixFiles(EngineType engine, const ContentProfile& profile, NestedMixOptions options) {
  const auto start = std::chrono::steady_clock::now();
  const auto names = getExtraMixNames(engine, profile);
  const bool defer = options.deferProfileArchives && profileDeferralApplies(profile);
  std::size_t checked = 0, loaded = 0, deferred = 0;
  for (int pass = 0; pass < 3; ++pass) {
    std::size_t loadedThisPass = 0;
    for (const auto& name : names) {
      if (hasArchive(name) || isDeferred(name)) continue;
      ++checked;
      if (!fileExists(name)) continue;
      if (defer) {
        deferred_.push_back({name, extraArchiveMetadata(name, profile.id)});
        ++deferred;
        continue;
      }
      if (addMixFile(name, extraArchiveMetadata(name, profile.id))) {
        ++loaded;
        ++loadedThisPass;
      }
    }
    if (loadedThisPass == 0) break;
  }
  std::string message = "Nested MIX discovery checked " + std::to_string(checked) + " candidates, loaded " +
                        std::to_string(loaded) + " archives";
  if (deferred) message += ", deferred " + std::to_string(deferred);
  logInfo(message + " in " + std::to_string(millisecondsSince(start)) + " ms.");
  loadAudioBagFiles();
}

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
      auto copy = parseCopySegment(entry.path);
      std::string_view canonical = copy ? std::string_view(copy->canonical) : std::string_view(entry.path);
      if (equalsIgnoreCase(canonical, leaf)) copies.emplace_back(copy ? copy->copyIndex : 0, &entry);
    }
    std::stable_sort(copies.begin(), copies.end(), [](const auto& a, const auto& b) { return a.first > b.first; });
    for (const auto& [copyIndex, entry] : copies) {
      auto file = readLoose(*entry);
      if (!file) continue;
      file->filename = leaf;
      std::shared_ptr<Archive> archive;
      try {
        archive = parseMixArchive(std::move(*file));
      } catch (const std::exception& error) {
        logWarning("Failed to create archive from " + inQuotes(entry->path) + ": " + error.what());
        continue;
      }
      ArchiveMetadata metadata;
      metadata.layer = layer ? *layer : dir == 0 ? ResourceLayer::ModCore : ResourceLayer::ModPatch;
      metadata.source = "mod";
      if (campaignOnly) metadata.campaignOnly = true;
      metadata.profile = profile.id;
      metadata.id = leaf + ":" + entry->path + ":" + std::to_string(dir);
      metadata.provenance = {"real-file-system", entry->path};
      addArchive(std::move(archive), leaf, metadata, {.allowDuplicateNames = true});
      mountedAny = true;
      break;
    }
  }
  return mountedAny;
}

void VirtualFileSystem::loadExtraMixFiles(EngineType engine, const ContentProfile& profile, ExtraMixOptions options) {
  const auto* index = rfsIndex();
  if (!index) {
    logInfo("No real file system is mounted; skipping loose extra MIX discovery.");
    return;
  }
  const bool defer = options.deferProfileArchives && profileDeferralApplies(profile);
  std::size_t deferredCount = 0, skippedCampaign = 0;

  for (const auto& name : getExtraMixNames(engine, profile)) {
    if (hasArchive(name) || index->byLeaf(nameKey(name)).empty()) continue;
    if (defer) {
      if (!isDeferred(name)) {
        deferred_.push_back({name, extraArchiveMetadata(name, profile.id)});
        ++deferredCount;
      }
      continue;
    }
    if (!mountRfsCopies(name, profile)) addMixFile(name, extraArchiveMetadata(name, profile.id));
  }

  // One entry per effective path, in path order. A copy whose canonical file
  // exists has the canonical path as its effective path, so it is not mounted
  // under its own name: the preferred of the two (the higher copy) is mounted
  // under the canonical one.
  for (const auto* entry : index->entries()) {
    if (!endsWithIgnoreCase(entry->effectivePath, ".mix")) continue;
    std::string leaf(leafOf(entry->effectivePath));
    if (hasArchive(leaf) || isRetailBaseName(leaf) || isDeferred(leaf)) continue;
    if (isCampaignArchiveName(leaf)) {
      ++skippedCampaign;
      continue;
    }
    auto file = readLoose(*entry);
    if (!file) continue;
    std::shared_ptr<Archive> archive;
    try {
      archive = parseMixArchive(std::move(*file));
    } catch (const std::exception& error) {
      logWarning("Failed to create archive from " + inQuotes(leaf) + ": " + error.what());
      continue;
    }
    ArchiveMetadata metadata = extraArchiveMetadata(leaf, profile.id);
    metadata.provenance = {"real-file-system", entry->path};
    addArchive(std::move(archive), leaf, metadata);
  }

  if (!options.deferMapArchives) loadMapArchives(engine);

  std::string message = "Finished loading extra mix files";
  if (deferredCount) message += "; deferred " + std::to_string(deferredCount) + " profile layers";
  if (skippedCampaign) message += "; skipped " + std::to_string(skippedCampaign) + " campaign archives";
  logInfo(message + ".");
}

void VirtualFileSystem::loadMapArchives(EngineType engine) {
  const auto* index = rfsIndex();
  if (!index) return;
  for (const auto* entry : index->entries()) {
    const bool map = endsWithIgnoreCase(entry->effectivePath, ".mmx") ||
                     (engine == EngineType::YurisRevenge && endsWithIgnoreCase(entry->effectivePath, ".yro"));
    if (!map) continue;
    std::string leaf(leafOf(entry->effectivePath));
    if (hasArchive(leaf)) continue;
    auto file = readLoose(*entry);
    if (!file) continue;
    try {
      ArchiveMetadata metadata;
      metadata.layer = ResourceLayer::MapOverride;
      metadata.source = "map";
      metadata.provenance = {"real-file-system", entry->path};
      addArchive(parseMixArchive(std::move(*file)), leaf, metadata);
    } catch (const std::exception& error) {
      logWarning("Failed to create archive from " + inQuotes(leaf) + ": " + error.what());
    }
  }
}

void VirtualFileSystem::loadDeferredMapArchives(EngineType engine) {
  if (deferredMapsLoaded_) return;
  loadMapArchives(engine);
  deferredMapsLoaded_ = true;
}

void VirtualFileSystem::loadDeferredExtraMixFiles(EngineType engine, const ContentProfile& profile) {
  if (deferredExtraLoaded_) return;
  while (!deferred_.empty()) {
    DeferredArchive next = deferred_.front();
    if (!hasArchive(next.name) && !mountRfsCopies(next.name, profile) && !addMixFile(next.name, next.metadata))
      throw std::runtime_error("Could not load deferred profile archive " + inQuotes(next.name) + ".");
    deferred_.erase(deferred_.begin());
  }
  loadNestedMixFiles(engine, profile);
  deferredExtraLoaded_ = true;
}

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
    bool wanted = endsWithExtension(path, {".ini", ".csf", ".shp", ".pal", ".pcx"}) ||
                  (endsWithIgnoreCase(path, ".wav") && path.find('/') == std::string::npos);
    if (wanted && !excluded(*entry)) candidates.push_back(entry);
  }

  // Every name a file answers to: its effective and raw paths and every tail.
  std::map<std::string, std::pair<std::string, const RfsIndexedEntry*>> claims;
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
    if (!file) continue;
    files.emplace(entry, std::move(*file));
    claim(entry->effectivePath, entry);
    std::string raw;
    try {
      raw = normalizeGamePath(entry->path);
    } catch (const InvalidGamePathError&) {
      continue;
    }
    if (raw != entry->effectivePath) claim(raw, entry);
  }

  auto archive = std::make_shared<MemArchive>();
  for (const auto& [key, claimed] : claims) {
    const auto& [name, entry] = claimed;
    VirtualFile file = files.at(entry);
    file.filename = name;
    archive->addFile(std::move(file), name);
  }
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

CampaignArchiveResult VirtualFileSystem::loadCampaignArchives(const ContentProfile& profile,
                                                             const std::vector<std::string>& requestedNames) {
  CampaignArchiveResult result;
  std::vector<std::string> candidates;
  std::set<std::string> seenCandidates;
  auto addCandidate = [&](const std::string& name) {
    if (seenCandidates.insert(nameKey(name)).second) candidates.push_back(name);
  };
  if (!requestedNames.empty()) {
    for (const auto& name : requestedNames) {
      bool safe = false;
      try {
        safe = endsWithIgnoreCase(name, ".mix") && normalizeGamePath(name).find('/') == std::string::npos;
      } catch (const InvalidGamePathError&) {
      }
      if (safe) addCandidate(name);
      else result.skipped.push_back(name);
    }
  } else {
    for (const auto& name : profile.campaignArchiveNames) addCandidate(name);
    static const char* stems[] = {"campaign",  "campaignmd", "campaignmo", "mission",  "missionmd",
                                  "missionmo", "missions",   "missionsmd", "missionsmo", "movie",
                                  "movies",    "mov",        "movmd",      "movmo",    "battle",
                                  "battlemd",  "battlemo",   "battledata", "battleclient"};
    static const int numbers[] = {0, 1, 2, 3, 10, 15, 42, 98, 99};
    for (const char* stem : stems) {
      addCandidate(std::string(stem) + ".mix");
      for (int n : numbers) {
        addCandidate(std::string(stem) + std::to_string(n) + ".mix");
        addCandidate(std::string(stem) + twoDigits(n) + ".mix");
      }
    }
    if (const auto* index = rfsIndex()) {
      for (const auto* entry : index->entries()) {
        std::string leaf(leafOf(entry->effectivePath));
        if (isCampaignArchiveName(leaf)) addCandidate(leaf);
      }
    }
  }

  for (int round = 0; round < 3; ++round) {
    bool mountedAny = false;
    for (const auto& name : candidates) {
      if (hasArchive(name)) continue;
      if (!looseFileExists(name) && !fileExists(name)) continue;
      ArchiveMetadata metadata;
      metadata.layer = ResourceLayer::ModPatch;
      metadata.source = "mod";
      metadata.profile = profile.id;
      metadata.campaignOnly = isCampaignArchiveName(name);
      // Campaign archives sit at ModPatch whichever directory they come from.
      bool mounted = mountRfsCopies(name, profile, ResourceLayer::ModPatch, *metadata.campaignOnly) ||
                     addMixFile(name, metadata);
      if (mounted) {
        mountedAny = true;
        for (const auto& a : archives_)
          if (equalsIgnoreCase(a.descriptor.filename, name)) result.loaded.push_back(a.descriptor);
      }
    }
    if (!mountedAny) break;
  }

  if (campaignProfilesSearched_.insert(profile.id).second) {
    std::vector<std::string> iniNames = {"BattleClient.ini"};
    std::set<std::string> seenIni;
    for (int n = 0; n <= 999; ++n) {
      char two[8], three[8];
      std::snprintf(two, sizeof two, "%02d", n);
      std::snprintf(three, sizeof three, "%03d", n);
      for (std::string digits : {std::to_string(n), std::string(two), std::string(three)}) {
        if (seenIni.insert(digits).second) iniNames.push_back("BattleClient" + digits + ".ini");
      }
    }
    const std::size_t plain = iniNames.size();
    for (std::size_t i = 0; i < plain; ++i) iniNames.push_back("INI/" + iniNames[i]);
    for (const auto& name : profile.campaignIniFiles) iniNames.push_back(name);
    for (const auto& [from, to] : profile.campaignFileNameOverrides) iniNames.push_back(to);
    std::set<std::string> known;
    for (const auto& name : campaignFiles_) known.insert(nameKey(name));
    for (const auto& name : iniNames) {
      if (known.count(nameKey(name))) continue;
      if (fileExists(name) || looseFileExists(name)) {
        campaignFiles_.push_back(name);
        known.insert(nameKey(name));
      }
    }
  }

  auto byName = [](const ArchiveDescriptor& a, const ArchiveDescriptor& b) { return lessIgnoreCase(a.filename, b.filename); };
  std::stable_sort(result.loaded.begin(), result.loaded.end(), byName);
  std::stable_sort(result.skipped.begin(), result.skipped.end(), [](const auto& a, const auto& b) { return lessIgnoreCase(a, b); });
  return result;
}

}  // namespace kestrum::data
