// Mount order: the implicit, nested, extra and map archives and the audio bags,
// mounted in the fixed order that equal priorities rely on.
#include "data/vfs/virtual_file_system.h"

#include <chrono>
#include <set>
#include <stdexcept>

#include "base/file_errors.h"
#include "base/game_path.h"
#include "base/log.h"
#include "data/audio_data/idx_bag_file.h"
#include "data/mix/mix_file.h"
#include "data/streams/hash_filename.h"
#include "data/vfs/virtual_file_system_detail.h"

namespace kestrum::data {
using vfs_detail::inQuotes;
using vfs_detail::twoDigits;

namespace {

// Holds the same 25 names as the table in loadImplicitMixFiles, so a name added there belongs here
// too. The loose-file sweep in loadExtraMixFiles skips them: a base archive left out at its fixed
// place, such as ra2md.mix when the engine is not Yuri's Revenge, is then not mounted later as an
// extra.
const std::vector<std::string>& retailBaseNames() {
  static const std::vector<std::string> names = {
      "language.mix", "langmd.mix",  "ra2.mix",     "ra2md.mix",  "multi.mix",   "multimd.mix", "cache.mix",
      "cachemd.mix",  "load.mix",    "loadmd.mix",  "local.mix",  "localmd.mix", "neutral.mix", "ntrlmd.mix",
      "audio.mix",    "audiomd.mix", "conquer.mix", "conqmd.mix", "generic.mix", "genermd.mix", "isogen.mix",
      "isogenmd.mix", "cameo.mix",   "cameomd.mix", "cameotk.mix"};
  return names;
}

bool isRetailBaseName(std::string_view name) {
  for (const auto& base : retailBaseNames())
    if (equalsIgnoreCase(base, name)) return true;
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
  // Covers a priority given without a layer: the base keeps its layer and changes just its number.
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
  // Serves as the upper part in overlay, so the parent's place replaces the defaults derived from
  // the nested archive's name. The parent's id is not passed on.
  ArchiveMetadata m;
  m.layer = parent.layer;
  m.priority = parent.priority;
  m.source = parent.source;
  if (!parent.profile.empty()) m.profile = parent.profile;
  m.campaignOnly = parent.campaignOnly;
  m.provenance = parent.provenance;
  return m;
}

std::int64_t millisecondsSince(std::chrono::steady_clock::time_point start) {
  return std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - start).count();
}

}  // namespace

// --- names -----------------------------------------------------------------

