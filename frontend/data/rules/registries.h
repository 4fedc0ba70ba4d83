#pragma once
// The registries read before the rules records: sides, countries, armor
// types, and the plain type lists (id -> name) of every rules list section.
//
// Invariants:
// - A registry id is a position: ids come from the order entries are taken
//   in, never from the numbers written in the INI keys.
// - Registries are filled once, while Rules is built, and are read-only after.
// - Name lookups that the game treats case-insensitively go through lower-cased keys.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "base/containers/ordered_map.h"
#include "data/ini/ini_file.h"
#include "data/rules/rules_enums.h"

namespace kestrum::data {

// An id-ordered list of type names with a reverse index.
class TypeRegistry {
 public:
  // Adds name at the next id; returns false (and adds nothing) when it is already listed.
  bool add(std::string name);
  std::size_t size() const { return names_.size(); }
  const std::vector<std::string>& names() const { return names_; }
  const std::string* nameOf(std::int64_t id) const;
  std::optional<int> idOf(std::string_view name) const;  // exact spelling
  bool contains(std::string_view name) const { return idOf(name).has_value(); }

 private:
  std::vector<std::string> names_;
  OrderedMap<std::string, int> ids_;
};

// Reads a rules list section ("[BuildingTypes]" and the like) into `registry`:
// entries whose value is a list, whose key is not a number or whose name is
// already listed are skipped with a debug message.
void readTypeList(const IniSection& section, TypeRegistry& registry);

struct SideDefinition {
  int id = 0;     // position in the registry
  int order = 0;  // position among the [Sides] entries
  int index = 0;  // the key number, else the position
  std::string name;
  std::optional<SideType> legacySide;
  std::string uiName, defaultCountry, presentation;
  std::string sidebarMixFileIndex, sidebarYuriFileNames, toolTipColor, evaTag, loadingTheme;
  std::string graphicalTextImage, graphicalTextPalette;
  std::string multiplayerScoreBackground, multiplayerScorePalette, multiplayerScoreBars;
  std::string multiplayerScoreWinTheme, multiplayerScoreLoseTheme;
  std::string parachuteAnim, crew, engineer, technician, defaultDisguise, hunterSeeker;
  double survivorDivisor = 0;
};

class SideRegistry {
 public:
  static SideRegistry fromIni(const IniFile& rules);
  const std::vector<SideDefinition>& sides() const { return sides_; }
  // By name, trimmed and ignoring case.
  const SideDefinition* find(std::string_view name) const;

 private:
  std::vector<SideDefinition> sides_;
  IniTextEncoding encoding_ = IniTextEncoding::Latin1;  // of the names, as the rules text is
};

// A country as the registry reads it (loosely: a number that is not finite
// gives the default; flags accept yes/true/1/on and no/false/0/off).
struct CountryDefinition {
  int id = 0;         // position in definition order
  int keyNumber = 0;  // the number of its [Countries] key
  std::string name;
  std::string side = "Civilian";
  bool unknownSide = false;  // `side` is not in the side registry
  std::string uiName, tooltip, presentation, flag;
  std::string loadScreen, loadScreenPalette;
  bool multiplay = false, multiplayPassive = false, canBeDriven = false;
  double randomSelectionWeight = 1, listIndex = 100;
};

class CountryRegistry {
 public:
  static CountryRegistry fromIni(const IniFile& rules, const SideRegistry& sides);
  const std::vector<CountryDefinition>& countries() const { return countries_; }
  const CountryDefinition* find(std::string_view name) const;  // ignoring case
  // Multiplay, not MultiplayPassive, ListIndex >= 0; by ListIndex, then key number.
  std::vector<const CountryDefinition*> multiplayerCountries() const;

 private:
  std::vector<CountryDefinition> countries_;
  OrderedMap<std::string, int> byName_;  // case-folded name -> id
  IniTextEncoding encoding_ = IniTextEncoding::Latin1;
};

struct ArmorType {
  int id = 0;
  std::string name;  // as written
  double defaultVersus = 1;
  std::optional<int> inheritsFrom;  // the armor whose versus value this one takes
};

class ArmorRegistry {
 public:
  static constexpr int kCustomBase = 100;

  // The eleven built-in armors, then [ArmorTypes].
  static ArmorRegistry fromIni(const IniFile& rules);
  ArmorRegistry();

  // The id of name (ignoring case), registering it when new.
  int registerArmor(std::string_view name);
  std::optional<int> find(std::string_view name) const;
  // Unknown or empty names give `fallback` (none unless told otherwise).
  int resolve(std::string_view name, int fallback = 0) const;
  const ArmorType* byId(int id) const;
  const std::vector<ArmorType>& types() const { return types_; }

 private:
  std::vector<ArmorType> types_;
  OrderedMap<std::string, int> byName_;  // case-folded name -> position in types_
  IniTextEncoding encoding_ = IniTextEncoding::Latin1;
};

}  // namespace kestrum::data
