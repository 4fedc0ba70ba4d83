#pragma once
// VirtualFileSystem: the one view of game files the engine reads through.
//
// Model
// - Mounted archives, each with a descriptor (layer, priority, source,
//   profile, campaign flag, provenance) and a mount order that only grows.
//   Archive order is descending priority, then ascending mount order; the
//   first archive in that order that contains a name serves it, the others
//   are shadowed. Equal priorities therefore keep mount order, which is why
//   the mounting operations below run in a fixed order.
// - A name index (archive_name_index.h) lists, for every name, the archives
//   that hold it in archive order; mounting and unmounting update it, so that
//   fileExists, openFile and resolve cost the same whatever the number of
//   archives.
// - `contentGeneration` rises with every mount and unmount; caches of derived
//   data (effective INI files, prepared match content) compare it.
// - Names are normalised game paths, compared ignoring case (game_path.h).
// - Below it lies the RealFileSystem (the user's folders). Its entry index is
//   built once, on first use, and reused for every leaf or path lookup.
//
// Everything is synchronous: an archive's bytes are read once from the real
// file system and then shared by every file opened from it (and by nested
// archives inside it). Mounting operations log exactly what they did.
//
// The implementation is split by concern: virtual_file_system.cpp (the
// archive list and name lookups), virtual_file_system_mounting.cpp (the
// mount order), virtual_file_system_loose.cpp (loose files of the real file
// system) and virtual_file_system_campaign.cpp (campaign archives and INIs).
#include <cstdint>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "data/mix/archive.h"
#include "data/vfs/archive_name_index.h"
#include "data/vfs/content_profile.h"
#include "data/vfs/real_file_system.h"
#include "data/vfs/resource_layer.h"
#include "data/vfs/rfs_entry_index.h"

namespace kestrum::data {

struct MountedArchive {
  std::shared_ptr<Archive> archive;
  std::uint64_t mountOrder = 0;
  ArchiveDescriptor descriptor;
};

struct AddArchiveOptions {
  bool allowDuplicateNames = false;
};

struct ResolveResult {
  std::string name;  // normalised
  bool found = false;
  std::optional<ArchiveDescriptor> winner;
  std::vector<ArchiveDescriptor> shadowed;  // in archive order
};

struct RfsResolveResult {
  std::string name;
  bool found = false;
  bool loose = false;                   // served by a loose file of the real file system
  std::string loosePath;                // its path when loose
  std::size_t directoryIndex = 0;       // its directory when loose
  std::vector<std::string> provenance;  // the loose path, or the winning archive's provenance
  ResolveResult vfs;                    // the virtual file system's view of the name
};

struct ExtraMixOptions {
  bool deferMapArchives = false;
  bool deferProfileArchives = false;
};

struct NestedMixOptions {
  bool deferProfileArchives = false;
};

struct CampaignArchiveResult {
  std::vector<ArchiveDescriptor> loaded;  // sorted by file name, ignoring case
  std::vector<std::string> skipped;       // sorted ignoring case
};

class VirtualFileSystem {
 public:
  // The real file system may be null (tests, or before any import).
  explicit VirtualFileSystem(std::shared_ptr<RealFileSystem> rfs = nullptr);

  // --- archives ----------------------------------------------------------
  // Logs "Added archive "<name>" to VFS". Returns false (and changes nothing)
  // when an archive of that name is mounted and duplicates are not allowed.
  bool addArchive(std::shared_ptr<Archive> archive, std::string_view name, const ArchiveMetadata& metadata = {},
                  AddArchiveOptions options = {});
  // Removes every archive of that name; logs "Removed archive "<name>" from VFS".
  bool removeArchive(std::string_view name);
  bool hasArchive(std::string_view name) const;
  std::shared_ptr<Archive> getArchive(std::string_view name) const;  // the winning one of that name
  std::optional<ArchiveDescriptor> getArchiveDescriptor(std::string_view name) const;
  std::vector<std::string> listArchives() const;  // distinct names, archive order
  const std::vector<MountedArchive>& mountedArchives() const { return archives_; }
  std::uint64_t contentGeneration() const { return contentGeneration_; }

  // --- files -------------------------------------------------------------
  bool fileExists(std::string_view name) const;
  // FileNotFoundError "File "<name>" not found in VFS".
  VirtualFile openFile(std::string_view name) const;
  std::optional<VirtualFile> tryOpenFile(std::string_view name) const;
  // Names from archives that can list, plus discovered campaign files, sorted ignoring case.
  std::vector<std::string> listFiles() const;
  ResolveResult resolve(std::string_view name) const;
  ResolveResult explain(std::string_view name) const { return resolve(name); }

  // A loose file of the real file system first, else the virtual file system.
  RfsResolveResult resolveFileWithRfs(std::string_view name) const;
  VirtualFile openFileWithRfs(std::string_view name) const;  // FileNotFoundError as openFile