std::vector<std::string> getExtraMixNames(EngineType engine, const ContentProfile& profile) {
  // Names run by prefix, then from 99 down to 0, and within a number from the most specific
  // variant to the plain one. For Yuri's Revenge without the extra profile that gives
  // ecachemd99.mix, ecache99.mix, ecachemd98.mix and so on, 600 names in all. The loaders try them
  // in this order.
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

// --- mounting ------------------------------------------------------------------

std::shared_ptr<Archive> VirtualFileSystem::parseMixArchive(VirtualFile file) {
  return std::make_shared<MixFile>(std::move(file));
}

std::shared_ptr<Archive> VirtualFileSystem::parseMixArchive(const ArchiveBytes& bytes) {
  // The functions that build ArchiveBytes fill exactly one of source and file. Without a source,
  // file must be set, because it is dereferenced next.
  if (bytes.source) return std::make_shared<MixFile>(bytes.source, bytes.name);
  return parseMixArchive(*bytes.file);
}

VirtualFile VirtualFileSystem::ArchiveBytes::toFile() const {
  if (file) return *file;
  ByteBuffer all(std::size_t(source->size()));
  source->read(0, all);
  return VirtualFile::fromBytes(std::move(all), name);
}

// Gives nothing when the file cannot be found; other errors from opening or probing the source
// reach the caller. A directory that returns a null source falls through to readLoose, which
// supplies the whole file instead.
std::optional<VirtualFileSystem::ArchiveBytes> VirtualFileSystem::readLooseArchive(const RfsIndexedEntry& entry) const {
  const std::string leaf(leafOf(entry.effectivePath));
  try {
    if (auto source = rfs_->directories().at(entry.directoryIndex)->openSource(entry.path)) {
      // A file the directory cannot read fails here, as reading it whole
      // would, and not later as a damaged archive.
      ByteBuffer first(std::size_t(std::min<std::uint64_t>(source->size(), 1)));
      // An empty file gives a zero-length buffer, so the probe does not ask for a byte past the
      // end.
      source->read(0, first);
      return ArchiveBytes{std::nullopt, std::move(source), leaf};
    }
  } catch (const FileNotFoundError&) {
    return std::nullopt;
  }
  auto file = readLoose(entry);
  if (!file) return std::nullopt;
  return ArchiveBytes{std::move(*file), nullptr, leaf};
}

// A loose file wins over a copy inside an archive. The parent in the result tells the two apart:
// it is empty for a loose file and otherwise holds the descriptor of the containing archive, from
// which the callers take inherited metadata.
std::optional<VirtualFileSystem::Located> VirtualFileSystem::locateArchiveFile(std::string_view name) const {
  if (const auto* entry = findLooseFile(name)) {
    if (auto bytes = readLooseArchive(*entry)) {
      bytes->name = std::string(name);
      if (bytes->file) bytes->file->filename = std::string(name);
      return Located{std::move(*bytes), std::nullopt};
    }
  }
  std::string normalised = normalizeGamePath(name);
  const auto holders = archivesContaining(normalised);
  if (!holders.empty()) {
    const auto& a = *holders.front();
    const std::uint32_t hash = hashFilename(normalised);
    if (auto source = a.archive->openSourceHashed(normalised, hash))
      return Located{ArchiveBytes{std::nullopt, std::move(source), std::string(name)}, a.descriptor};
    return Located{ArchiveBytes{a.archive->openFileHashed(normalised, hash), nullptr, std::string(name)}, a.descriptor};
  }
  logInfo("File " + inQuotes(name) + " not found in VFS, returning undefined");
  return std::nullopt;
}

// True means the archive is mounted, even if an earlier call did it. An optional archive that is
// missing or cannot be parsed gives false; with required set, both cases throw.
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
  // Metadata builds up in three steps, each overriding the one before: defaults from the file
  // name, then the parent's place or the loose path, then the caller's fields. An archive found
  // inside ra2.mix with empty caller metadata, as loadImplicitMixFiles passes, thus takes the
  // layer and priority of ra2.mix.
  ArchiveMetadata effective = defaultArchiveMetadata(leafOf(normalizeGamePath(name)));
  if (located->parent) {
    effective = overlay(std::move(effective), inheritedFrom(*located->parent));
  } else if (const auto* entry = findLooseFile(name)) {
    effective.provenance = {"real-file-system", entry->path};
  }
  effective = overlay(std::move(effective), metadata);
  std::shared_ptr<Archive> archive;
  try {
    // Parsing comes before addArchive, so a damaged archive changes nothing in the mount list.
    archive = parseMixArchive(located->bytes);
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
  // Containers come before what they may hold: addMixFile also searches the archives mounted so
  // far, so cache.mix can be found inside ra2.mix once that is mounted. Keep the sequence when
  // editing; conquer.mix stands before conqmd.mix, unlike the other pairs, where the md archive
  // comes first.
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
  // Bags come last because they and their indexes may lie inside the archives just mounted.
  loadAudioBagFiles();
  logInfo("Finished initializing implicit mix files.");
}

// Runs after the implicit archives and again after the nested ones, when more bags may have come
// into reach. The hasArchive test makes the later run skip bags that are already mounted.
void VirtualFileSystem::loadAudioBagFiles() {
  std::vector<std::string> bags = {"audio.bag", "ares.bag"};
  for (int n = 1; n <= 99; ++n) bags.push_back("audio" + twoDigits(n) + ".bag");
  for (const auto& bagName : bags) {
    if (hasArchive(bagName)) continue;
    if (!looseFileExists(bagName) && !fileExists(bagName)) continue;
    // Drops the four characters of the extension, so audio.bag is paired with audio.idx.
    std::string idxName = bagName.substr(0, bagName.size() - 4) + ".idx";
    auto idx = locateArchiveFile(idxName);
    if (!idx) {
      logWarning("IDX file " + inQuotes(idxName) + " not found for BAG file " + inQuotes(bagName) + ".");
      continue;
    }
    // A damaged index or bag costs just its own pair: the error becomes a warning and the next
    // name is tried.
    try {
      const VirtualFile idxFile = idx->bytes.toFile();
      auto entries = parseIdxFile(idxFile.getBytes());
      auto bag = locateArchiveFile(bagName);
      if (!bag) throw FileNotFoundError("File " + inQuotes(bagName) + " not found");
      ArchiveMetadata metadata = defaultArchiveMetadata(bagName);
      if (bag->parent) metadata = overlay(std::move(metadata), inheritedFrom(*bag->parent));
      else if (const auto* entry = findLooseFile(bagName)) metadata.provenance = {"real-file-system", entry->path};
      auto archive = std::make_shared<AudioBagFile>(
          bag->bytes.source ? AudioBagFile::fromSource(bag->bytes.source, std::move(entries))
                            : AudioBagFile::fromVirtualFile(*bag->bytes.file, std::move(entries)));
      addArchive(std::move(archive), bagName, metadata);
    } catch (const std::exception& error) {
      logWarning("Failed to add BAG file " + inQuotes(bagName) + ": " + error.what());
    }
  }
}

// Deferral needs every override target to exist and, if a campaign archive is present, at least
// one campaign INI file as well. One missing target out of two is enough for false, and so is a
// profile without overrides. On false the callers mount the numbered archives at once instead of
// queueing them.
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

// True means that this call mounted the archive. One that was mounted before gives false, unlike
// in addMixFile, which reports true for it.
bool VirtualFileSystem::loadNestedMixFile(std::string_view name, const ContentProfile& profile) {
  if (hasArchive(name) || !fileExists(name)) return false;
  return addMixFile(name, extraArchiveMetadata(name, profile.id));
}

void VirtualFileSystem::loadNestedMixFiles(EngineType engine, const ContentProfile& profile, NestedMixOptions options) {
  const auto start = std::chrono::steady_clock::now();
  const auto names = getExtraMixNames(engine, profile);
  const bool defer = options.deferProfileArchives && profileDeferralApplies(profile);
  std::size_t checked = 0, loaded = 0, deferred = 0;
  // Repeats because an archive mounted late can hold one whose name was tried earlier. If
  // expand99.mix contains ecache50.mix, the first pass has gone by the ecache names before
  // expand99.mix is mounted, so the second pass finds it.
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
    // With deferral on, nothing is mounted, so the loop ends after the first pass.
    if (loadedThisPass == 0) break;
  }
  std::string message = "Nested MIX discovery checked " + std::to_string(checked) + " candidates, loaded " +
                        std::to_string(loaded) + " archives";
  if (deferred) message += ", deferred " + std::to_string(deferred);
  logInfo(message + " in " + std::to_string(millisecondsSince(start)) + " ms.");
  loadAudioBagFiles();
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
    // A leaf already mounted would be a duplicate, a base name has its fixed place, and a deferred
    // one must wait in the queue. Of two files with the same leaf in different folders, the first
    // in path order that can be mounted wins.
    if (hasArchive(leaf) || isRetailBaseName(leaf) || isDeferred(leaf)) continue;
    if (isCampaignArchiveName(leaf)) {
      ++skippedCampaign;
      continue;
    }
    auto bytes = readLooseArchive(*entry);
    if (!bytes) continue;
    std::shared_ptr<Archive> archive;
    try {
      archive = parseMixArchive(*bytes);
    } catch (const std::exception& error) {
      logWarning("Failed to create archive from " + inQuotes(leaf) + ": " + error.what());
      continue;
    }
    ArchiveMetadata metadata = extraArchiveMetadata(leaf, profile.id);
    metadata.provenance = {"real-file-system", entry->path};
    addArchive(std::move(archive), leaf, metadata);
  }

  // When this step is deferred, the caller has to run loadDeferredMapArchives later, or the map
  // archives stay unmounted.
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
    auto bytes = readLooseArchive(*entry);
    if (!bytes) continue;
    try {
      ArchiveMetadata metadata;
      // No priority is given, so the layer's own number applies.
      metadata.layer = ResourceLayer::MapOverride;
      metadata.source = "map";
      metadata.provenance = {"real-file-system", entry->path};
      addArchive(parseMixArchive(*bytes), leaf, metadata);
    } catch (const std::exception& error) {
      logWarning("Failed to create archive from " + inQuotes(leaf) + ": " + error.what());
    }
  }
}

