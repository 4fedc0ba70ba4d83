#pragma once
// MapSupport: decides whether a map can be played with the mounted content.
//
// check runs nine steps in a fixed order and returns the first problem: a
// string key (resolved through the string tables by the caller) and, for
// some keys, an argument (a count, a theater name, an overlay id, a type
// name). Nothing means the map can be played.
//
//   1 campaign maps: exactly one human house and a home location
//     ("TS:MapCampaignRequiresOneHuman", "TXT_SCENARIO_TOO_SMALL" with 0)
//   2 maps of the old INI format ("TS:MapUnsupportedGame")
//   3 other maps with fewer than two start locations ("TXT_SCENARIO_TOO_SMALL", count)
//   4 a theater the engine does not have ("TS:MapUnsupportedTheater", name)
//   5 tiles beyond the theater's tile count ("TS:MapUnsupportedTileSet")
//   6-9 with the map merged into a copy of the rules: overlays, weapons and
//     warheads, the general type references and the deploy/spawn links
//     ("TS:MapUnsupportedOverlay", "TS:MapUnsupportedWeapon",
//     "TS:MapUnsupportedWarhead", "TS:MapUnsupportedTechno", "TS:MapUnsupportedTerrain")
//
// The theater side is an interface (MapTheaterInfo) so that the check does
// not need the theater archives mounted: the match set-up passes the mounted
// content's theaters (MountedTheaterInfo), tests pass a stub.
#include <optional>
#include <string>

#include "data/maps/map_file.h"

namespace kestrum::data {

enum class EngineType;

// What the map check needs to know about theaters.
class MapTheaterInfo {
 public:
  virtual ~MapTheaterInfo() = default;
  // The number of tiles of the theater's tile sets (the sum of TilesInSet
  // over its consecutive sets); nothing when the theater is not available.
  virtual std::optional<int> tileCount(TheaterType theater) const = 0;
};

// The theaters an engine has (the theater table): Temperate, Snow and Urban
// for Red Alert 2, all six for Yuri's Revenge.
bool engineSupportsTheater(EngineType engine, TheaterType theater);

struct MapLaunchOptions {
  bool campaign = false;    // a campaign launch, whatever the map says
  std::string playerHouse;  // the launch's player house (name, section or country)
};

struct MapProblem {
  std::string key;
  std::optional<std::string> argument;
  bool operator==(const MapProblem&) const = default;
};

struct MapSupport {
  static std::optional<MapProblem> check(const MapFile& map, const IniFile& rules, EngineType engine,
                                         const MapTheaterInfo& theaters, const MapLaunchOptions& launch = {});
};

}  // namespace kestrum::data