  // --- real file system --------------------------------------------------
  const std::shared_ptr<RealFileSystem>& realFileSystem() const { return rfs_; }
  const RfsEntryIndex* rfsIndex() const;  // nullptr without a real file system
  const RfsIndexedEntry* findLooseFile(std::string_view name) const;
  bool looseFileExists(std::string_view name) const { return findLooseFile(name) != nullptr; }

  // --- mounting operations (exact order and log texts matter) ------------
  // Returns false when the archive was not mounted (missing or corrupt and
  // not required); throws FileNotFoundError / the parse error when required.
  bool addMixFile(std::string_view name, const ArchiveMetadata& metadata = {}, bool required = false);
  void loadImplicitMixFiles(EngineType engine, const ContentProfile& profile);
  void loadNestedMixFiles(EngineType engine, const ContentProfile& profile, NestedMixOptions options = {});
  bool loadNestedMixFile(std::string_view name, const ContentProfile& profile);
  void loadExtraMixFiles(EngineType engine, const ContentProfile& profile, ExtraMixOptions options = {});
  void loadDeferredExtraMixFiles(EngineType engine, const ContentProfile& profile);
  void loadMapArchives(EngineType engine);
  void loadDeferredMapArchives(EngineType engine);
  void loadStandaloneFiles(const std::vector<std::string>& exclusions = {});
  void loadAudioBagFiles();
  CampaignArchiveResult loadCampaignArchives(const ContentProfile& profile,
                                             const std::vector<std::string>& requestedNames = {});

  struct DeferredArchive {
    std::string name;
    ArchiveMetadata metadata;
  };
  const std::vector<DeferredArchive>& deferredArchives() const { return deferred_; }
  const std::vector<std::string>& discoveredCampaignFiles() const { return campaignFiles_; }

  // The bytes of an archive about to be mounted: in memory, or a range
  // source outside the engine's memory (the page's buffers).
  struct ArchiveBytes {
    std::optional<VirtualFile> file;
    std::shared_ptr<const ByteSource> source;
    std::string name;
    // The whole file in memory (reads a source through).
    VirtualFile toFile() const;
  };

  // Parses bytes as the archive kind its name says (".mix", ".mmx", ".yro").
  static std::shared_ptr<Archive> parseMixArchive(VirtualFile file);
  static std::shared_ptr<Archive> parseMixArchive(const ArchiveBytes& bytes);

 private:
  struct Located {
    ArchiveBytes bytes;
    std::optional<ArchiveDescriptor> parent;  // when found inside a mounted archive
  };
  // A loose archive: a range source where its directory keeps the bytes, else read whole.
  std::optional<ArchiveBytes> readLooseArchive(const RfsIndexedEntry& entry) const;
  std::optional<Located> locateArchiveFile(std::string_view name) const;
  std::optional<VirtualFile> readLoose(const RfsIndexedEntry& entry) const;
  bool profileDeferralApplies(const ContentProfile& profile) const;
  // One copy of `name` per directory (the highest copy index); without a
  // layer, the root's copy at ModCore and the others at ModPatch.
  bool mountRfsCopies(std::string_view name, const ContentProfile& profile,
                      std::optional<ResourceLayer> layer = std::nullopt, bool campaignOnly = false);
  bool isDeferred(std::string_view name) const;
  void sortArchives();
  std::vector<const MountedArchive*> archivesContaining(std::string_view normalisedName) const;
  // Calls `visit(mounted)` for each archive holding the name, in archive order,
  // until it returns true.
  template <typename Visit>
  void forEachHolder(std::string_view normalisedName, std::uint32_t hash, Visit&& visit) const;

  std::shared_ptr<RealFileSystem> rfs_;
  mutable std::unique_ptr<RfsEntryIndex> rfsIndex_;
  std::vector<MountedArchive> archives_;
  ArchiveNameIndex nameIndex_;
  std::unordered_map<std::uint64_t, std::size_t> positionByMountOrder_;  // into archives_
  std::uint64_t nextMountOrder_ = 0;
  std::uint64_t contentGeneration_ = 0;
  std::vector<DeferredArchive> deferred_;
  bool deferredExtraLoaded_ = false;
  bool deferredMapsLoaded_ = false;
  std::vector<std::string> campaignFiles_;
  std::set<std::string> campaignProfilesSearched_;
};

// The extra archive names in mount order: for "ecache", "expand", "elocal",
// and numbers 99 down to 0: "<prefix>mo<nn>.mix" (mental-omega),
// "<prefix>md<nn>.mix" (Yuri's Revenge) and "<prefix><nn>.mix".
std::vector<std::string> getExtraMixNames(EngineType engine, const ContentProfile& profile);

// Archive names the campaign screens mount (movie, campaign, mission, battle... + digits + ".mix").
bool isCampaignArchiveName(std::string_view name);

}  // namespace kestrum::data