void VirtualFileSystem::loadDeferredMapArchives(EngineType engine) {
  if (deferredMapsLoaded_) return;
  loadMapArchives(engine);
  // Set after the load, so if loadMapArchives throws, the next call tries again, and hasArchive
  // skips the maps that did get mounted.
  deferredMapsLoaded_ = true;
}

void VirtualFileSystem::loadDeferredExtraMixFiles(EngineType engine, const ContentProfile& profile) {
  if (deferredExtraLoaded_) return;
  while (!deferred_.empty()) {
    DeferredArchive next = deferred_.front();
    // Works in the order of queueing, and an archive that another step has mounted meanwhile
    // counts as done. A failure is an error here, though addMixFile treats the archive as
    // optional, because the name was found when it was queued.
    if (!hasArchive(next.name) && !mountRfsCopies(next.name, profile) && !addMixFile(next.name, next.metadata))
      throw std::runtime_error("Could not load deferred profile archive " + inQuotes(next.name) + ".");
    // Removed only once it is mounted: after the throw above, the failed entry is still at the
    // front and the flag is unset, so a later call resumes with it.
    deferred_.erase(deferred_.begin());
  }
  // The archives just mounted can hold numbered archives and bags that were out of reach before.
  loadNestedMixFiles(engine, profile);
  deferredExtraLoaded_ = true;
}

}  // namespace kestrum::data
