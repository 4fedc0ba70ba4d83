#include "data/content/engine.h"

#include <algorithm>
#include <stdexcept>

#include "base/version.h"
#include "base/log.h"
#include "base/game_path.h"

namespace kestrum::data {
namespace {

struct EngineState {
  std::shared_ptr<RealFileSystem> rfs;
  std::unique_ptr<VirtualFileSystem> vfs;
  EngineType engine = EngineType::RedAlert2;
  const ContentProfile* profile = nullptr;
  std::optional<std::string> mod;
  std::shared_ptr<RealFileSystemDir> themes;
  std::shared_ptr<RealFileSystemDir> taunts;
  std::vector<LazyResourceCollectionBase*> collections;
  std::function<void()> matchContentLoader;
  std::uint64_t contentRevision = 0;
  // The prepared match content: valid while the file system's generation and
  // the active content revision are the ones it was prepared at.
  bool prepared = false;
  std::uint64_t preparedGeneration = 0;
  std::uint64_t preparedRevision = 0;
};

EngineState& state() {
  static EngineState s;
  return s;
}

const ContentProfile& activeProfile() {
  return state().profile ? *state().profile : contentProfile("ra2");
}

}  // namespace

const RfsSettings Engine::rfsSettings{};

const std::vector<std::string>& Engine::engineResourceFileNames() {
  static const std::vector<std::string> names = {
      "rulestk.ini", "arttk.ini",  "mpmodestk.ini", "mpfreeforallmd.ini", "missions.pkt", "nodogengikills.ini",
      "ui.ini",      "settings.png", "info.png",   "creditstk.txt",      "menulogo.png"};
  return names;
}

RealFileSystem& Engine::initRfs(std::shared_ptr<RealFileSystemDir> root) {
  auto rfs = std::make_shared<RealFileSystem>(rfsSettings.excludedRootFolders());
  rfs->addDirectory(std::move(root));
  state().rfs = std::move(rfs);
  return *state().rfs;
}

VirtualFileSystem& Engine::initVfs(const ContentProfile& profile, std::shared_ptr<RealFileSystem> rfs) {
  auto& s = state();
  if (rfs) s.rfs = std::move(rfs);
  s.profile = &profile;
  s.engine = profile.engine;
  ++s.contentRevision;
  s.prepared = false;
  s.vfs = std::make_unique<VirtualFileSystem>(s.rfs);
  for (auto* collection : s.collections) {
    collection->clearAll();
    collection->setVfs(s.vfs.get());
  }
  s.themes = nullptr;
  s.taunts = nullptr;
  if (s.rfs) {
    logInfo("[Engine] Setting themes directory for music files");
    s.themes = s.rfs->findDirectory(rfsSettings.musicDir);
    if (!s.themes) logInfo("[Engine] Music directory not found in RFS");
    s.taunts = s.rfs->findDirectory(rfsSettings.tauntsDir);
  }
  return *s.vfs;
}

RealFileSystem* Engine::getRfs() { return state().rfs.get(); }
VirtualFileSystem* Engine::getVfs() { return state().vfs.get(); }

VirtualFileSystem& Engine::vfs() {
  if (!state().vfs) throw std::logic_error("The virtual file system is not initialised");
  return *state().vfs;
}

void Engine::mountImportedGame(const MountOptions& options) {
  auto& fs = vfs();
  const auto& profile = activeProfile();
  const EngineType engine = getActiveEngine();
  fs.loadStandaloneFiles({getFileNameVariant("keyboard.ini"), getFileNameVariant("theme.ini")});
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

void Engine::setActiveEngine(std::string_view name) {
  if (name == "RedAlert2") setActiveEngine(EngineType::RedAlert2);
  else if (name == "YurisRevenge") setActiveEngine(EngineType::YurisRevenge);
  else throw std::invalid_argument("Unsupported engine type " + std::string(name));
}

void Engine::setActiveEngine(EngineType engine) {
  state().engine = engine;
  ++state().contentRevision;
  logInfo("[Engine] Active engine: " + std::string(engineTypeName(engine)));
}

EngineType Engine::getActiveEngine() { return state().engine; }
const ContentProfile& Engine::getActiveProfile() { return activeProfile(); }

void Engine::setActiveMod(std::optional<std::string> mod) {
  state().mod = std::move(mod);
  ++state().contentRevision;
}

const std::optional<std::string>& Engine::getActiveMod() { return state().mod; }

std::string Engine::getFileNameVariant(std::string_view standardName) {
  const auto* fs = getVfs();
  return activeProfile().resolveCanonicalFile(standardName, [fs](std::string_view name) {
    try {
      return (fs && fs->fileExists(name)) || hasCachedIni(name);
    } catch (const InvalidGamePathError&) {
      return false;
    }
  });
}

std::string Engine::getEngineBaseFileName(std::string_view standardName) {
  if (getActiveEngine() != EngineType::YurisRevenge) return std::string(standardName);
  std::string out(standardName);
  auto slash = out.rfind('/');
  auto dot = out.rfind('.');
  if (dot == std::string::npos || (slash != std::string::npos && dot < slash)) dot = out.size();
  out.insert(dot, "md");
  return out;
}

std::string Engine::getMenuVideoFileName() {
  return getActiveEngine() == EngineType::YurisRevenge ? rfsSettings.menuVideoFileNameYr
                                                       : rfsSettings.menuVideoFileName;
}

std::string Engine::getVersion() {
  std::string_view version = engineVersion();
  auto first = version.find('.');
  auto second = first == std::string_view::npos ? first : version.find('.', first + 1);
  return std::string(version.substr(0, second));
}

std::string Engine::getReplayDir() {
  if (state().mod) return rfsSettings.modDir + "/" + *state().mod + "/" + rfsSettings.replayDir;
  return rfsSettings.replayDir;
}

std::shared_ptr<RealFileSystemDir> Engine::getThemesDirectory() { return state().themes; }
std::shared_ptr<RealFileSystemDir> Engine::getTauntsDirectory() { return state().taunts; }

void Engine::prepareMatchContent() {
  auto& s = state();
  auto& fs = vfs();
  if (s.prepared && s.preparedGeneration == fs.contentGeneration() && s.preparedRevision == s.contentRevision) return;
  s.prepared = false;
  const std::uint64_t revision = s.contentRevision;
  const ContentProfile* profile = &activeProfile();
  fs.loadDeferredExtraMixFiles(getActiveEngine(), *profile);
  if (revision != s.contentRevision || profile != &activeProfile() || &fs != s.vfs.get())
    throw std::runtime_error("Match content changed during preparation; retry with the active profile");
  if (s.matchContentLoader) s.matchContentLoader();
  s.prepared = true;
  s.preparedGeneration = fs.contentGeneration();
  s.preparedRevision = s.contentRevision;
}

void Engine::setMatchContentLoader(std::function<void()> loader) { state().matchContentLoader = std::move(loader); }

std::uint64_t Engine::activeContentRevision() { return state().contentRevision; }

void Engine::registerCollection(LazyResourceCollectionBase& collection) {
  auto& list = state().collections;
  if (std::find(list.begin(), list.end(), &collection) == list.end()) list.push_back(&collection);
  collection.setVfs(state().vfs.get());
}

void Engine::unregisterCollection(LazyResourceCollectionBase& collection) {
  std::erase(state().collections, &collection);
}

void Engine::destroy() {
  auto& s = state();
  for (auto* collection : s.collections) {
    collection->clearAll();
    collection->setVfs(nullptr);
  }
  s.vfs.reset();
  s.rfs.reset();
  s.engine = EngineType::RedAlert2;
  s.profile = nullptr;
  s.mod.reset();
  s.themes.reset();
  s.taunts.reset();
  s.prepared = false;
  ++s.contentRevision;
}

}  // namespace kestrum::data
