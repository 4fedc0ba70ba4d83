#pragma once
// MountedContent: one mounted game. It owns the real file system, the
// virtual file system mounted over it, the active content (engine type,
// profile, mod), the INI caches and loader, the registered lazy resource
// collections and the prepared-match state. Every game file is read through
// an instance; nothing here is shared between instances, so a live match,
// a replay check, parallel tests and later workers each mount their own.
//
// Model and invariants:
// - Set-up order: initRfs (or an rfs given to initVfs), initVfs, the start-up
//   mount order (mountImportedGame), then prepareMatchContent or loadRules.
//   reset() returns the instance to its initial state; so does destruction,
//   which also detaches every registered collection.
// - The caches are derived state: initVfs and reset forget all of them and
//   the registered collections; changing the engine, profile or mod bumps
//   activeContentRevision so that prepared match content is rebuilt.
// - What a match reads is taken out as a MatchContent (data/match/):
//   immutable objects shared with the instance. Re-mounting, switching the
//   profile or loading the rules again builds new objects and never changes
//   handed-out ones, so a match holds its rules, art, AI, game modes and
//   content hash independently of what the instance mounts afterwards.
// - An instance is used from one thread at a time; it is neither copied nor
//   moved (registered collections point at its file system).
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "data/match/match_content.h"
#include "data/mix/mem_archive.h"
#include "data/theaters/theater_settings.h"
#include "data/vfs/content_profile.h"
#include "data/vfs/lazy_resource_collection.h"
#include "data/vfs/real_file_system.h"
#include "data/vfs/virtual_file_system.h"

namespace kestrum::data {

class IniFile;
class IniSourceLoader;
class GameModes;
class Rules;
class MapList;
struct MapManifest;
struct LoadedMap;

namespace images {
class Palette;
}
namespace theaters {
class Theater;
class TmpFile;
}  // namespace theaters

struct RfsSettings {
  std::string menuVideoFileName = "ra2ts_l.bik";
  std::string menuVideoFileNameYr = "ra2ts_l_yr.bik";
  std::string splashImgFileName = "glsl.png";
  std::string mapDir = "maps";
  std::string modDir = "mods";
  std::string musicDir = "music";
  std::string tauntsDir = "Taunts";
  std::string cacheDir = "cache";
  std::string replayDir = "replays";

  // The root sub-folders the root listing skips.
  std::vector<std::string> excludedRootFolders() const {
    return {modDir, mapDir, cacheDir, replayDir, musicDir, tauntsDir};
  }
};

struct MountOptions {
  // The engine's own files ("engine-resources", mounted at ExtensionRuntime).
  std::shared_ptr<MemArchive> engineResources;
};

// The engine's own data files that "engine-resources" holds.
const std::vector<std::string>& engineResourceFileNames();

class MountedContent {
 public:
  static const RfsSettings rfsSettings;

  MountedContent();
  ~MountedContent();
  MountedContent(const MountedContent&) = delete;
  MountedContent& operator=(const MountedContent&) = delete;

  // A RealFileSystem with the excluded root folders, with `root` added.
  RealFileSystem& initRfs(std::shared_ptr<RealFileSystemDir> root);
  // Sets the active profile (and its engine), creates the VirtualFileSystem
  // over `rfs` (default: the one initRfs made), points the collections at it
  // and finds the music and taunts folders.
  VirtualFileSystem& initVfs(const ContentProfile& profile, std::shared_ptr<RealFileSystem> rfs = nullptr);

  RealFileSystem* getRfs() const { return rfs_.get(); }
  VirtualFileSystem* getVfs() const { return vfs_.get(); }
  // The mounted file system; std::logic_error before initVfs.
  VirtualFileSystem& vfs() const;

  // The start-up mount order for an imported game folder: standalone files
  // (without the profile's keyboard and theme INI), loose extra archives
  // (map archives and profile layers deferred), the engine's own files, the
  // implicit archives, then the nested ones.
  void mountImportedGame(const MountOptions& options = {});

