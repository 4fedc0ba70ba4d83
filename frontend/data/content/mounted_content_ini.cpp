// The INI side of MountedContent: effective INI files, the rules, art and AI
// of the active content, the game modes and the content hash.
//
// loadRules is what prepareMatchContent runs once the deferred archives are
// mounted (installed with setMatchContentLoader). It builds a new
// MatchContent each time; the one before stays valid for whoever holds it.
#include <optional>
#include <stdexcept>

#include "base/file_errors.h"
#include "base/game_path.h"
#include "base/hash/crc32.h"
#include "base/log.h"
#include "data/content/mounted_content.h"
#include "data/ini/game_modes.h"
#include "data/ini/ini_file.h"
#include "data/ini/ini_source_loader.h"
#include "data/ini/match_rules.h"
#include "data/maps/map_list.h"
#include "data/rules/rules.h"

namespace kestrum::data {

namespace {

// A name that cannot be a game path counts as absent, so names read out of INI data can be probed
// without a try block at each caller.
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

// mergeWith writes into its target, so layers are merged into this copy and the shared cached file
// stays as it was read.
std::shared_ptr<IniFile> copyOf(const std::shared_ptr<const IniFile>& file) { return std::make_shared<IniFile>(*file); }

// The theater INI files of an engine, in the order of its theaters.
std::vector<std::string> theaterIniFileNames(EngineType engine) {
  // The order matters because getModHashFileNames appends these names as they stand and the
  // checksum depends on the order of its input.
  if (engine == EngineType::YurisRevenge)
    return {"temperatmd.ini", "snowmd.ini", "urbanmd.ini", "urbannmd.ini", "desertmd.ini", "lunarmd.ini"};
  return {"temperat.ini", "snow.ini", "urban.ini"};
}

}  // namespace

// rulesModel_ may stay: getRulesModel compares the rules object it was built from, so newly loaded
// rules never get the old model.
void MountedContent::forgetIniState() {
  iniFiles_.clearAll();
  loader_.reset();
  loaderVfs_ = nullptr;
  matchContent_.reset();
  modes_.reset();
  modesVfs_ = nullptr;
  mapList_.reset();
}

IniSourceLoader& MountedContent::getIniLoader() {
  const VirtualFileSystem& fs = vfs();
  // The loader is bound to one file system, so another one needs a new loader. The returned
  // reference ends with that replacement or with forgetIniState.
  if (!loader_ || loaderVfs_ != &fs) {
    loader_ = std::make_unique<IniSourceLoader>(fs);
    loaderVfs_ = &fs;
  }
  return *loader_;
}

bool MountedContent::hasCachedIni(std::string_view name) {
  // Only what is already built: asking must not read or mount anything.
  if (loader_ && loader_->isCached(name)) return true;
  return inCollection(iniFiles_, name);
}

std::shared_ptr<const IniFile> MountedContent::getIni(std::string_view name) {
  const VirtualFileSystem& fs = vfs();
  // The file system wins over the collection. When the loader yields nothing for an existing file,
  // the lookup still falls through to the collection.
  if (existsInVfs(fs, name)) {
    if (const auto effective = getIniLoader().loadEffectiveIni(name)) return effective->ini();
  }
  if (inCollection(iniFiles_, name)) {
    if (auto cached = iniFiles_.get(name)) return cached;
  }
  logWarning("INI file \"" + std::string(name) + "\" not found, returning empty INI file");
  // A fresh object for each miss, never null and never cached, so callers can dereference the
  // result and a file that appears later is found.
  return std::make_shared<IniFile>();
}

std::shared_ptr<const IniFile> MountedContent::getRequiredIni(std::string_view name) {
  const VirtualFileSystem& fs = vfs();
  // Presence has to be tested before calling getIni, which would turn a missing file into an empty
  // one.
  if (existsInVfs(fs, name) || inCollection(iniFiles_, name)) return getIni(name);
  std::string message =
      "Required INI file \"" + std::string(name) + "\" is not available in the mounted resource layers.";
  // This only adds a hint to the message: two shadowed entries a.mix and b.mix give "Shadowed
  // candidates: a.mix, b.mix." A name that cannot be resolved drops the hint, and the
  // FileNotFoundError is still thrown.
  try {
    const ResolveResult resolution = fs.resolve(name);
    if (!resolution.shadowed.empty()) {
      std::string archives;
      for (const auto& d : resolution.shadowed) archives += (archives.empty() ? "" : ", ") + d.filename;
      message += " Shadowed candidates: " + archives + ".";
    }
  } catch (const InvalidGamePathError&) {}
  throw FileNotFoundError(message);
}

void MountedContent::loadRules() {
  const ContentProfile& profile = getActiveProfile();
  // Base and variant may be the same file. For Yuri's Revenge the base of art.ini is artmd.ini; a
  // profile variant spelled ARTMD.INI compares equal, and the second merge is skipped.
  auto differs = [](const std::string& a, const std::string& b) { return !equalsIgnoreCase(a, b); };

  const std::string artBase = getEngineBaseFileName("art.ini"), artVariant = getFileNameVariant("art.ini");
  const std::string rulesBase = getEngineBaseFileName("rules.ini"), rulesVariant = getFileNameVariant("rules.ini");
  const std::string aiBase = getEngineBaseFileName("ai.ini"), aiVariant = getFileNameVariant("ai.ini");

  // Layers go on in a fixed order: engine base, profile variant, then arttk.ini. A missing one
  // throws before anything of the instance's match content has changed.
  auto art = copyOf(getRequiredIni(artBase));
  if (differs(artVariant, artBase)) art->mergeWith(*getRequiredIni(artVariant));
  art->mergeWith(*getRequiredIni("arttk.ini"));

  auto rules = copyOf(getRequiredIni(rulesBase));
  if (differs(rulesVariant, rulesBase))
    mergeBountyAware(*rules, *getRequiredIni(rulesVariant), profile.replaceRuleSections);
  // The profile's replaceRuleSections applies to the variant merge only; this last layer is merged
  // without it.
  mergeBountyAware(*rules, *getRequiredIni("rulestk.ini"));

  auto ai = copyOf(getRequiredIni(aiBase));
  if (differs(aiVariant, aiBase)) ai->mergeWith(*getRequiredIni(aiVariant));

  auto content = std::make_shared<MatchContent>();
  content->contentHash = computeModHash();  // builds the game modes it covers
  content->engine = getActiveEngine();
  // Only the address is kept, so the profile object must outlive every holder of this content.
  content->profile = &profile;
  content->rules = std::move(rules);
  content->art = std::move(art);
  content->ai = std::move(ai);
  content->mpModes = getMpModes();
  for (const GameMode& mode : content->mpModes->getAll()) {
    // Modes may share an override file, which is then loaded once. A mode whose file does not
    // exist simply gets no entry.
    if (existsInVfs(vfs(), mode.rulesOverride) && !content->matchRulesFiles.contains(mode.rulesOverride))
      content->matchRulesFiles.set(mode.rulesOverride, getIni(mode.rulesOverride));
  }
  const std::string mixin = mixinRulesFileName("NoDogEngiKills");
  if (existsInVfs(vfs(), mixin)) content->matchRulesFiles.set(mixin, getIni(mixin));
  // Carries the current theater over, so loading the rules again does not drop it; it is null
  // until loadTheater has run.
  content->theater = activeTheater_;
  // Published last: if any step above throws, the previous content stays in place.
  matchContent_ = std::move(content);
}

std::shared_ptr<const MatchContent> MountedContent::getMatchContent() const {
  if (!matchContent_) throw std::logic_error("Rules must be loaded first");
  return matchContent_;
}

std::shared_ptr<const IniFile> MountedContent::getRules() const { return getMatchContent()->rules; }

std::shared_ptr<const Rules> MountedContent::getRulesModel() const {
  const auto content = getMatchContent();
  // The rules pointer is the cache key. loadTheater copies the content but keeps the same rules
  // object, so a theater switch does not rebuild the model. Holding rulesModelFor_ also keeps that
  // object alive, so its address cannot be reused by newer rules.
  if (!rulesModel_ || rulesModelFor_ != content->rules) {
    rulesModel_ = std::make_shared<const Rules>(IniFile(*content->rules));
    rulesModelFor_ = content->rules;
  }
  return rulesModel_;
}

std::shared_ptr<const IniFile> MountedContent::getArt() const {
  if (!matchContent_) throw std::logic_error("Art must be loaded first");
  return matchContent_->art;
}

std::shared_ptr<const IniFile> MountedContent::getAi() const {
  if (!matchContent_) throw std::logic_error("AI must be loaded first");
  return matchContent_->ai;
}

std::shared_ptr<const IniFile> MountedContent::getUiIni() { return getIni(getFileNameVariant("ui.ini")); }

std::shared_ptr<const IniFile> MountedContent::getSoundIni() {
  const std::string variant = getFileNameVariant("sound.ini");
  const std::string base = getEngineBaseFileName("sound.ini");
  // With equal names the shared cached file is returned directly; otherwise each call merges the
  // variant over a new copy of the base.
  if (equalsIgnoreCase(variant, base)) return getIni(variant);
  auto merged = copyOf(getIni(base));
  merged->mergeWith(*getIni(variant));
  return merged;
}

std::shared_ptr<const GameModes> MountedContent::getMpModes() {
  const VirtualFileSystem& fs = vfs();
  // The generation catches archives added or removed in the same file system, the address a
  // replaced one. The old list is dropped first, so a failed rebuild leaves none behind.
  if (!modes_ || modesVfs_ != &fs || modesGeneration_ != fs.contentGeneration()) {
    modes_.reset();
    auto modes = std::make_shared<const GameModes>(GameModes::fromIni(
        *getIni("mpmodestk.ini"),
        [this, &fs](std::string_view file) { return existsInVfs(fs, file) ? getIni(file) : nullptr; }));
    modes_ = std::move(modes);
    modesVfs_ = &fs;
    modesGeneration_ = fs.contentGeneration();
  }
  return modes_;
}

std::uint32_t MountedContent::getModHash() const { return getMatchContent()->contentHash; }

// The order of this list is part of the content hash, so reordering it changes the hash for
// unchanged files. When each variant equals its base, Yuri's Revenge gives 8 fixed names plus 6
// theater files, 14 before the mode files; Red Alert 2 gives 8 plus 3, 11.
std::vector<std::string> MountedContent::getModHashFileNames() {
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
    if (!equalsIgnoreCase(base, getFileNameVariant(standard))) files.push_back(base);
  }
  for (auto& theater : theaterIniFileNames(getActiveEngine())) files.push_back(std::move(theater));
  // Unlike in loadRules, an override shared by two modes is listed, and so hashed, twice.
  for (const GameMode& mode : getMpModes()->getAll()) {
    if (existsInVfs(fs, mode.rulesOverride)) {
      files.push_back(mode.rulesOverride);
    } else {
      logInfo("Skipping missing optional multiplayer mode rules \"" + mode.rulesOverride + "\" while hashing content.");
    }
  }
  return files;
}

std::uint32_t MountedContent::computeModHash() {
  IniSourceLoader& loader = getIniLoader();
  Crc32 crc;
  for (const std::string& name : getModHashFileNames()) {
    const auto effective = loader.loadEffectiveIni(name);
    // Only mode files were checked for existence, so another absent file fails the hash and, with
    // it, loadRules.
    if (!effective) throw FileNotFoundError("File " + name + " not found for hashing");
    // Hashes the text of the resolved INI, so a change in an included file counts too. The file
    // names themselves do not enter the checksum.
    crc.append(effective->ini()->toString());
  }
  crc.append(getVersion());
  return crc.get();
}

}  // namespace kestrum::data
