#pragma once
// MapFile: a map (".map", ".mpr", or a map inside a map archive) parsed into
// typed data. A map is an INI file whose binary parts (terrain, overlays,
// preview) are base64 text of compressed blocks (packed_section.h).
//
// Model:
// - MapFile is the map's IniFile plus the parsed members below; its
//   sections also take part in a match's rules, so the IniFile stays whole.
// - `tiles` always holds exactly (2 W - 1) x H records (W, H: the width and
//   height of `fullSize`), one per cell of the diamond, stored by diamond
//   row: index = floor(dy / 2) x (2 W - 1) + dx. A cell the map does not
//   describe is a flat clear cell (tile 0, height 0).
// - Cells are (rx, ry); diamond coordinates are dx = rx - ry + W - 1 and
//   dy = rx + ry - W - 1.
// - Every list keeps the order of the map file, except `houses` (by key)
//   and `startingLocations` (waypoints 0 to 7 by number).
// - Parsing stops with MapFormatError only for a map that cannot be read:
//   no [Map] or [IsoMapPack5], an unknown theater, corrupt packed data.
//   Malformed entries are skipped with a warning.
// - Parsing is deterministic and the result is never changed afterwards,
//   except that trigger assembly removes triggers without a tag.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "data/ini/ini_file.h"
#include "data/maps/map_errors.h"
#include "data/maps/map_triggers.h"
#include "data/theaters/theater_settings.h"

namespace kestrum::data {

using theaters::TheaterType;

// The name a map writes for a theater: "TEMPERATE", "URBAN", "SNOW", "LUNAR",
// "DESERT", "NEWURBAN" (a map names it in any case).
std::string_view mapTheaterName(TheaterType type);

struct MapRect {
  int x = 0, y = 0, width = 0, height = 0;
};

struct MapCell {
  int rx = 0, ry = 0;
  bool operator==(const MapCell&) const = default;
};

struct MapTile {
  int dx = 0, dy = 0, rx = 0, ry = 0, z = 0, tileNum = 0, subTile = 0;
};

struct MapWaypoint {
  int number = 0;
  int rx = 0, ry = 0;
};

// Shared columns of the object sections. Numbers that do not parse are NaN
// where the model keeps numbers (health, group) and 0 for cells.
struct MapTechnoEntry {
  std::vector<std::string> rawValues;
  std::string owner;
  std::string name;
  double health = 0;
  int rx = 0, ry = 0;
  std::optional<std::string> tag;  // "none" (any case) is no tag
  std::string mission;
  double group = 0;
  bool autocreate = false;
};

struct MapStructure : MapTechnoEntry {
  bool poweredOn = false;
};

struct MapVehicle : MapTechnoEntry {
  double direction = 0;
  double veterancy = 0;
  bool onBridge = false;
};

struct MapInfantry : MapVehicle {
  double subCell = 0;
};

using MapAircraft = MapVehicle;

struct MapNamedObject {
  std::vector<std::string> rawValues;
  std::string name;
  int rx = 0, ry = 0;
};
using MapTerrain = MapNamedObject;
using MapSmudge = MapNamedObject;

struct MapOverlay {
  int id = 0;     // 0-254
  int value = 0;  // the overlay data byte
  int rx = 0, ry = 0;
};

struct MapLighting {
  double level = 0.032, ambient = 1, red = 1, green = 1, blue = 1, ground = 0;
  bool forceTint = false;  // the ion storm's lighting always tints
};

struct MapCellTag {
  int rx = 0, ry = 0;
  std::string tagId;
};

struct MapVariable {
  int index = 0;
  std::string name;
  bool value = false;
  bool global = false;
};

struct MapSpecialFlags {
  bool initialVeteran = false;
  bool fixedAlliance = false;
};

struct MapHouse {
  int key = 0;
  std::string name;  // the value in [Houses]
  std::string sectionName;
  std::string country, actsLike;
  std::optional<double> credits, techLevel, iq, percentBuilt, nodeCount, homeCell, altHomeCell, startCell, startPos;
  std::string edge;
  bool playerControl = false;
  std::string color;
  std::vector<std::string> allies;
  bool fixedAlliance = false;
};

struct MapBasic {
  int iniFormat = 0;
  std::optional<std::string> player;
  std::optional<int> homeCell, altHomeCell;
  std::optional<std::string> theme, nextScenario, altNextScenario;
  bool endOfGame = false, skipScore = false, oneTimeOnly = false, ignoreGlobalAITriggers = false;
};

class MapFile : public IniFile {
 public:
  // Parses the text of a map file (Latin-1, one character per byte).
  static MapFile fromString(std::string_view text);
  // A map given as structured data; a member named "ART" becomes artOverrides.
  static MapFile fromJson(const IniData& data);

  MapRect fullSize, localSize;
  TheaterType theaterType = TheaterType::Temperate;
  std::vector<MapTile> tiles;
  int maxTileNum = 0;
  std::vector<MapWaypoint> waypoints;
  std::vector<MapCell> startingLocations;  // waypoints 0-7 in number order
  std::vector<std::pair<int, MapCell>> startingLocationsByWaypoint;
  std::vector<MapStructure> structures;
  std::vector<MapVehicle> vehicles;
  std::vector<MapInfantry> infantries;
  std::vector<MapAircraft> aircrafts;
  std::vector<MapTerrain> terrains;
  std::vector<MapSmudge> smudges;
  std::vector<MapOverlay> overlays;
  int maxOverlayId = -1;  // -1 without overlays
  MapLighting lighting, ionLighting;
  std::vector<MapTag> tags;
  std::vector<MapTrigger> triggers;
  std::vector<int> unknownEventTypes, unknownActionTypes;
  std::vector<std::string> incompleteEventTriggerIds, incompleteActionTriggerIds;
  std::vector<MapCellTag> cellTags;
  std::vector<MapVariable> variables;
  MapSpecialFlags specialFlags;
  std::vector<MapHouse> houses;
  MapBasic basic;
  bool isCampaign = false;
  std::optional<IniFile> artOverrides;

  // An RGB image (3 bytes per pixel, rows top down) from [Preview] Size and
  // [PreviewPack]; nothing when either is missing.
  struct PreviewImage {
    int width = 0, height = 0;
    std::vector<std::uint8_t> rgb;
  };
  std::optional<PreviewImage> decodePreviewImage() const;

  // The starting cell of HomeCell (or AltHomeCell), as a waypoint number.
  std::optional<MapCell> getHomeLocation(bool alternative = false) const;
  std::optional<MapCell> getWaypointLocation(int number) const;
  // By name or section name, ignoring case.
  const MapHouse* getHouse(std::string_view name) const;

  const MapTile* tileAt(int rx, int ry) const;

 private:
  explicit MapFile(IniFile ini) : IniFile(std::move(ini)) {}
  void parse();
  void readMapSection();
  void readTiles();
  void readWaypoints();
  void readObjects();
  void readOverlays();
  void readSmudgesAndLighting();
  void readCellTags();
  void readVariables();
  void readStartingLocations();
  void readSpecialFlags();
  void readBasic();
  void readHouses();
};

}  // namespace kestrum::data
