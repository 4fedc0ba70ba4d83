#pragma once
// The match options: from the lobby or from a replay header.
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace kestrum::sim {

// Country, colour and start position values of a lobby entry.
inline constexpr double kRandomChoice = -2;     // still to be drawn (lobby_choices.h)
inline constexpr double kObserverCountry = -3;  // an observer slot

struct HumanPlayerOptions {
  std::string name;
  double countryId = kRandomChoice;
  double colorId = kRandomChoice;
  double startPos = kRandomChoice;
  double teamId = -1;
};

enum class AiDifficulty : std::int8_t { Brutal = 0, Medium = 1, Easy = 2, MediumSea = 3, Normal = 4, Custom = 5 };

struct AiPlayerOptions {
  AiDifficulty difficulty = AiDifficulty::Easy;
  double countryId = kRandomChoice;
  double colorId = kRandomChoice;
  double startPos = kRandomChoice;
  double teamId = -1;
};

struct GameOptions {
  double gameSpeed = 6;  // setting 0..6
  double credits = 10000;
  double unitCount = 0;
  bool shortGame = true;
  bool superWeapons = true;
  bool buildOffAlly = true;
  bool mcvRepacks = true;
  bool cratesAppear = false;
  double gameMode = 1;  // id of the mode in the modes list
  bool hostTeams = false;
  std::string mapTitle;
  double maxSlots = 8;
  bool mapOfficial = false;
  double mapSizeBytes = 0;
  std::string mapName;
  std::string mapDigest;
  bool destroyableBridges = true;
  bool multiEngineer = false;
  bool noDogEngiKills = false;
  std::vector<HumanPlayerOptions> humanPlayers;
  std::vector<std::optional<AiPlayerOptions>> aiPlayers;  // nullopt: an empty slot
};

}  // namespace kestrum::sim
