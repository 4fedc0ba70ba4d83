#pragma once
// Engine: the page's resource facade. The page and its bindings have one
// mounted content at a time; this class gives them a static API over that
// single MountedContent, which lives for the page (created on first use).
// That instance is the only global state of the engine's data layer.
//
// Everything else creates its own MountedContent: native tools, tests, the
// headless match runner and workers mount, read and drop content without
// touching the page's. A match must not read the facade while it runs: it
// takes a MatchContent (getMatchContent) when it starts and keeps it, so
// re-mounting the page's content cannot change it.
//
// Set-up order and invariants are those of MountedContent
// (data/content/mounted_content.h); `destroy` resets the page's instance.
#include "data/content/mounted_content.h"

namespace kestrum::data {

class Engine {
 public:
  static constexpr const RfsSettings& rfsSettings = MountedContent::rfsSettings;

  // The page's content.
  static MountedContent& content();

  static const std::vector<std::string>& engineResourceFileNames() { return data::engineResourceFileNames(); }

  static RealFileSystem& initRfs(std::shared_ptr<RealFileSystemDir> root) { return content().initRfs(std::move(root)); }
  static VirtualFileSystem& initVfs(const ContentProfile& profile, std::shared_ptr<RealFileSystem> rfs = nullptr) {
    return content().initVfs(profile, std::move(rfs));
  }
  static RealFileSystem* getRfs() { return content().getRfs(); }
  static VirtualFileSystem* getVfs() { return content().getVfs(); }
  static VirtualFileSystem& vfs() { return content().vfs(); }
  static void mountImportedGame(const MountOptions& options = {}) { content().mountImportedGame(options); }

  static void setActiveEngine(std::string_view name) { content().setActiveEngine(name); }
  static void setActiveEngine(EngineType engine) { content().setActiveEngine(engine); }
  static EngineType getActiveEngine() { return content().getActiveEngine(); }
  static const ContentProfile& getActiveProfile() { return content().getActiveProfile(); }
  static void setActiveMod(std::optional<std::string> mod) { content().setActiveMod(std::move(mod)); }
  static const std::optional<std::string>& getActiveMod() { return content().getActiveMod(); }

  static std::string getFileNameVariant(std::string_view standardName) {
    return content().getFileNameVariant(standardName);
  }
  static std::string getEngineBaseFileName(std::string_view standardName) {
    return content().getEngineBaseFileName(standardName);
  }
  static std::string getMenuVideoFileName() { return content().getMenuVideoFileName(); }
  static std::string getVersion() { return MountedContent::getVersion(); }
  static std::string getReplayDir() { return content().getReplayDir(); }
  static std::string getCacheDir() { return rfsSettings.cacheDir; }
  static std::string getModDir() { return rfsSettings.modDir; }
  static std::string getMapDir() { return rfsSettings.mapDir; }

  static std::shared_ptr<RealFileSystemDir> getThemesDirectory() { return content().getThemesDirectory(); }
  static std::shared_ptr<RealFileSystemDir> getTauntsDirectory() { return content().getTauntsDirectory(); }

  static void prepareMatchContent() { content().prepareMatchContent(); }
  static void setMatchContentLoader(std::function<void()> loader) {
    content().setMatchContentLoader(std::move(loader));
  }
  static std::uint64_t activeContentRevision() { return content().activeContentRevision(); }

  static std::shared_ptr<const IniFile> getIni(std::string_view name) { return content().getIni(name); }
  static std::shared_ptr<const IniFile> getRequiredIni(std::string_view name) { return content().getRequiredIni(name); }
  static IniSourceLoader& getIniLoader() { return content().getIniLoader(); }
  static LazyResourceCollection<IniFile>& iniFiles() { return content().iniFiles(); }
  static bool hasCachedIni(std::string_view name) { return content().hasCachedIni(name); }
  static void loadRules() { content().loadRules(); }
  static std::shared_ptr<const MatchContent> getMatchContent() { return content().getMatchContent(); }
  static std::shared_ptr<const IniFile> getRules() { return content().getRules(); }
  static std::shared_ptr<const Rules> getRulesModel() { return content().getRulesModel(); }
  static std::shared_ptr<const IniFile> getArt() { return content().getArt(); }
  static std::shared_ptr<const IniFile> getAi() { return content().getAi(); }
  static std::shared_ptr<const IniFile> getUiIni() { return content().getUiIni(); }
  static std::shared_ptr<const IniFile> getSoundIni() { return content().getSoundIni(); }
  static std::shared_ptr<const GameModes> getMpModes() { return content().getMpModes(); }
  static std::uint32_t getModHash() { return content().getModHash(); }
  static std::uint32_t computeModHash() { return content().computeModHash(); }
  static std::vector<std::string> getModHashFileNames() { return content().getModHashFileNames(); }

  static std::shared_ptr<const theaters::Theater> loadTheater(theaters::TheaterType type) {
    return content().loadTheater(type);
  }
  static void unloadTheater(theaters::TheaterType type) { content().unloadTheater(type); }
  static bool supportsTheater(theaters::TheaterType type) { return content().supportsTheater(type); }
  static std::shared_ptr<const theaters::Theater> getActiveTheater() { return content().getActiveTheater(); }
  static const theaters::TheaterSettings& getTheaterSettings(std::string_view engine, theaters::TheaterType type) {
    return MountedContent::getTheaterSettings(engine, type);
  }
  static const std::string& getTheaterIni(EngineType engine, theaters::TheaterType type) {
    return MountedContent::getTheaterIni(engine, type);
  }

  static void registerCollection(LazyResourceCollectionBase& collection) { content().registerCollection(collection); }
  static void unregisterCollection(LazyResourceCollectionBase& collection) {
    content().unregisterCollection(collection);
  }

  // Forgets every cache and both file systems; the facade is as at start-up.
  static void destroy() { content().reset(); }
};

}  // namespace kestrum::data
