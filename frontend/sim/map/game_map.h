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
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "sim/map/tile_collection.h"

namespace kestrum::data {
class MapFile;
struct MapHouse;
struct MapWaypoint;
}  // namespace kestrum::data

namespace kestrum::sim {

class MapBounds;
class TileOccupation;
class TileOcclusion;
class Terrain;
class Bridges;
class TechnosByTile;
class GameObject;

class GameMap {
 public:
  GameMap(std::shared_ptr<const data::MapFile> mapFile, const data::theaters::Theater& theater,
          const data::Rules& rules, const MapRandomInt& random);
  ~GameMap();
  GameMap(const GameMap&) = delete;
  GameMap& operator=(const GameMap&) = delete;

  const data::MapFile& file() const { return *file_; }

  TileCollection& tiles() { return *tiles_; }
  const TileCollection& tiles() const { return *tiles_; }
  MapBounds& mapBounds() { return *mapBounds_; }
  const MapBounds& mapBounds() const { return *mapBounds_; }
  TileOccupation& tileOccupation() { return *tileOccupation_; }
  TileOcclusion& tileOcclusion() { return *tileOcclusion_; }
  Terrain& terrain() { return *terrain_; }
  Bridges& bridges() { return *bridges_; }
  TechnosByTile& technosByTile() { return *technosByTile_; }

  std::optional<Tile*> getStartingLocation(int indexOrWaypoint) const;
  Tile* getTileAtWaypoint(int number) const;
  const data::MapHouse* getHouse(std::string_view name) const;

  bool isWithinBounds(const Tile& tile) const;
  Tile& clampWithinBounds(const Tile& tile) const;
  bool isWithinHardBounds(const Vector3& worldPosition) const;

  std::vector<GameObject*> getObjectsOnTile(const Tile& tile) const;
  std::vector<GameObject*> getGroundObjectsOnTile(const Tile& tile) const;
  ZoneType getTileZone(const Tile& tile, bool groundLevel = false) const;

  void dispose();

 private:
  std::shared_ptr<const data::MapFile> file_;
  std::unique_ptr<TileCollection> tiles_;
  std::unique_ptr<MapBounds> mapBounds_;
  std::unique_ptr<TileOccupation> tileOccupation_;
  std::unique_ptr<TileOcclusion> tileOcclusion_;
  std::unique_ptr<Terrain> terrain_;
  std::unique_ptr<Bridges> bridges_;
  std::unique_ptr<TechnosByTile> technosByTile_;
};

}  // namespace kestrum::sim
