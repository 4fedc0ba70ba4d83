/*
 * Builds the map's parts from one parsed map file, then answers queries by handing them to the
 * part that holds the answer or to the file itself. The tile collection is built first because the
 * other parts take it, or its size, as input. Start, home and waypoint lookups take a cell from
 * the file and ask the tile collection for the tile there, so a cell without a tile gives an empty
 * result. A change of the playable limits arrives as an event and clears the terrain's passability
 * graphs.
 */
#include "sim/map/game_map.h"

#include <stdexcept>

#include "data/maps/map_file.h"
#include "data/theaters/theater.h"
#include "sim/map/bridges.h"
#include "sim/map/map_bounds.h"
#include "sim/map/technos_by_tile.h"
#include "sim/map/terrain.h"
#include "sim/map/tile_occlusion.h"
#include "sim/map/tile_occupation.h"
#include "sim/objects/techno.h"

namespace kestrum::sim {
namespace {

data::TheaterKind theaterKind(data::theaters::TheaterType type) {
  using data::theaters::TheaterType;
  switch (type) {
    case TheaterType::Snow:
      return data::TheaterKind::Snow;
    case TheaterType::Urban:
      return data::TheaterKind::Urban;
    case TheaterType::NewUrban:
      return data::TheaterKind::NewUrban;
    case TheaterType::Desert:
      return data::TheaterKind::Desert;
    case TheaterType::Lunar:
      return data::TheaterKind::Lunar;
    // Temperate has no case of its own: it and any type not listed above end up here.
    default:
      return data::TheaterKind::Temperate;
  }
}

}  // namespace

GameMap::GameMap(std::shared_ptr<const data::MapFile> mapFile, const data::theaters::Theater& theater,
                 const data::Rules& rules, const MapRandomInt& random)
    : file_(std::move(mapFile)), theater_(&theater), rules_(&rules) {
  // Checked before the first dereference below. The parameter has been moved from by now, so the
  // body must use file_ and not mapFile.
  if (!file_) throw std::invalid_argument("GameMap needs a map file");
  tiles_ = std::make_unique<TileCollection>(*file_, theater, rules, random);
  mapBounds_ = std::make_unique<MapBounds>(*file_, *tiles_);
  tileOccupation_ = std::make_unique<TileOccupation>(*tiles_);
  tileOcclusion_ = std::make_unique<TileOcclusion>(*tiles_);
  technosByTile_ = std::make_unique<TechnosByTile>(tiles_->getMapSize());
  // The terrain's callback holds this raw pointer. It stays valid because mapBounds_ is declared
  // before terrain_ and is therefore destroyed after it. Each call asks the bounds afresh, so the
  // terrain sees new limits without being rebuilt.
  const MapBounds* bounds = mapBounds_.get();
  terrain_ = std::make_unique<Terrain>(*tiles_, *tileOccupation_, rules, theaterKind(file_->theaterType),
                                       [bounds](const Tile& tile) { return bounds->isWithinBounds(tile); });
  bridges_ = std::make_unique<Bridges>(*tiles_, *mapBounds_, *tileOccupation_, theater.tileSets());
  // New limits make every graph stale: they are rebuilt on their next use.
  unsubscribeBounds_ = mapBounds_->onLocalSizeChange.subscribe([this] { terrain_->clearPassabilityGraphs(); });
}

// The subscribed handler captures this and uses terrain_, so it is removed here, while all members
// still exist.
GameMap::~GameMap() {
  if (unsubscribeBounds_) unsubscribeBounds_();
}

std::vector<GameObject*> GameMap::getObjectsOnTile(const Tile& tile) const {
  return tileOccupation_->getObjectsOnTile(tile);
}

std::vector<GameObject*> GameMap::getGroundObjectsOnTile(const Tile& tile) const {
  return tileOccupation_->getGroundObjectsOnTile(tile);
}

// An engaged result holds a non-null tile, so callers need one test only. With two starting
// locations, -1 and 2 both give nothing.
std::optional<Tile*> GameMap::getStartingLocation(int indexOrWaypoint) const {
  if (indexOrWaypoint < 0 || static_cast<std::size_t>(indexOrWaypoint) >= file_->startingLocations.size())
    return std::nullopt;
  const auto& cell = file_->startingLocations[static_cast<std::size_t>(indexOrWaypoint)];
  if (Tile* tile = tiles_->getByMapCoords(cell.rx, cell.ry)) return tile;
  return std::nullopt;
}

std::optional<Tile*> GameMap::getHomeLocation(bool alternate) const {
  const auto cell = file_->getHomeLocation(alternate);
  if (!cell) return std::nullopt;
  if (Tile* tile = tiles_->getByMapCoords(cell->rx, cell->ry)) return tile;
  return std::nullopt;
}

// Returns the file's cell as it stands, without checking that a tile exists there;
// getTileAtWaypoint does that check.
std::optional<data::MapCell> GameMap::getWaypoint(int number) const { return file_->getWaypointLocation(number); }

Tile* GameMap::getTileAtWaypoint(int number) const {
  const auto cell = file_->getWaypointLocation(number);
  return cell ? tiles_->getByMapCoords(cell->rx, cell->ry) : nullptr;
}

const data::MapHouse* GameMap::getHouse(std::string_view name) const { return file_->getHouse(name); }

bool GameMap::isWithinBounds(const Tile& tile) const { return mapBounds_->isWithinBounds(tile); }
// Throws std::runtime_error when the bounds find no cell to clamp to.
Tile& GameMap::clampWithinBounds(const Tile& tile) const { return mapBounds_->clampWithinBounds(tile); }
// Tests a world position against the full map, while isWithinBounds tests a tile against the
// smaller playable area.
bool GameMap::isWithinHardBounds(const Vector3& worldPosition) const {
  return mapBounds_->isWithinHardBounds(worldPosition);
}

// Each entry has one pointer set, the one matching its type, and it points into the map file's own
// lists. Entries are therefore usable only while that file is alive.
std::vector<InitialMapObject> GameMap::getInitialMapObjects() const {
  const data::MapFile& f = *file_;
  std::vector<InitialMapObject> out;
  out.reserve(f.terrains.size() + f.overlays.size() + f.smudges.size() + f.structures.size() + f.infantries.size() +
              f.vehicles.size() + f.aircrafts.size());
  using data::ObjectType;
  for (const auto& o : f.terrains) out.push_back({.type = ObjectType::Terrain, .terrain = &o});
  for (const auto& o : f.overlays) out.push_back({.type = ObjectType::Overlay, .overlay = &o});
  for (const auto& o : f.smudges) out.push_back({.type = ObjectType::Smudge, .smudge = &o});
  for (const auto& o : f.structures) out.push_back({.type = ObjectType::Building, .structure = &o});
  for (const auto& o : f.infantries) out.push_back({.type = ObjectType::Infantry, .infantry = &o});
  for (const auto& o : f.vehicles) out.push_back({.type = ObjectType::Vehicle, .unit = &o});
  // Aircraft share the unit pointer with vehicles, so only the type tells the two apart.
  for (const auto& o : f.aircrafts) out.push_back({.type = ObjectType::Aircraft, .unit = &o});
  return out;
}

// This and the getters below that return references refer to data inside the map file, so those
// references must not outlive it.
const data::MapLighting& GameMap::getLighting() const { return file_->lighting; }
const data::MapLighting& GameMap::getIonLighting() const { return file_->ionLighting; }
data::theaters::TheaterType GameMap::getTheaterType() const { return file_->theaterType; }
const std::vector<data::MapTag>& GameMap::getTags() const { return file_->tags; }
const std::vector<data::MapTrigger>& GameMap::getTriggers() const { return file_->triggers; }
const std::vector<data::MapCellTag>& GameMap::getCellTags() const { return file_->cellTags; }
const std::vector<data::MapVariable>& GameMap::getVariables() const { return file_->variables; }
const data::MapBasic& GameMap::getBasic() const { return file_->basic; }
bool GameMap::isCampaign() const { return file_->isCampaign; }

void GameMap::dispose() {}

}  // namespace kestrum::sim
