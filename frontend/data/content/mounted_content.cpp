/*
 * Holds one mounted game: its file systems, the active engine, profile and mod, and the caches
 * that read from them. The order of use is initVfs, mountImportedGame, then prepareMatchContent;
 * vfs() throws before the first of these. A change of file system, engine or mod raises
 * contentRevision_, by which prepareMatchContent knows that earlier work no longer holds.
 * Registered collections belong to others and are cleared and pointed anew whenever the file
 * system changes.
 */
#include "data/content/mounted_content.h"

#include <algorithm>
#include <stdexcept>

#include "base/game_path.h"
#include "base/log.h"
#include "base/version.h"
#include "data/images/palette.h"
#include "data/ini/game_modes.h"
#include "data/ini/ini_file.h"
#include "data/ini/ini_source_loader.h"
#include "data/maps/map_list.h"
#include "data/theaters/tmp_file.h"

namespace kestrum::data {

const RfsSettings MountedContent::rfsSettings{};

const std::vector<std::string>& engineResourceFileNames() {
  static const std::vector<std::string> names = {
      "rulestk.ini", "arttk.ini",    "mpmodestk.ini", "mpfreeforallmd.ini", "missions.pkt", "nodogengikills.ini",
      "ui.ini",      "settings.png", "info.png",      "creditstk.txt",      "menulogo.png"};
  return names;
}

MountedContent::MountedContent()
    : iniFiles_([](VirtualFile file) { return std::make_shared<IniFile>(IniFile::fromVirtualFile(file)); }),
      tileData_(std::make_shared<LazyResourceCollection<theaters::TmpFile>>(
          [](VirtualFile file) { return std::make_shared<theaters::TmpFile>(file); })),
      theaterPalettes_(std::make_shared<LazyResourceCollection<images::Palette>>(
          [](VirtualFile file) { return std::make_shared<images::Palette>(images::Palette::fromFile(file)); })) {}

MountedContent::~MountedContent() {
  // Theaters handed out may still look custom palettes up: leave them none.
  pointTheaterCollectionsAt(nullptr);
  for (auto* collection : collections_) {
    collection->clearAll();
    collection->setVfs(nullptr);
  }
}

// Replaces only the real file system. A virtual one that already exists stays as it is until
// initVfs builds the next on top of rfs_.
RealFileSystem& MountedContent::initRfs(std::shared_ptr<RealFileSystemDir> root) {
  auto rfs = std::make_shared<RealFileSystem>(rfsSettings.excludedRootFolders());
  rfs->addDirectory(std::move(root));
  rfs_ = std::move(rfs);
  return *rfs_;
}

VirtualFileSystem& MountedContent::initVfs(const ContentProfile& profile, std::shared_ptr<RealFileSystem> rfs) {
  // Passing null keeps the real file system set by initRfs.
  if (rfs) rfs_ = std::move(rfs);
  // Only the address is kept, so the profile has to outlive this object or the next initVfs or
  // reset.
  profile_ = &profile;
  engine_ = profile.engine;
  ++contentRevision_;
  prepared_ = false;
  // The caches still point at the old file system: forget them before it goes.
  forgetIniState();
  forgetTheaterState();
  for (auto* collection : collections_) collection->clearAll();
  // This assignment destroys the old file system, so the collections are given the new one
  // straight after.
  vfs_ = std::make_unique<VirtualFileSystem>(rfs_);
  iniFiles_.setVfs(vfs_.get());
  pointTheaterCollectionsAt(vfs_.get());
  for (auto* collection : collections_) collection->setVfs(vfs_.get());
  // Cleared first so that no directory of an earlier mount survives when there is no real file
  // system or the folder is missing.
  themes_ = nullptr;
  taunts_ = nullptr;
  if (rfs_) {
    logInfo("[Engine] Setting themes directory for music files");
    themes_ = rfs_->findDirectory(rfsSettings.musicDir);
    if (!themes_) logInfo("[Engine] Music directory not found in RFS");
    taunts_ = rfs_->findDirectory(rfsSettings.tauntsDir);
  }
  return *vfs_;
}

VirtualFileSystem& MountedContent::vfs() const {
  if (!vfs_) throw std::logic_error("The virtual file system is not initialised");
  return *vfs_;
}

void MountedContent::mountImportedGame(const MountOptions& options) {
  auto& fs = vfs();
  const auto& profile = getActiveProfile();
  const EngineType engine = getActiveEngine();
  fs.loadStandaloneFiles({getFileNameVariant("keyboard.ini"), getFileNameVariant("theme.ini")});
  // Map and profile archives are only noted here; prepareMatchContent loads the deferred ones
  // before a match.
  fs.loadExtraMixFiles(engine, profile, {.deferMapArchives = true, .deferProfileArchives = true});
  if (options.engineResources) {
    ArchiveMetadata metadata;
    metadata.layer = ResourceLayer::ExtensionRuntime;
    metadata.source = "engine";
    fs.addArchive(options.engineResources, "engine-resources", metadata);
  }
  fs.loadImplicitMixFiles(engine, profile);
  fs.loadNestedMixFiles(engine, profile, {.deferProfileArchives = true});
}

// Names are matched exactly, case included, and an unknown one throws before anything changes.
void MountedContent::setActiveEngine(std::string_view name) {
  if (name == "RedAlert2") setActiveEngine(EngineType::RedAlert2);
  else if (name == "YurisRevenge") setActiveEngine(EngineType::YurisRevenge);
  else throw std::invalid_argument("Unsupported engine type " + std::string(name));
}

// Changes the engine but not the profile, which stays the one given to initVfs.
void MountedContent::setActiveEngine(EngineType engine) {
  engine_ = engine;
  ++contentRevision_;
  logInfo("[Engine] Active engine: " + std::string(engineTypeName(engine)));
}

const ContentProfile& MountedContent::getActiveProfile() const { return profile_ ? *profile_ : contentProfile("ra2"); }

void MountedContent::setActiveMod(std::optional<std::string> mod) {
  mod_ = std::move(mod);
  ++contentRevision_;
}

std::string MountedContent::getFileNameVariant(std::string_view standardName) {
  const auto* fs = getVfs();
  // A name counts as present if the file system has it or an INI of that name is cached, so this
  // also works before anything is mounted. Malformed names count as absent.
  return getActiveProfile().resolveCanonicalFile(standardName, [this, fs](std::string_view name) {
    try {
      return (fs && fs->fileExists(name)) || hasCachedIni(name);
    } catch (const InvalidGamePathError&) {
      return false;
    }
  });
}

std::string MountedContent::getEngineBaseFileName(std::string_view standardName) const {
  if (getActiveEngine() != EngineType::YurisRevenge) return std::string(standardName);
  std::string out(standardName);
  auto slash = out.rfind('/');
  auto dot = out.rfind('.');
  // A dot before the last slash belongs to a folder, so the suffix then goes at the end.
  // "rules.ini" becomes "rulesmd.ini", and "maps.d/readme" becomes "maps.d/readmemd".
  if (dot == std::string::npos || (slash != std::string::npos && dot < slash)) dot = out.size();
  out.insert(dot, "md");
  return out;
}

std::string MountedContent::getMenuVideoFileName() const {
  return getActiveEngine() == EngineType::YurisRevenge ? rfsSettings.menuVideoFileNameYr
                                                       : rfsSettings.menuVideoFileName;
}

std::string MountedContent::getVersion() {
  std::string_view version = engineVersion();
  auto first = version.find('.');
  auto second = first == std::string_view::npos ? first : version.find('.', first + 1);
  // Cuts at the second dot: "1.4.2" gives "1.4". With fewer dots second is npos and the whole
  // string is returned.
  return std::string(version.substr(0, second));
}

std::string MountedContent::getReplayDir() const {
  if (mod_) return rfsSettings.modDir + "/" + *mod_ + "/" + rfsSettings.replayDir;
  return rfsSettings.replayDir;
}

void MountedContent::prepareMatchContent() {
  auto& fs = vfs();
  // Earlier work is reused only if neither the mounted files nor the engine, profile or mod have
  // changed since.
  if (prepared_ && preparedGeneration_ == fs.contentGeneration() && preparedRevision_ == contentRevision_) return;
  prepared_ = false;
  // Noted before loading, so that a change made while the archives load is caught below instead of
  // mixing two setups.
  const std::uint64_t revision = contentRevision_;
  const ContentProfile* profile = &getActiveProfile();
  fs.loadDeferredExtraMixFiles(getActiveEngine(), *profile);
  if (revision != contentRevision_ || profile != &getActiveProfile() || &fs != vfs_.get())
    throw std::runtime_error("Match content changed during preparation; retry with the active profile");
  // If the loader throws, prepared_ is still false and the next call starts over.
  if (matchContentLoader_) matchContentLoader_();
  prepared_ = true;
  // Read after the loads, which may themselves raise the generation; an earlier value would make
  // the next call repeat the work.
  preparedGeneration_ = fs.contentGeneration();
  preparedRevision_ = contentRevision_;
}

// Keeps a plain pointer, so the owner must unregister a collection before destroying it.
// Registering twice lists it once but still sets its file system, which is null before initVfs.
void MountedContent::registerCollection(LazyResourceCollectionBase& collection) {
  if (std::find(collections_.begin(), collections_.end(), &collection) == collections_.end())
    collections_.push_back(&collection);
  collection.setVfs(vfs_.get());
}

void MountedContent::unregisterCollection(LazyResourceCollectionBase& collection) {
  std::erase(collections_, &collection);
}

// Caches are emptied and detached before the file systems go. Registered collections and the match
// content loader stay installed for the next mount.
void MountedContent::reset() {
  forgetIniState();
  forgetTheaterState();
  iniFiles_.setVfs(nullptr);
  pointTheaterCollectionsAt(nullptr);
  for (auto* collection : collections_) {
    collection->clearAll();
    collection->setVfs(nullptr);
  }
  vfs_.reset();
  rfs_.reset();
  engine_ = EngineType::RedAlert2;
  profile_ = nullptr;
  mod_.reset();
  themes_.reset();
  taunts_.reset();
  prepared_ = false;
  // Raised, not set back to zero, so a revision noted before the reset does not match afterwards.
  ++contentRevision_;
}

}  // namespace kestrum::data
