#pragma once
// Game modes of the skirmish and network lobbies, read from "mpmodestk.ini".
//
// Each section of that file is a mode type (Battle, ManBattle, FreeForAll,
// Unholy, Cooperative; any other name counts as Battle); each key is a mode
// id and its value a list of at least five items: label and description
// (string-table keys), the rules override file (kept lower-cased), the map
// filter and whether random maps are allowed (kept as the text "true" or
// "false"). Bots may play in modes whose id is below 3.
//
// A mode's lobby defaults come from the [MultiplayerDialogSettings] section of
// its rules override file; every setting is optional and absent keys stay
// unset.
#include <functional>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include "data/ini/ini_file.h"

namespace kestrum::data {

enum class GameModeType { Battle, ManBattle, FreeForAll, Unholy, Cooperative };

std::string_view gameModeTypeName(GameModeType type);

// Raised for a malformed mode entry and for an unknown mode id.
class GameModeError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

struct MpDialogSettings {
  std::optional<double> minMoney, money, maxMoney, moneyIncrement;
  std::optional<double> minUnitCount, unitCount, maxUnitCount;
  std::optional<double> gameSpeed, techLevel;
  std::optional<bool> crates, mcvRedeploys, shortGame, superWeapons, mustAlly, multiEngineer;
  // Unreadable values of these three count as true.
  std::optional<bool> alliesAllowed, allyChangeAllowed, bridgeDestruction;

  // From [MultiplayerDialogSettings] of a rules override file; all unset
  // when the section is missing.
  static MpDialogSettings fromIni(const IniFile& rulesOverride);
};

struct GameMode {
  int id = 0;
  GameModeType type = GameModeType::Battle;
  std::string label;
  std::string description;
  std::string rulesOverride;  // lower-cased file name
  std::string mapFilter;
  std::string randomMapsAllowed;  // "true" or "false", as written
  bool aiAllowed = false;
  MpDialogSettings mpDialogSettings;
};

class GameModes {
 public:
  // The rules override file of a mode, or nullptr when it does not exist.
  using RulesOverrideLookup = std::function<std::shared_ptr<const IniFile>(std::string_view fileName)>;

  GameModes() = default;
  // Throws GameModeError "Invalid format for mp mode entry "<id>". Expected
  // at least 5 values." for an entry with fewer items.
  static GameModes fromIni(const IniFile& modes, const RulesOverrideLookup& lookup = {});

  const std::vector<GameMode>& getAll() const { return modes_; }
  bool hasId(int id) const;
  // Throws GameModeError "No game mode found with id <id>".
  const GameMode& getById(int id) const;

 private:
  std::vector<GameMode> modes_;
};

}  // namespace kestrum::data
