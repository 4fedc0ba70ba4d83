/*
 * Builds the registries that map names in the rules INI to ids: object types, sides, countries and
 * armours. Each appends entries as it reads, so an id reflects the order of acceptance, and
 * skipped entries use up no id. Sides must be built before countries, because each country's side
 * is looked up in the SideRegistry. Sides, countries and armours compare names folded with the
 * INI's encoding, so encoding_ is set before the first lookup.
 */
#include "data/rules/registries.h"

#include <algorithm>
#include <cmath>

#include "base/game_path.h"
#include "base/js_number.h"
#include "base/log.h"
#include "data/rules/loose_values.h"

namespace kestrum::data {
namespace {

bool isDigits(std::string_view s) {
  return !s.empty() && std::all_of(s.begin(), s.end(), [](char c) { return c >= '0' && c <= '9'; });
}

std::string_view trim(std::string_view s) {
  const auto first = s.find_first_not_of(" \t\r\n");
  if (first == std::string_view::npos) return {};
  return s.substr(first, s.find_last_not_of(" \t\r\n") - first + 1);
}

// The numbered text entries of a section, sorted by number (stable).
struct NumberedEntry {
  double number;
  std::string value;
};

// Sorting by value puts "2" before "10", which a text sort would not. Keys with anything but
// digits, such as "-1" or "1a", and list values are dropped. Equal numbers such as "1" and "01"
// keep their file order.
std::vector<NumberedEntry> numberedEntries(const IniSection& section) {
  std::vector<NumberedEntry> out;
  for (const auto& e : section.entries()) {
    if (!isDigits(e.key)) continue;
    const auto* text = std::get_if<std::string>(&e.value);
    if (!text) continue;
    out.push_back({stringToNumber(e.key), *text});
  }
  std::stable_sort(out.begin(), out.end(), [](const auto& a, const auto& b) { return a.number < b.number; });
  return out;
}

// The position of a name is its armour id, so reordering this list changes ids. Its length is also
// the base for numbering custom armours in registerArmor.
constexpr std::string_view kBuiltInArmors[] = {"none", "flak",  "plate",    "light",     "medium",   "heavy",
                                               "wood", "steel", "concrete", "special_1", "special_2"};

}  // namespace

// --- TypeRegistry --------------------------------------------------------------

bool TypeRegistry::add(std::string name) {
  if (ids_.contains(name)) return false;
  // The id is the size before the append, and the name must be stored here before the move below
  // empties it.
  ids_.set(name, static_cast<int>(names_.size()));
  names_.push_back(std::move(name));
  return true;
}

// An id out of range gives null. Don't hold the pointer across a later add, which may move the
// names.
const std::string* TypeRegistry::nameOf(std::int64_t id) const {
  if (id < 0 || id >= static_cast<std::int64_t>(names_.size())) return nullptr;
  return &names_[static_cast<std::size_t>(id)];
}

std::optional<int> TypeRegistry::idOf(std::string_view name) const {
  if (const int* id = ids_.find(std::string(name))) return *id;
  return std::nullopt;
}

// Ids follow file order, not the key numbers: into an empty registry, 5=A followed by 1=B gives A
// id 0 and B id 1. The key only has to be a finite number and is then discarded.
void readTypeList(const IniSection& section, TypeRegistry& registry) {
  const std::string where = " found in rules section [" + section.name() + "]. Skipping.";
  for (const auto& e : section.entries()) {
    const auto* name = std::get_if<std::string>(&e.value);
    if (!name) {
      logDebug("Non-string type" + where);
      continue;
    }
    // The blank test is separate because a blank key would convert to 0 and pass as a number.
    if (!std::isfinite(stringToNumber(e.key)) || trim(e.key).empty()) {
      logDebug("Non-numeric id \"" + e.key + "\"" + where);
      continue;
    }
    // The first occurrence keeps its id; a repeat changes nothing.
    if (!registry.add(*name))
      logDebug("Duplicate type \"" + *name + "\" in rules section [" + section.name() + "]. Skipping.");
  }
}

// --- SideRegistry --------------------------------------------------------------

SideRegistry SideRegistry::fromIni(const IniFile& rules) {
  struct Named {
    std::string name;
    int index;
  };
  std::vector<Named> names;
  if (const IniSection* section = rules.getSection("Sides")) {
    for (const auto& e : numberedEntries(*section))
      if (!trim(e.value).empty()) names.push_back({std::string(trim(e.value)), static_cast<int>(e.number)});
    // With no usable numbered entry, the keys themselves are taken as side names, numbered from 0
    // in file order, and their values are ignored.
    if (names.empty()) {
      int position = 0;
      for (const auto& e : section->entries()) names.push_back({std::string(trim(e.key)), position++});
    }
  } else {
    // Used only when the section is absent; a section that exists but has no entries produces no
    // sides.
    names = {{"GDI", 0}, {"Nod", 1}, {"Civilian", 2}, {"ThirdSide", 3}};
  }

  SideRegistry registry;
  registry.encoding_ = rules.encoding();
  // File names leave the INI world here: as engine text, as the file system names them.
  const auto fileName = [&](std::string_view text) { return ini_text::toEngineText(text, rules.encoding()); };
  const IniSection empty("");
  for (const auto& n : names) {
    // Searches the sides accepted so far, so the first of several equal names wins.
    if (registry.find(n.name)) continue;
    const IniSection* s = rules.getSection(n.name);
    // A side without a section of its own is still registered, with every key at its default.
    const IniSection& section = s ? *s : empty;
    SideDefinition side;
    // The id counts accepted sides, while index keeps the number from the INI. With 0=A, 1=A, 5=B,
    // side B gets id 1 and index 5.
    side.id = side.order = static_cast<int>(registry.sides_.size());
    side.index = n.index;
    side.name = n.name;
    side.legacySide = legacySideFromName(n.name);
    side.uiName = section.getString("UIName");
    side.defaultCountry = section.getString("DefaultCountry");
    side.presentation = section.getString("Presentation", n.name);
    side.sidebarMixFileIndex = section.getString("Sidebar.MixFileIndex");
    side.sidebarYuriFileNames = section.getString("Sidebar.YuriFileNames");
    side.toolTipColor = section.getString("ToolTipColor");
    side.evaTag = section.getString("EVA.Tag");
    side.loadingTheme = section.getString("LoadingTheme");
    side.graphicalTextImage = fileName(section.getString("GraphicalText.Image"));
    side.graphicalTextPalette = fileName(section.getString("GraphicalText.Palette"));
    side.multiplayerScoreBackground = fileName(section.getString("MultiplayerScore.Background"));
    side.multiplayerScorePalette = fileName(section.getString("MultiplayerScore.Palette"));
    side.multiplayerScoreBars = fileName(section.getString("MultiplayerScore.Bars"));
    side.multiplayerScoreWinTheme = section.getString("MultiplayerScore.WinTheme");
    side.multiplayerScoreLoseTheme = section.getString("MultiplayerScore.LoseTheme");
    side.parachuteAnim = section.getString("Parachute.Anim");
    side.crew = section.getString("Crew");
    side.engineer = section.getString("Engineer");
    side.technician = section.getString("Technician");
    side.defaultDisguise = section.getString("DefaultDisguise");
    side.survivorDivisor = section.getNumber("SurvivorDivisor");
    side.hunterSeeker = section.getString("HunterSeeker");
    registry.sides_.push_back(std::move(side));
  }
  return registry;
}

// Both names are trimmed and folded before comparing. The pointer goes into sides_ and is valid
// only as long as this registry's contents stay in place.
const SideDefinition* SideRegistry::find(std::string_view name) const {
  const std::string wanted = ini_text::foldCase(trim(name), encoding_);
  for (const auto& s : sides_)
    if (ini_text::foldCase(trim(s.name), encoding_) == wanted) return &s;
  return nullptr;
}

// --- CountryRegistry -------------------------------------------------------------

CountryRegistry CountryRegistry::fromIni(const IniFile& rules, const SideRegistry& sides) {
  CountryRegistry registry;
  registry.encoding_ = rules.encoding();
  // File names leave the INI world here: as engine text, as the file system names them.
  const auto fileName = [&](std::string_view text) { return ini_text::toEngineText(text, rules.encoding()); };
  const IniSection* list = rules.getSection("Countries");
  if (!list) return registry;
  const IniSection empty("");
  for (const auto& e : numberedEntries(*list)) {
    const std::string name(trim(e.value));
    // Blank and repeated names are passed over before an id is given out, so ids stay equal to
    // positions in countries_, which find relies on.
    if (name.empty() || registry.byName_.contains(ini_text::foldCase(name, registry.encoding_))) continue;
    const IniSection* s = rules.getSection(name);
    const IniSection& section = s ? *s : empty;
    CountryDefinition c;
    c.id = static_cast<int>(registry.countries_.size());
    c.keyNumber = static_cast<int>(e.number);
    c.name = name;
    c.side = loose::text(section, "Side", "Civilian");
    // A country with an unknown side is kept and marked, not dropped.
    c.unknownSide = sides.find(c.side) == nullptr;
    c.uiName = loose::text(section, "UIName", "");
    // The inner call supplies the fallback, so the first key that exists decides. A
    // "MenuText.Status" that is present but blank gives "" and does not fall through to
    // "UITooltip".
    c.tooltip = loose::text(section, "MenuText.Status", loose::text(section, "UITooltip", ""));
    c.presentation = loose::text(section, "Presentation", "");
    c.flag = fileName(loose::text(section, "File.Flag", loose::text(section, "Flag", "")));
    c.loadScreen = fileName(loose::text(section, "File.LoadScreen",
                                        loose::text(section, "LoadingScreen", loose::text(section, "LoadScreen", ""))));
    c.loadScreenPalette = fileName(
        loose::text(section, "File.LoadScreenPAL",
                    loose::text(section, "LoadingScreenPalette", loose::text(section, "LoadScreenPalette", ""))));
    c.multiplay = loose::flag(section, "Multiplay", false);
    c.multiplayPassive = loose::flag(section, "MultiplayPassive", false);
    // Defaults to the passive flag, so multiplayPassive must be read first.
    c.canBeDriven = loose::flag(section, "CanBeDriven", c.multiplayPassive);
    c.randomSelectionWeight = loose::number(section, "RandomSelectionWeight", 1);
    // A negative value takes the country out of multiplayerCountries; the default of 100 sorts it
    // after those with lower values.
    c.listIndex = loose::number(section, "ListIndex", 100);
    registry.byName_.set(ini_text::foldCase(name, registry.encoding_), c.id);
    registry.countries_.push_back(std::move(c));
  }
  return registry;
}

// Unlike the side and armour lookups, this one folds the name without trimming it, so pass it
// already trimmed.
const CountryDefinition* CountryRegistry::find(std::string_view name) const {
  if (const int* id = byName_.find(ini_text::foldCase(name, encoding_)))
    return &countries_[static_cast<std::size_t>(*id)];
  return nullptr;
}

std::vector<const CountryDefinition*> CountryRegistry::multiplayerCountries() const {
  std::vector<const CountryDefinition*> out;
  for (const auto& c : countries_)
    if (c.multiplay && !c.multiplayPassive && c.listIndex >= 0) out.push_back(&c);
  // Countries sharing a list index fall back to their key number: with list indexes 100, 5, 100
  // and keys 3, 9, 1, the keys come out as 9, 1, 3.
  std::stable_sort(out.begin(), out.end(), [](const auto* a, const auto* b) {
    if (a->listIndex != b->listIndex) return a->listIndex < b->listIndex;
    return a->keyNumber < b->keyNumber;
  });
  return out;
}

// --- ArmorRegistry -----------------------------------------------------------------

ArmorRegistry::ArmorRegistry() {
  for (std::size_t i = 0; i < std::size(kBuiltInArmors); ++i) {
    // Built-in armours have an id equal to their position, a default versus of 1 and no parent.
    types_.push_back({static_cast<int>(i), std::string(kBuiltInArmors[i]), 1, std::nullopt});
    // Stored without folding, so these names must already be in folded form for find to match
    // them.
    byName_.set(std::string(kBuiltInArmors[i]), static_cast<int>(i));
  }
}

// An entry's key names the armour and its value is either a number, the default versus, or the
// name of a parent armour. Naming a built-in armour changes that armour instead of adding one.
ArmorRegistry ArmorRegistry::fromIni(const IniFile& rules) {
  ArmorRegistry registry;
  registry.encoding_ = rules.encoding();
  const IniSection* section = rules.getSection("ArmorTypes");
  if (!section) return registry;
  struct Pending {
    int position;
    std::string parent;
  };
  std::vector<Pending> pending;
  for (const auto& e : section->entries()) {
    const std::string name(trim(e.key));
    if (name.empty()) continue;
    const int id = registry.registerArmor(name);
    // Goes through byName_ because it holds positions in types_; the id of a custom armour starts
    // at kCustomBase and cannot be used as an index.
    auto& armor =
        registry.types_[static_cast<std::size_t>(*registry.byName_.find(ini_text::foldCase(name, registry.encoding_)))];
    (void)id;
    const std::string value = loose::text(*section, e.key, "");
    // "150%" sets 1.5. Text that is not a number is taken as a parent name, and a blank value
    // leaves the versus as it was.
    if (auto versus = loose::number(value)) {
      armor.defaultVersus = *versus;
    } else if (!value.empty()) {
      // Keeps the position, not the reference, since registering further armours can reallocate
      // types_.
      pending.push_back({static_cast<int>(&armor - registry.types_.data()), value});
    }
  }
  // Parents may be declared after their children: resolve once all are known.
  for (const auto& p : pending) {
    // What is stored is the parent's id, not its position. An unknown parent leaves inheritsFrom
    // unset.
    if (auto parent = registry.find(p.parent))
      registry.types_[static_cast<std::size_t>(p.position)].inheritsFrom = *parent;
    else
      logWarning("[AresArmor] Armour \"" + registry.types_[static_cast<std::size_t>(p.position)].name +
                 "\" inherits from an unknown armour \"" + p.parent + "\"; using versus 1.");
  }
  return registry;
}

// Returns the existing id for a known name, so repeated calls are harmless.
int ArmorRegistry::registerArmor(std::string_view name) {
  const std::string key = ini_text::foldCase(trim(name), encoding_);
  if (const int* at = byName_.find(key)) return types_[static_cast<std::size_t>(*at)].id;
  const int customCount = static_cast<int>(types_.size() - std::size(kBuiltInArmors));
  // Custom ids count on from kCustomBase: with the 11 built-ins and 2 custom armours present, the
  // next id is kCustomBase + 2.
  const int id = kCustomBase + customCount;
  // The position is the size before the append, so this must come before push_back.
  byName_.set(key, static_cast<int>(types_.size()));
  types_.push_back({id, std::string(trim(name)), 1, std::nullopt});
  return id;
}

std::optional<int> ArmorRegistry::find(std::string_view name) const {
  if (const int* at = byName_.find(ini_text::foldCase(trim(name), encoding_)))
    return types_[static_cast<std::size_t>(*at)].id;
  return std::nullopt;
}

// Blank and unknown names both give the fallback, without a warning.
int ArmorRegistry::resolve(std::string_view name, int fallback) const {
  if (trim(name).empty()) return fallback;
  return find(name).value_or(fallback);
}

// Scans because ids and positions differ for custom armours.
const ArmorType* ArmorRegistry::byId(int id) const {
  for (const auto& t : types_)
    if (t.id == id) return &t;
  return nullptr;
}

}  // namespace kestrum::data