  // Only "RedAlert2" or "YurisRevenge"; else "Unsupported engine type <name>".
  void setActiveEngine(std::string_view name);
  void setActiveEngine(EngineType engine);
  EngineType getActiveEngine() const { return engine_; }
  const ContentProfile& getActiveProfile() const;
  void setActiveMod(std::optional<std::string> mod);
  const std::optional<std::string>& getActiveMod() const { return mod_; }

  // The active profile's name for a standard file (the file exists when the
  // virtual file system has it).
  std::string getFileNameVariant(std::string_view standardName);
  // "md" before the extension for Yuri's Revenge, unchanged for Red Alert 2.
  std::string getEngineBaseFileName(std::string_view standardName) const;
  std::string getMenuVideoFileName() const;
  std::string getReplayDir() const;
  // The first two components of the engine version (the content hash covers it).
  static std::string getVersion();

  std::shared_ptr<RealFileSystemDir> getThemesDirectory() const { return themes_; }
  std::shared_ptr<RealFileSystemDir> getTauntsDirectory() const { return taunts_; }

  // Loads what a match needs (the deferred archives), once per mounted
  // content; then runs the installed match content loader. Fails with
  // "Match content changed during preparation; retry with the active profile"
  // when the content changed meanwhile. A failed preparation is forgotten.
  void prepareMatchContent();
  void setMatchContentLoader(std::function<void()> loader) { matchContentLoader_ = std::move(loader); }
  // Bumped when the engine, mod or profile changes; prepared content compares it.
  std::uint64_t activeContentRevision() const { return contentRevision_; }

  // --- INI files, rules, art, AI and the content hash (mounted_content_ini.cpp) ---
  // The effective INI (includes resolved) when the file exists; else the
  // plain file cached in the INI collection; else an empty file, with the
  // warning "INI file "<name>" not found, returning empty INI file".
  std::shared_ptr<const IniFile> getIni(std::string_view name);
  // As getIni, but a missing file fails with FileNotFoundError "Required INI
  // file "<name>" is not available in the mounted resource layers." (naming
  // the shadowed candidates when there are any).
  std::shared_ptr<const IniFile> getRequiredIni(std::string_view name);
  IniSourceLoader& getIniLoader();
  LazyResourceCollection<IniFile>& iniFiles() { return iniFiles_; }
  bool hasCachedIni(std::string_view name);
  // Builds the rules, art and AI of the active content and its content hash
  // into a new MatchContent (run by the match content loader).
  void loadRules();
  // The content loadRules built; std::logic_error "Rules must be loaded
  // first" before it.
  std::shared_ptr<const MatchContent> getMatchContent() const;
  bool hasMatchContent() const { return matchContent_ != nullptr; }
  std::shared_ptr<const IniFile> getRules() const;  // "Rules must be loaded first" before loadRules
  // The rules model of the loaded rules, built on first use and kept until
  // the rules are loaded again (RulesError when a required section is missing).
  std::shared_ptr<const Rules> getRulesModel() const;
  std::shared_ptr<const IniFile> getArt() const;  // "Art must be loaded first"
  std::shared_ptr<const IniFile> getAi() const;   // "AI must be loaded first"
  std::shared_ptr<const IniFile> getUiIni();
  std::shared_ptr<const IniFile> getSoundIni();
  // The game modes of the mounted content, rebuilt when the file system changes.
  std::shared_ptr<const GameModes> getMpModes();
  std::uint32_t getModHash() const;  // "Rules must be loaded first" before loadRules
  std::uint32_t computeModHash();
  // The files the content hash covers, in order (game mode files that do
  // not exist left out).
  std::vector<std::string> getModHashFileNames();

  // --- maps (mounted_content_maps.cpp) ---
  // The multiplayer map list, discovered on first use (populateMapList in
  // data/maps/map_list.h) and kept until the caches are forgotten.
  const MapList& getMapList();
  // Reads a mission package by name and merges its maps into the list;
  // returns them. FileNotFoundError when the package does not exist.
  std::vector<MapManifest> loadMapList(std::string_view fileName);
  // A map through the file system (MapFileLoader in data/maps/map_file_loader.h).
  LoadedMap loadMap(std::string_view name);

