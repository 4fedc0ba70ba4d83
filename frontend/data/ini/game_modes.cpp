/*
 * Builds the list of multiplayer game modes from an INI file and answers lookups by id. The
 * section name sets the type, each entry in the section becomes one mode, and the caller's lookup
 * supplies the rules from which MpDialogSettings::fromIni takes that mode's dialog settings. Those
 * settings are optional values, so a key that is absent can be told from one that is 0 or false.
 */
#include "data/ini/game_modes.h"

#include "base/game_path.h"
#include "base/js_number.h"

namespace kestrum::data {

namespace {

struct TypeName {
  GameModeType type;
  std::string_view name;
};

constexpr TypeName kTypeNames[] = {
    {GameModeType::Battle, "Battle"},           {GameModeType::ManBattle, "ManBattle"},
    {GameModeType::FreeForAll, "FreeForAll"},   {GameModeType::Unholy, "Unholy"},
    {GameModeType::Cooperative, "Cooperative"},
};

// A section whose name matches no entry of the table counts as Battle, and its entries are still
// loaded.
GameModeType typeOfSection(const IniSection& section) {
  for (const auto& t : kTypeNames)
    if (ini_text::namesEqual(t.name, section.name(), section.encoding())) return t.type;
  return GameModeType::Battle;
}

// A present key is read as getNumber reads it: an unreadable value warns and
// gives getNumber's default, 0. Only an absent key stays unset.
std::optional<double> optionalNumber(const IniSection& s, std::string_view key) {
  if (!s.has(key)) return std::nullopt;
  return s.getNumber(key);
}

std::optional<bool> optionalBool(const IniSection& s, std::string_view key, bool unreadable) {
  if (!s.has(key)) return std::nullopt;
  // getBool gives its default for anything unreadable; asking twice with
  // both defaults tells a readable value from an unreadable one.
  const bool whenFalse = s.getBool(key, false);
  // A readable value gives the same answer twice. An unreadable one gives false, then true, and
  // the caller's choice is used.
  const bool whenTrue = s.getBool(key, true);
  if (whenFalse == whenTrue) return whenFalse;
  return unreadable;
}

}  // namespace

std::string_view gameModeTypeName(GameModeType type) {
  for (const auto& t : kTypeNames)
    if (t.type == type) return t.name;
  return "Battle";
}

MpDialogSettings MpDialogSettings::fromIni(const IniFile& rulesOverride) {
  MpDialogSettings out;
  const IniSection* s = rulesOverride.getSection("MultiplayerDialogSettings");
  if (!s) return out;
  out.minMoney = optionalNumber(*s, "MinMoney");
  out.money = optionalNumber(*s, "Money");
  out.maxMoney = optionalNumber(*s, "MaxMoney");
  out.moneyIncrement = optionalNumber(*s, "MoneyIncrement");
  out.minUnitCount = optionalNumber(*s, "MinUnitCount");
  out.unitCount = optionalNumber(*s, "UnitCount");
  out.maxUnitCount = optionalNumber(*s, "MaxUnitCount");
  out.gameSpeed = optionalNumber(*s, "GameSpeed");
  out.techLevel = optionalNumber(*s, "TechLevel");
  out.crates = optionalBool(*s, "Crates", false);
  out.mcvRedeploys = optionalBool(*s, "MCVRedeploys", false);
  out.shortGame = optionalBool(*s, "ShortGame", false);
  out.superWeapons = optionalBool(*s, "SuperWeapons", false);
  out.mustAlly = optionalBool(*s, "MustAlly", false);
  out.multiEngineer = optionalBool(*s, "MultiEngineer", false);
  // An unreadable value counts as true for these last three keys and as false for the boolean keys
  // above.
  out.alliesAllowed = optionalBool(*s, "AlliesAllowed", true);
  out.allyChangeAllowed = optionalBool(*s, "AllyChangeAllowed", true);
  out.bridgeDestruction = optionalBool(*s, "BridgeDestruction", true);
  return out;
}

GameModes GameModes::fromIni(const IniFile& modes, const RulesOverrideLookup& lookup) {
  GameModes out;
  for (const IniSection* section : modes.getOrderedSections()) {
    const GameModeType type = typeOfSection(*section);
    for (const IniEntry& entry : section->entries()) {
      const IniList items = section->getArray(entry.key);
      // Items 0 to 4 are read below. One short entry ends the whole load, and the modes built so
      // far are dropped with out.
      if (items.size() < 5)
        throw GameModeError("Invalid format for mp mode entry \"" + entry.key + "\". Expected at least 5 values.");
      GameMode mode;
      mode.id = toInt32(stringToNumber(entry.key));
      mode.type = type;
      // Labels are string-table keys and the override a file name: both
      // leave the INI world here.
      const auto engineText = [&](const std::string& item) {
        return ini_text::toEngineText(item, section->encoding());
      };
      mode.label = engineText(items[0]);
      mode.description = engineText(items[1]);
      // The lookup is given this same key, so it has to find rules by the form nameKey returns.
      mode.rulesOverride = nameKey(engineText(items[2]));
      mode.mapFilter = items[3];
      mode.randomMapsAllowed = items[4];
      // Ids 0, 1 and 2 allow the AI; 3 and above do not.
      mode.aiAllowed = mode.id < 3;
      // Without a lookup, or when it finds no rules, the mode keeps its default mpDialogSettings.
      if (lookup) {
        if (const auto rules = lookup(mode.rulesOverride)) mode.mpDialogSettings = MpDialogSettings::fromIni(*rules);
      }
      out.modes_.push_back(std::move(mode));
    }
  }
  return out;
}

bool GameModes::hasId(int id) const {
  for (const auto& mode : modes_)
    if (mode.id == id) return true;
  return false;
}

// With two modes of the same id, the first one loaded is returned. hasId tells beforehand whether
// this would throw.
const GameMode& GameModes::getById(int id) const {
  for (const auto& mode : modes_)
    if (mode.id == id) return mode;
  throw GameModeError("No game mode found with id " + std::to_string(id));
}

}  // namespace kestrum::data
