// The Engine's INI access: effective INI files, the rules, art and AI of the
// active content, the game modes and the content hash.
//
// The state here lives beside the facade's own and is forgotten whenever the
// facade forgets its caches (initVfs and destroy reach it as a registered
// collection). loadRules is what prepareMatchContent runs once the deferred
// archives are mounted (installed with setMatchContentLoader).
#include <optional>
#include <stdexcept>

#include "data/content/engine.h"
#include "data/ini/game_modes.h"
#include "data/ini/ini_file.h"
#include "data/ini/ini_source_loader.h"
#include "data/rules/rules.h"
#include "base/log.h"
#include "base/hash/crc32.h"
#include "base/file_errors.h"
#include "base/game_path.h"

namespace kestrum::data {

namespace {

// loadRules sets rules, art, ai and modHash together, and rulesModel is derived from rules on
// demand. The files are shared pointers, so a caller that still holds one keeps it after clearAll.
struct IniState final : LazyResourceCollectionBase {
  LazyResourceCollection<IniFile> iniFiles{
      [](VirtualFile file) { return std::make_shared<IniFile>(IniFile::fromVirtualFile(file)); }};
  std::unique_ptr<IniSourceLoader> loader;
  // Compared by address in getIniLoader to notice that the file system was replaced.
  const VirtualFileSystem* loaderVfs = nullptr;

  std::shared_ptr<const IniFile> rules, art, ai;
  std::shared_ptr<const Rules> rulesModel;
  std::optional<std::uint32_t> modHash;

  std::optional<GameModes> modes;
  const VirtualFileSystem* modesVfs = nullptr;
  // Has meaning only while modes is set, so clearAll leaves it alone.
  std::uint64_t modesGeneration = 0;