  // --- theaters (mounted_content_theater.cpp) ---
  // Mounts the theater's archives in the table's order, then gives the
  // theater of that type (created on first use, cached with the other derived
  // state) and makes it the active one; the prepared match content carries
  // it from then on. Fails with std::logic_error "Rules and art should be
  // loaded first" and "No gameResSource is set", TheaterError for a missing
  // palette, TileSetsError for a theater INI without [General], and
  // std::invalid_argument for a theater the active engine lacks.
  std::shared_ptr<const theaters::Theater> loadTheater(theaters::TheaterType type);
  // Unmounts the archives loadTheater mounted for that type (archives that
  // were mounted before stay); a created theater keeps the files it read.
  void unloadTheater(theaters::TheaterType type);
  bool supportsTheater(theaters::TheaterType type) const;
  std::shared_ptr<const theaters::Theater> getActiveTheater() const { return activeTheater_; }
  static const theaters::TheaterSettings& getTheaterSettings(std::string_view engine, theaters::TheaterType type) {
    return theaters::getTheaterSettings(engine, type);
  }
  static const std::string& getTheaterIni(EngineType engine, theaters::TheaterType type) {
    return theaters::getTheaterIni(engine, type);
  }
  // TMP tiles and theater palettes of the mounted content, by file name.
  LazyResourceCollection<theaters::TmpFile>& tileData() { return *tileData_; }

  // A collection registered here follows this instance's file system and is
  // cleared with its caches. It must be unregistered (or outlive the
  // instance, which detaches it) before it is destroyed.
  void registerCollection(LazyResourceCollectionBase& collection);
  void unregisterCollection(LazyResourceCollectionBase& collection);

  // Forgets every cache and both file systems: as after construction.
  void reset();

 private:
  void forgetIniState();
  void forgetTheaterState();
  void pointTheaterCollectionsAt(const VirtualFileSystem* vfs);

  std::shared_ptr<RealFileSystem> rfs_;
  std::unique_ptr<VirtualFileSystem> vfs_;
  EngineType engine_ = EngineType::RedAlert2;
  const ContentProfile* profile_ = nullptr;
  std::optional<std::string> mod_;
  std::shared_ptr<RealFileSystemDir> themes_;
  std::shared_ptr<RealFileSystemDir> taunts_;
  std::vector<LazyResourceCollectionBase*> collections_;
  std::function<void()> matchContentLoader_;
  std::uint64_t contentRevision_ = 0;
  // The prepared match content: valid while the file system's generation and
  // the active content revision are the ones it was prepared at.
  bool prepared_ = false;
  std::uint64_t preparedGeneration_ = 0;
  std::uint64_t preparedRevision_ = 0;

  // INI state, forgotten with the other caches.
  LazyResourceCollection<IniFile> iniFiles_;
  std::unique_ptr<IniSourceLoader> loader_;
  const VirtualFileSystem* loaderVfs_ = nullptr;
  std::shared_ptr<const MatchContent> matchContent_;
  mutable std::shared_ptr<const Rules> rulesModel_;
  mutable std::shared_ptr<const IniFile> rulesModelFor_;  // the rules rulesModel_ was built from
  std::shared_ptr<const GameModes> modes_;
  const VirtualFileSystem* modesVfs_ = nullptr;
  std::uint64_t modesGeneration_ = 0;
  std::unique_ptr<MapList> mapList_;

  // Theater state, forgotten with the other caches.
  std::shared_ptr<LazyResourceCollection<theaters::TmpFile>> tileData_;
  std::shared_ptr<LazyResourceCollection<images::Palette>> theaterPalettes_;
  std::vector<std::pair<theaters::TheaterType, std::shared_ptr<const theaters::Theater>>> theaters_;
  std::vector<std::pair<theaters::TheaterType, std::vector<std::string>>> theaterMounts_;
  std::shared_ptr<const theaters::Theater> activeTheater_;
};

}  // namespace kestrum::data
