#pragma once
// Engine: the process-wide resource facade of the page. It owns the real file
// system, the virtual file system mounted over it, the active content (engine
// type, profile, mod) and the lazy resource caches every other part reads
// game files through. Everything is static: there is one mounted content at a
// time, and it is re-mounted when the active content changes.
//
// Set-up order: initRfs, initVfs, the start-up mount order (mountImportedGame
// does it for native programs; the page drives the same steps), then rules.
// `destroy` returns the facade to its initial state.
//
// Parts that build resources register their collection (registerCollection)
// so that initVfs points it at the mounted file system and destroy clears it.
// INI access (rules, art, AI, the content hash) is added beside this by the
// INI reader; getFileNameVariant then also asks the INI cache.
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "data/mix/mem_archive.h"
#include "data/vfs/content_profile.h"
#include "data/vfs/lazy_resource_collection.h"
#include "data/vfs/real_file_system.h"
#include "data/vfs/virtual_file_system.h"

namespace kestrum::data {

class IniFile;
class IniSourceLoader;
class GameModes;
class Rules;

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

class Engine {
 public:
  static const RfsSettings rfsSettings;

  // The engine's own data files that "engine-resources" holds.
  static const std::vector<std::string>& engineResourceFileNames();

  // A RealFileSystem with the excluded root folders, with `root` added.
  static RealFileSystem& initRfs(std::shared_ptr<RealFileSystemDir> root);
  // Sets the active profile (and its engine), creates the VirtualFileSystem
  // over `rfs` (default: the one initRfs made), points the collections at it
  // and finds the music and taunts folders.
  static VirtualFileSystem& initVfs(const ContentProfile& profile, std::shared_ptr<RealFileSystem> rfs = nullptr);

  static RealFileSystem* getRfs();
  static VirtualFileSystem* getVfs();
  // The mounted file system; std::logic_error before initVfs.
  static VirtualFileSystem& vfs();

  // The start-up mount order for an imported game folder: standalone files
  // (without the profile's keyboard and theme INI), loose extra archives
  // (map archives and profile layers deferred), the engine's own files, the
  // implicit archives, then the nested ones.
  static void mountImportedGame(const MountOptions& options = {});

  // Only "RedAlert2" or "YurisRevenge"; else "Unsupported engine type <name>".
  static void setActiveEngine(std::string_view name);
  static void setActiveEngine(EngineType engine);
  static EngineType getActiveEngine();
  static const ContentProfile& getActiveProfile();
  static void setActiveMod(std::optional<std::string> mod);
  static const std::optional<std::string>& getActiveMod();

  // The active profile's name for a standard file (the file exists when the
  // virtual file system has it).
  static std::string getFileNameVariant(std::string_view standardName);
  // "md" before the extension for Yuri's Revenge, unchanged for Red Alert 2.
  static std::string getEngineBaseFileName(std::string_view standardName);
  static std::string getMenuVideoFileName();
  static std::string getVersion();  // the first two components of the engine version
  static std::string getReplayDir();
  static std::string getCacheDir() { return rfsSettings.cacheDir; }
  static std::string getModDir() { return rfsSettings.modDir; }
  static std::string getMapDir() { return rfsSettings.mapDir; }

  static std::shared_ptr<RealFileSystemDir> getThemesDirectory();
  static std::shared_ptr<RealFileSystemDir> getTauntsDirectory();

  // Loads what a match needs (the deferred archives), once per mounted
  // content; then runs the hooks registered by the rules loader. Fails with
  // "Match content changed during preparation; retry with the active profile"
  // when the content changed meanwhile. A failed preparation is forgotten.
  static void prepareMatchContent();
  static void setMatchContentLoader(std::function<void()> loader);
  // Bumped when the engine, mod or profile changes; prepared content compares it.
  static std::uint64_t activeContentRevision();

  // --- INI files, rules, art, AI and the content hash (engine_ini.cpp) ---
  // The effective INI (includes resolved) when the file exists; else the
  // plain file cached in the INI collection; else an empty file, with the
  // warning "INI file "<name>" not found, returning empty INI file".
  static std::shared_ptr<const IniFile> getIni(std::string_view name);
  // As getIni, but a missing file fails with FileNotFoundError "Required INI
  // file "<name>" is not available in the mounted resource layers." (naming
  // the shadowed candidates when there are any).
  static std::shared_ptr<const IniFile> getRequiredIni(std::string_view name);
  static IniSourceLoader& getIniLoader();
  static LazyResourceCollection<IniFile>& iniFiles();
  static bool hasCachedIni(std::string_view name);
  // Builds the rules, art and AI of the active content and its content hash
  // (run by prepareMatchContent).
  static void loadRules();
  static std::shared_ptr<const IniFile> getRules();  // "Rules must be loaded first" before loadRules
  // The rules model of the loaded rules, built on first use and kept until
  // the rules are loaded again (RulesError when a required section is missing).
  static std::shared_ptr<const Rules> getRulesModel();
  static std::shared_ptr<const IniFile> getArt();    // "Art must be loaded first"
  static std::shared_ptr<const IniFile> getAi();     // "AI must be loaded first"
  static std::shared_ptr<const IniFile> getUiIni();
  static std::shared_ptr<const IniFile> getSoundIni();
  static const GameModes& getMpModes();
  static std::uint32_t getModHash();  // "Rules must be loaded first" before loadRules
  static std::uint32_t computeModHash();
  // The files the content hash covers, in order (game mode files that do
  // not exist left out).
  static std::vector<std::string> getModHashFileNames();

  static void registerCollection(LazyResourceCollectionBase& collection);
  static void unregisterCollection(LazyResourceCollectionBase& collection);

  // Forgets every cache and both file systems; the facade is as at start-up.
  static void destroy();
};

}  // namespace kestrum::data