  void setVfs(const VirtualFileSystem* vfs) override { iniFiles.setVfs(vfs); }
  // Comparing addresses is not enough on its own, since a new file system may be allocated where
  // the old one was. Dropping the loader and modes here is what forces a rebuild.
  void clearAll() override {
    iniFiles.clearAll();
    loader.reset();
    loaderVfs = nullptr;
    rules.reset();
    rulesModel.reset();
    art.reset();
    ai.reset();
    modHash.reset();
    modes.reset();
    modesVfs = nullptr;
  }
};

IniState& iniState() {
  static IniState s;
  // The comma expression registers the state once, on the first call; registration also hands it
  // the current file system.
  static const bool registered = (Engine::registerCollection(s), true);
  (void)registered;
  return s;
}

// A malformed name counts as absent, so names taken from INI data can be asked for directly.
bool existsInVfs(const VirtualFileSystem& fs, std::string_view name) {
  try {
    return fs.fileExists(name);
  } catch (const InvalidGamePathError&) {
    return false;
  }
}

// A plain INI file set into (or built by) the collection. The collection's
// own `has` also counts files of the file system; callers ask it only for
// names the file system does not have.
bool inCollection(LazyResourceCollection<IniFile>& files, std::string_view name) {
  try {
    return files.has(name);
  } catch (const InvalidGamePathError&) {
    return false;
  }
}

// Merging changes its target, and the files getIni returns are shared with the caches. Every merge
// therefore starts from a copy.
std::shared_ptr<IniFile> copyOf(const std::shared_ptr<const IniFile>& file) { return std::make_shared<IniFile>(*file); }

// The theater INI files of an engine, in the order of its theaters.
std::vector<std::string> theaterIniFileNames(EngineType engine) {
  // The order counts: computeModHash feeds the files to the checksum in this sequence.
  if (engine == EngineType::YurisRevenge)
    return {"temperatmd.ini", "snowmd.ini", "urbanmd.ini", "urbannmd.ini", "desertmd.ini", "lunarmd.ini"};
  return {"temperat.ini", "snow.ini", "urban.ini"};
}

}  // namespace

LazyResourceCollection<IniFile>& Engine::iniFiles() { return iniState().iniFiles; }

IniSourceLoader& Engine::getIniLoader() {
  auto& s = iniState();
  const VirtualFileSystem& fs = vfs();
  if (!s.loader || s.loaderVfs != &fs) {
    s.loader = std::make_unique<IniSourceLoader>(fs);
    s.loaderVfs = &fs;
  }
  return *s.loader;
}

bool Engine::hasCachedIni(std::string_view name) {
  // Only what is already built: asking must not read or mount anything.
  auto& s = iniState();
  // Looks at the loader directly, because getIniLoader would create one and throws when nothing is
  // mounted.
  if (s.loader && s.loader->isCached(name)) return true;
  return inCollection(s.iniFiles, name);
}

// Tries the effective file of the file system first, then the collection, and last falls back to
// an empty file. The result is not null, so callers that need the file to exist use
// getRequiredIni.
std::shared_ptr<const IniFile> Engine::getIni(std::string_view name) {
  const VirtualFileSystem& fs = vfs();
  if (existsInVfs(fs, name)) {
    if (const auto effective = getIniLoader().loadEffectiveIni(name)) return effective->ini();
  }
  auto& cache = iniState().iniFiles;
  if (inCollection(cache, name)) {
    if (auto cached = cache.get(name)) return cached;
  }
  logWarning("INI file \"" + std::string(name) + "\" not found, returning empty INI file");
  // The empty file is not cached, so a file mounted later is found by the next call.
  return std::make_shared<IniFile>();
}

std::shared_ptr<const IniFile> Engine::getRequiredIni(std::string_view name) {
  const VirtualFileSystem& fs = vfs();
  // Presence is tested before getIni is called, since getIni would hide a missing file behind an
  // empty one.
  if (existsInVfs(fs, name) || inCollection(iniState().iniFiles, name)) return getIni(name);
  std::string message =
      "Required INI file \"" + std::string(name) + "\" is not available in the mounted resource layers.";
  try {
    // Only adds detail to the message. If the name is malformed, the error below goes out without
    // candidates.
    const ResolveResult resolution = fs.resolve(name);
    if (!resolution.shadowed.empty()) {
      std::string archives;
      for (const auto& d : resolution.shadowed) archives += (archives.empty() ? "" : ", ") + d.filename;
      message += " Shadowed candidates: " + archives + ".";
    }
  } catch (const InvalidGamePathError&) {
  }
  throw FileNotFoundError(message);
}

// Builds everything in locals and stores it only after computeModHash has succeeded. A missing
// file or a failed hash thus leaves the previous rules, art, AI and hash in place as a matching
// set.
void Engine::loadRules() {
  auto& s = iniState();
  const ContentProfile& profile = getActiveProfile();
  auto differs = [](const std::string& a, const std::string& b) { return !equalsIgnoreCase(a, b); };

  const std::string artBase = getEngineBaseFileName("art.ini"), artVariant = getFileNameVariant("art.ini");
  const std::string rulesBase = getEngineBaseFileName("rules.ini"), rulesVariant = getFileNameVariant("rules.ini");
  const std::string aiBase = getEngineBaseFileName("ai.ini"), aiVariant = getFileNameVariant("ai.ini");

  // Layers go base, variant, then arttk.ini. With Yuri's Revenge active the base is "artmd.ini";
  // if the variant resolves to the same name, it is not merged a second time.
  auto art = copyOf(getRequiredIni(artBase));
  if (differs(artVariant, artBase)) art->mergeWith(*getRequiredIni(artVariant));
  art->mergeWith(*getRequiredIni("arttk.ini"));

  auto rules = copyOf(getRequiredIni(rulesBase));
  // The profile's list of replaced sections applies to the variant only; rulestk.ini is merged
  // without it.
  if (differs(rulesVariant, rulesBase))
    mergeBountyAware(*rules, *getRequiredIni(rulesVariant), profile.replaceRuleSections);
  mergeBountyAware(*rules, *getRequiredIni("rulestk.ini"));

  auto ai = copyOf(getRequiredIni(aiBase));
  if (differs(aiVariant, aiBase)) ai->mergeWith(*getRequiredIni(aiVariant));

  const std::uint32_t hash = computeModHash();
  s.art = std::move(art);
  s.rules = std::move(rules);
  // The model was built from the old rules; getRulesModel makes a new one when next asked.
  s.rulesModel.reset();
  s.ai = std::move(ai);
  s.modHash = hash;
}

std::shared_ptr<const IniFile> Engine::getRules() {
  if (!iniState().rules) throw std::logic_error("Rules must be loaded first");
  return iniState().rules;
}

std::shared_ptr<const Rules> Engine::getRulesModel() {
  auto& s = iniState();
  // Throws through getRules when no rules are loaded. The model gets its own copy, apart from the
  // shared rules file.
  if (!s.rulesModel) s.rulesModel = std::make_shared<const Rules>(IniFile(*getRules()));
  return s.rulesModel;
}

std::shared_ptr<const IniFile> Engine::getArt() {
  if (!iniState().art) throw std::logic_error("Art must be loaded first");
  return iniState().art;
}

std::shared_ptr<const IniFile> Engine::getAi() {
  if (!iniState().ai) throw std::logic_error("AI must be loaded first");
  return iniState().ai;
}

std::shared_ptr<const IniFile> Engine::getUiIni() { return getIni(getFileNameVariant("ui.ini")); }

// With two different names, the merge is done anew on every call and the result is not cached. A
// missing layer counts as empty, with a warning from getIni.
std::shared_ptr<const IniFile> Engine::getSoundIni() {
  const std::string variant = getFileNameVariant("sound.ini");
  const std::string base = getEngineBaseFileName("sound.ini");
  if (equalsIgnoreCase(variant, base)) return getIni(variant);
  auto merged = copyOf(getIni(base));
  merged->mergeWith(*getIni(variant));
  return merged;
}

// The cached modes hold for one file system at one content generation, so mounting more archives
// leads to a rebuild. The returned reference is good until that rebuild or clearAll.
const GameModes& Engine::getMpModes() {
  auto& s = iniState();
  const VirtualFileSystem& fs = vfs();
  if (!s.modes || s.modesVfs != &fs || s.modesGeneration != fs.contentGeneration()) {
    s.modes.reset();
    // The lookup returns null for a missing file, where getIni alone would give an empty one and
    // log a warning.
    GameModes modes = GameModes::fromIni(*getIni("mpmodestk.ini"), [&fs](std::string_view file) {
      return existsInVfs(fs, file) ? getIni(file) : nullptr;
    });
    s.modes = std::move(modes);
    s.modesVfs = &fs;
    s.modesGeneration = fs.contentGeneration();
  }
  return *s.modes;
}

std::uint32_t Engine::getModHash() {
  if (!iniState().modHash) throw std::logic_error("Rules must be loaded first");
  return *iniState().modHash;
}

// The order of this list is part of the hash: the same files in another order give another value.
std::vector<std::string> Engine::getModHashFileNames() {
  const VirtualFileSystem& fs = vfs();
  std::vector<std::string> files = {"rulestk.ini",
                                    "arttk.ini",
                                    "mpmodestk.ini",
                                    "shroud.shp",
                                    getFileNameVariant("rules.ini"),
                                    getFileNameVariant("art.ini"),
                                    getFileNameVariant("ai.ini"),
                                    "nodogengikills.ini"};
  for (const char* standard : {"rules.ini", "art.ini", "ai.ini"}) {
    const std::string base = getEngineBaseFileName(standard);
    // A base that is also the variant is already listed and would otherwise be hashed twice.
    if (!equalsIgnoreCase(base, getFileNameVariant(standard))) files.push_back(base);
  }
  for (auto& theater : theaterIniFileNames(getActiveEngine())) files.push_back(std::move(theater));
  for (const GameMode& mode : getMpModes().getAll()) {
    // Mode overrides are optional and skipped when absent. Other listed files are not checked
    // here, so computeModHash throws if one is missing.
    if (existsInVfs(fs, mode.rulesOverride)) {
      files.push_back(mode.rulesOverride);
    } else {
      logInfo("Skipping missing optional multiplayer mode rules \"" + mode.rulesOverride + "\" while hashing content.");
    }
  }
  return files;
}

std::uint32_t Engine::computeModHash() {
  IniSourceLoader& loader = getIniLoader();
  Crc32 crc;
  for (const std::string& name : getModHashFileNames()) {
    const auto effective = loader.loadEffectiveIni(name);
    if (!effective) throw FileNotFoundError("File " + name + " not found for hashing");
    crc.append(effective->ini()->toString());
  }
  // getVersion keeps only the first two parts, so "1.4.2" and "1.4.3" add the same text to the
  // hash.
  crc.append(getVersion());
  return crc.get();
}

}  // namespace kestrum::data
