#pragma once
// The map model: the simulation's view of the battlefield. Built from the
// parsed map file and the theater's tile sets when a Game is created; it
// changes only through objects being spawned, moved or destroyed.
//
// Components (each in its own header):
//   tiles           TileCollection   tile_collection.h
//   mapBounds       MapBounds        map_bounds.h
//   tileOccupation  TileOccupation   tile_occupation.h
//   tileOcclusion   TileOcclusion    tile_occlusion.h
//   terrain         Terrain          terrain.h (passability graphs)
//   bridges         Bridges          bridges.h
//   technosByTile   TechnosByTile    technos_by_tile.h (quadtree)
//
// Model and invariants
// - The map file, the theater and the rules handed to the constructor must
//   outlive the map (the Game holds all three for the match).
// - The random source is the map model's own generator (seeded like the
//   game's, never the game's itself); it is used only while the map is built.
// - Everything the map file says beyond its cells (waypoints, houses, tags,
//   triggers, lighting, campaign flags) is passed through unchanged.
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "data/rules/rules_enums.h"
#include "data/theaters/theater_settings.h"
#include "sim/game/event_dispatcher.h"
#include "sim/map/tile_collection.h"

namespace kestrum::data {
class MapFile;
struct MapHouse;
struct MapWaypoint;
struct MapCell;
struct MapNamedObject;
struct MapOverlay;
struct MapStructure;
struct MapVehicle;
struct MapInfantry;
struct MapLighting;
struct MapTag;
struct MapTrigger;
struct MapCellTag;
struct MapVariable;
struct MapBasic;
}  // namespace kestrum::data

namespace kestrum::sim {

class MapBounds;
class TileOccupation;
class TileOcclusion;
class Terrain;
class Bridges;
class TechnosByTile;
class GameObject;

// One object the map file places, in the order the game creates them.
struct InitialMapObject {
  data::ObjectType type = data::ObjectType::Terrain;
  const data::MapNamedObject* terrain = nullptr;  // Terrain
  const data::MapOverlay* overlay = nullptr;      // Overlay
  const data::MapNamedObject* smudge = nullptr;   // Smudge
  const data::MapStructure* structure = nullptr;  // Building
  const data::MapInfantry* infantry = nullptr;    // Infantry
  const data::MapVehicle* unit = nullptr;         // Vehicle, Aircraft
};

class GameMap {
 public:
  GameMap(std::shared_ptr<const data::MapFile> mapFile, const data::theaters::Theater& theater,
          const data::Rules& rules, const MapRandomInt& random);
  ~GameMap();
  GameMap(const GameMap&) = delete;
  GameMap& operator=(const GameMap&) = delete;

  const data::MapFile& file() const { return *file_; }
  const data::theaters::Theater& theater() const { return *theater_; }
  const data::Rules& rules() const { return *rules_; }

  TileCollection& tiles() { return *tiles_; }
  const TileCollection& tiles() const { return *tiles_; }
  MapBounds& mapBounds() { return *mapBounds_; }
  const MapBounds& mapBounds() const { return *mapBounds_; }
  TileOccupation& tileOccupation() { return *tileOccupation_; }
  const TileOccupation& tileOccupation() const { return *tileOccupation_; }
  TileOcclusion& tileOcclusion() { return *tileOcclusion_; }
  Terrain& terrain() { return *terrain_; }
  const Terrain& terrain() const { return *terrain_; }
  Bridges& bridges() { return *bridges_; }
  const Bridges& bridges() const { return *bridges_; }
  TechnosByTile& technosByTile() { return *technosByTile_; }
  const TechnosByTile& technosByTile() const { return *technosByTile_; }

  // Starting location by its index (0 .. count - 1, waypoints 0-7 in number
  // order); nothing for an index the map lacks or a cell off the map.
  std::optional<Tile*> getStartingLocation(int indexOrWaypoint) const;
  // The cell of HomeCell (or AltHomeCell), nothing without one.
  std::optional<Tile*> getHomeLocation(bool alternate = false) const;
  std::optional<data::MapCell> getWaypoint(int number) const;
  // nullptr for a missing waypoint or one off the map.
  Tile* getTileAtWaypoint(int number) const;
  // By name or section name, ignoring case.
  const data::MapHouse* getHouse(std::string_view name) const;

  bool isWithinBounds(const Tile& tile) const;
  Tile& clampWithinBounds(const Tile& tile) const;
  bool isWithinHardBounds(const Vector3& worldPosition) const;

  // Terrain objects, overlays, smudges, then structures, infantry, vehicles
  // and aircraft, each in map file order.
  std::vector<InitialMapObject> getInitialMapObjects() const;

  std::vector<GameObject*> getObjectsOnTile(const Tile& tile) const;
  std::vector<GameObject*> getGroundObjectsOnTile(const Tile& tile) const;
  ZoneType getTileZone(const Tile& tile, bool groundLevel = false) const { return sim::getTileZone(tile, groundLevel); }

  // Passed through from the map file.
  const data::MapLighting& getLighting() const;
  const data::MapLighting& getIonLighting() const;
  data::theaters::TheaterType getTheaterType() const;
  const std::vector<data::MapTag>& getTags() const;
  const std::vector<data::MapTrigger>& getTriggers() const;
  const std::vector<data::MapCellTag>& getCellTags() const;
  const std::vector<data::MapVariable>& getVariables() const;
  const data::MapBasic& getBasic() const;  // player, homeCell, nextScenario, theme and the campaign flags
  bool isCampaign() const;

  void dispose();

 private:
  std::shared_ptr<const data::MapFile> file_;
  const data::theaters::Theater* theater_;
  const data::Rules* rules_;
  // Declared in dependency order: the terrain listens to the occupation and
  // the bounds, so it goes first when the map is destroyed.
  std::unique_ptr<TileCollection> tiles_;
  std::unique_ptr<MapBounds> mapBounds_;
  std::unique_ptr<TileOccupation> tileOccupation_;
  std::unique_ptr<TileOcclusion> tileOcclusion_;
  std::unique_ptr<TechnosByTile> technosByTile_;
  std::unique_ptr<Terrain> terrain_;
  std::unique_ptr<Bridges> bridges_;
  Unsubscribe unsubscribeBounds_;
};

}  // namespace kestrum::sim
