/*
 * Answers whether and how fast a mover can cross a cell, what stands in its way there, and whether
 * two cells are connected for it. getPassableSpeed and isBlockerObject judge a single cell, and
 * their answers become the nodes of one graph per speed type and infantry flag. Object changes
 * refresh bridge levels at once but merely mark graph cells dirty; getPassabilityGraph recomputes
 * the marked cells when a graph is asked for, so callers should go through it rather than hold a
 * graph across changes.
 */
#include "sim/map/terrain.h"

#include <algorithm>
#include <stdexcept>

#include "data/rules/global_rules.h"
#include "data/rules/object_rules.h"
#include "data/rules/rules.h"
#include "data/rules/techno_rules.h"
#include "sim/map/bridge_overlay_ids.h"
#include "sim/map/tile_occupation.h"
#include "sim/objects/techno.h"

namespace kestrum::sim {
namespace {

const data::TechnoRules& technoRules(const GameObject& object) {
  return static_cast<const data::TechnoRules&>(object.rules);
}
const data::OverlayRules& overlayRules(const GameObject& object) {
  return static_cast<const data::OverlayRules&>(object.rules);
}

bool isLaserFence(const GameObject& object) { return object.isBuilding() && technoRules(object).laserFence; }

// A building flagged as both wall and laser fence counts as a fence here, so getPassableSpeed can
// rate its cell by the base land while it is off.
bool isOrdinaryWall(const GameObject& object) {
  if (object.isOverlay()) return overlayRules(object).wall;
  return object.isBuilding() && technoRules(object).wall && !technoRules(object).laserFence;
}

bool isGate(const GameObject& object) {
  if (object.isTerrain()) return static_cast<const data::TerrainRules&>(object.rules).gate;
  return object.isBuilding() && technoRules(object).gate;
}

// Rows of a building's foundation, counted from the back, that movers other
// than infantry cannot cross.
std::int32_t impassableRows(const GameObject& building) {
  const auto& rules = technoRules(building);
  const std::int32_t rows = building.getFoundation().height;
  // An explicit key wins even when it is 0. Without it a weapons factory leaves its last row open:
  // height 3 gives 2 blocked rows, where another building gives 3.
  if (rules.ini && rules.ini->has("NumberImpassableRows")) return std::int32_t(rules.numberImpassableRows);
  return rules.weaponsFactory ? rows - 1 : rows;
}

SpeedType speedTypeOf(const GameObject& unit) {
  return unit.isTechno() ? technoRules(unit).speedType : SpeedType::Foot;
}

}  // namespace

Terrain::Terrain(TileCollection& tiles, TileOccupation& occupation, const data::Rules& rules, data::TheaterKind theater,
                 BoundsCheck withinBounds)
    : tiles_(tiles),
      occupation_(occupation),
      rules_(rules),
      theater_(theater),
      withinBounds_(std::move(withinBounds)),
      laserFenceActive_([](const GameObject&) { return true; }),
      levels_(tiles.getMapSize().width, tiles.getMapSize().height) {
  for (int land = 0; land < 11; ++land)
    for (int speed = 0; speed < 8; ++speed)
      speedModifiers_[std::size_t(land)][std::size_t(speed)] =
          rules.getLandRules(LandType(land)).getSpeedModifier(SpeedType(speed));
  // All heights must be in place before the links are computed. Bridges already standing are
  // picked up here, because the subscription below reports later changes alone.
  for (const Tile* tile : tiles.getAll()) updateLevels(*tile);
  levels_.computeLinks();
  unsubscribe_ = occupation.onChange.subscribe([this](const TileOccupationChange& c) { onOccupationChange(c); });
}

Terrain::~Terrain() {
  if (unsubscribe_) unsubscribe_();
}

std::string Terrain::graphKey(SpeedType speedType, bool isInfantry) {
  return std::to_string(int(speedType)) + (isInfantry ? "_1" : "_0");
}

// Writes by index, so the tile must not be a placeholder with index -1.
void Terrain::updateLevels(const Tile& tile) {
  const std::size_t cell = std::size_t(tile.index);
  levels_.z[cell] = std::int16_t(tile.z);
  const Overlay* bridge = occupation_.getBridgeOnTile(tile);
  levels_.deck[cell] = bridge ? std::int16_t(tile.z + bridgeDeckElevation(bridge->overlayId)) : CellLevels::kNoDeck;
}

// --- passable speed and blockers -------------------------------------------------------

double Terrain::getPassableSpeed(const Tile& tile, SpeedType speedType, bool isInfantry, bool onBridge,
                                 std::span<GameObject* const> ignoredBlockers, bool ignoreObjects) const {
  if (!withinBounds_(tile)) return 0;
  std::optional<LandType> land = onBridge ? tile.onBridgeLandType : std::optional<LandType>(tile.landType);
  if (!land) return 0;
  const bool flying = speedType == SpeedType::Winged;
  const auto& objects = occupation_.getObjectsOnTile(tile);
  bool fence = false, activeFence = false, wall = false;
  for (const GameObject* object : objects) {
    if (isLaserFence(*object)) {
      fence = true;
      activeFence = activeFence || laserFenceActive_(*object);
    } else if (isOrdinaryWall(*object)) {
      wall = true;
    }
  }
  // This comes before ignoredBlockers is consulted, so naming the fence there does not open the
  // cell; only ignoreObjects skips the test.
  if (activeFence && !flying && !ignoreObjects) return 0;
  // The ground under a fence that is off (or that a flyer crosses) is what it
  // was before the fence stood there; a deck keeps its own land type.
  if (!onBridge && fence && (!activeFence || flying) && !wall) land = occupation_.getBaseLandType(tile);
  // Tracked movers are rated on the land beneath a wall, so that the wall object, through
  // isBlockerObject, decides whether they are stopped.
  if (!onBridge && speedType == SpeedType::Track && *land == LandType::Wall) land = occupation_.getBaseLandType(tile);
  const double speed = speedModifiers_[std::size_t(*land)][std::size_t(speedType)];
  // Impassable land settles the answer before blockers are looked at, so ignoring objects cannot
  // make it passable.
  if (speed == 0) return 0;
  if (!ignoreObjects) {
    for (const GameObject* object : objects) {
      if (std::find(ignoredBlockers.begin(), ignoredBlockers.end(), object) != ignoredBlockers.end()) continue;
      if (isBlockerObject(*object, tile, onBridge, speedType, isInfantry)) return 0;
    }
  }
  return speed;
}

bool Terrain::occupiesWholeCell(const GameObject& terrainObject) const {
  return static_cast<const data::TerrainRules&>(terrainObject.rules).getOccupiedSubCells(theater_).size() == 5;
}

// Decides by type whether one object closes the cell. Units and smudges never do, which keeps
// moving units out of the graphs, and a type not listed blocks by default.
bool Terrain::isBlockerObject(const GameObject& object, const Tile& tile, bool onBridge, SpeedType speedType,
                              bool isInfantry) const {
  switch (object.type) {
    case ObjectType::Aircraft:
    case ObjectType::Infantry:
    case ObjectType::Vehicle:
    case ObjectType::Smudge:
      return false;
    case ObjectType::Terrain:
      return !(isInfantry && !occupiesWholeCell(object));
    case ObjectType::Building: {
      const auto& rules = technoRules(object);
      // A fence is settled here alone, so the invisible, destroyed and IsPassable exceptions below
      // do not apply to it.
      if (rules.laserFence) return speedType != SpeedType::Winged && laserFenceActive_(object);
      // A gate is no blocker whatever its state, so the graphs run through it; findObstacles
      // reports it separately.
      if (rules.invisibleInGame || object.isDestroyed || rules.gate) return false;
      if (rules.ini && rules.ini->getBool("IsPassable", false)) return false;
      if (isInfantry || !object.position.tile) return true;
      // Rows are counted by ry from the building's own tile. With 2 impassable rows and that tile
      // at ry 20, cells at ry 20 and 21 block and ry 22 is open. Infantry never get this far: the
      // whole foundation stops them.
      return tile.ry - object.position.tile->ry < impassableRows(object);
    }
    case ObjectType::Overlay: {
      const auto& rules = overlayRules(object);
      const int id = static_cast<const Overlay&>(object).overlayId;
      // A high bridge blocks neither on its deck nor underneath. Another bridge overlay is exempt
      // just for movers on its deck; at ground level it goes on to the tests below.
      if (isBridgeOverlay(id) && (onBridge || isHighBridgeOverlay(id))) return false;
      if (rules.tiberium || rules.crate || isBridgePlaceholderOverlay(id)) return false;
      if (rules.crushable && (speedType == SpeedType::Track || speedType == SpeedType::Hover)) return false;
      return true;
    }
    default:
      return true;
  }
}

// Gives each object at most one kind, the first branch that fits. Static is tested ahead of
// Crushable and Gate, since those are meant for objects that isBlockerObject lets through.
std::vector<Obstacle> Terrain::findObstacles(const PathNode& node, const GameObject& unit) const {
  std::vector<Obstacle> found;
  if (!node.tile) return found;
  const SpeedType speedType = speedTypeOf(unit);
  const bool infantry = unit.isInfantry();
  const int wantedSubCell = unit.position.desiredSubCell;
  for (GameObject* object : occupation_.getGroundObjectsOnTile(*node.tile)) {
    if (object == &unit) continue;
    if (object->isUnit()) {
      const auto& other = static_cast<const Unit&>(*object);
      // A unit listed on a cell it does not stand on has reserved it.
      const bool standsHere = other.position.tile == node.tile;
      // A unit on the bridge does not hinder one beneath it. The level is compared just for units
      // standing here, so a reservation counts at both levels.
      if (standsHere && other.onBridge != node.onBridge) continue;
      if (infantry && other.isInfantry() && other.position.desiredSubCell != wantedSubCell) continue;
      found.push_back({object, ObstacleKind::Unit});
    } else if (isBlockerObject(*object, *node.tile, node.onBridge, speedType, infantry)) {
      found.push_back({object, ObstacleKind::Static});
    } else if ((speedType == SpeedType::Track || speedType == SpeedType::Hover) && object->rules.crushable) {
      found.push_back({object, ObstacleKind::Crushable});
    } else if (isGate(*object)) {
      found.push_back({object, ObstacleKind::Gate});
    } else if (infantry && object->isTerrain()) {
      const auto cells = static_cast<const data::TerrainRules&>(object->rules).getOccupiedSubCells(theater_);
      if (std::find(cells.begin(), cells.end(), wantedSubCell) != cells.end())
        found.push_back({object, ObstacleKind::TerrainObject});
    }
  }
  return found;
}

// --- graphs --------------------------------------------------------------------------------

void Terrain::computeNodes(PassabilityGraph& graph, SpeedType speedType, bool isInfantry, const Tile& tile) const {
  const bool ground = getPassableSpeed(tile, speedType, isInfantry, false) > 0;
  const bool deck = tile.onBridgeLandType && getPassableSpeed(tile, speedType, isInfantry, true) > 0;
  graph.setNodes(tile.index, ground, deck);
}

void Terrain::computeAllPassabilityGraphs() {
  for (const Tile* tile : tiles_.getAll()) updateLevels(*tile);
  for (int speed = 0; speed < 7; ++speed)
    for (bool infantry : {false, true})
      graphs_[std::size_t(graphIndex(SpeedType(speed), infantry))] =
          std::make_unique<PassabilityGraph>(levels_, scratch_);
  // Cell by cell; most cells hold nothing and need only their land's speeds.
  for (const Tile* tile : tiles_.getAll()) {
    if (!withinBounds_(*tile)) continue;
    // This shortcut must agree with getPassableSpeed for an empty cell, including the tracked rule
    // for walls. Without objects the infantry flag makes no difference, so both graphs get the
    // same node.
    if (occupation_.getObjectsOnTile(*tile).empty() && !tile->onBridgeLandType) {
      for (int speed = 0; speed < 7; ++speed) {
        LandType land = tile->landType;
        if (speed == int(SpeedType::Track) && land == LandType::Wall) land = occupation_.getBaseLandType(*tile);
        const bool ground = speedModifiers_[std::size_t(land)][std::size_t(speed)] > 0;
        if (!ground) continue;
        graphs_[std::size_t(graphIndex(SpeedType(speed), false))]->setNodes(tile->index, true, false);
        graphs_[std::size_t(graphIndex(SpeedType(speed), true))]->setNodes(tile->index, true, false);
      }
      continue;
    }
    // Undoes graphIndex: index 5 is speed type 2 with the infantry flag set.
    for (int index = 0; index < kGraphCount; ++index)
      computeNodes(*graphs_[std::size_t(index)], SpeedType(index / 2), index % 2 == 1, *tile);
  }
  for (auto& graph : graphs_) graph->computeIslands();
  built_ = true;
}

// References returned by getPassabilityGraph die here. Pending dirty marks go with the graphs,
// which loses nothing, since the next build reads the cells afresh.
void Terrain::clearPassabilityGraphs() {
  for (auto& graph : graphs_) graph.reset();
  built_ = false;
}

// Recomputes the marked cells of one graph from the state as it is now, not as it was when they
// were marked. The graph must already exist, so getPassabilityGraph builds first.
void Terrain::bringUpToDate(int index) {
  PassabilityGraph& graph = *graphs_[std::size_t(index)];
  if (!graph.isDirty()) return;
  const SpeedType speedType = SpeedType(index / 2);
  const bool infantry = index % 2 == 1;
  const bool levelsChanged = graph.takeLevelsChanged();
  const std::int32_t width = levels_.width;
  std::vector<PassabilityGraph::CellNodes> cells;
  for (std::int32_t cell : graph.takeDirty()) {
    // Reverses the tile index: with width 100, cell 205 is rx 5, ry 2.
    const Tile* tile = tiles_.getByMapCoords(cell % width, cell / width);
    if (!tile) continue;
    const bool ground = getPassableSpeed(*tile, speedType, infantry, false) > 0;
    const bool deck = tile->onBridgeLandType && getPassableSpeed(*tile, speedType, infantry, true) > 0;
    cells.push_back({cell, ground, deck});
  }
  graph.updateCells(cells, levelsChanged);
}

// Only the requested graph is updated; the others keep their marks until they are asked for.
const PassabilityGraph& Terrain::getPassabilityGraph(SpeedType speedType, bool isInfantry) {
  if (!hasGraphFor(speedType))
    throw std::invalid_argument("No passability graph for speed type " + std::to_string(int(speedType)));
  if (!built_) computeAllPassabilityGraphs();
  const int index = graphIndex(speedType, isInfantry);
  bringUpToDate(index);
  return *graphs_[std::size_t(index)];
}

// Without graphs there is nothing to mark, as a later build reads the current state. Levels are
// not refreshed here, so a bridge change has to come through the occupation.
void Terrain::invalidateTiles(std::span<Tile* const> tiles) {
  if (!built_) return;
  for (Tile* tile : tiles) {
    if (!tile || tile->index < 0) continue;
    for (auto& graph : graphs_) graph->markDirty(tile->index);
  }
}

void Terrain::onOccupationChange(const TileOccupationChange& change) {
  const GameObject& object = change.object;
  if (object.isUnit() || object.isSmudge()) return;
  const bool bridge = object.isOverlay() && isBridgeOverlay(static_cast<const Overlay&>(object).overlayId);
  if (bridge) {
    for (const Tile* tile : change.tiles)
      if (tile->index >= 0) updateLevels(*tile);
  }
  if (!built_) return;
  const bool partialTree = object.isTerrain() && !occupiesWholeCell(object);
  for (int index = 0; index < kGraphCount; ++index) {
    // Odd indexes are the infantry graphs.
    if (partialTree && index % 2 == 1) continue;
    PassabilityGraph& graph = *graphs_[std::size_t(index)];
    if (bridge) graph.markLevelsChanged();
    for (const Tile* tile : change.tiles)
      if (tile->index >= 0) graph.markDirty(tile->index);
  }
}

bool Terrain::areInSameMovementZone(const Tile& a, const Tile& b, SpeedType speedType, bool onBridgeA, bool onBridgeB,
                                    bool isInfantry) {
  // This test and the next two answer true without consulting a graph, so true does not prove that
  // a route exists.
  if (&a == &b) return true;
  if (!hasGraphFor(speedType) || !withinBounds_(a) || !withinBounds_(b)) return true;
  if (a.index < 0 || b.index < 0) return true;
  const PassabilityGraph& graph = getPassabilityGraph(speedType, isInfantry);
  const std::int32_t islandA = graph.getIsland({a.index, onBridgeA ? NodeLayer::Deck : NodeLayer::Ground});
  const std::int32_t islandB = graph.getIsland({b.index, onBridgeB ? NodeLayer::Deck : NodeLayer::Ground});
  // Island 0 means no node, so two cells that are both closed to the mover do not match: 0 and 0
  // give false, 3 and 3 give true.
  return islandA != 0 && islandA == islandB;
}

std::vector<PathNode> Terrain::computePath(SpeedType, bool, const Tile&, bool, const Tile&, bool, const PathOptions&) {
  throw std::logic_error("Path search is not built yet");
}

}  // namespace kestrum::sim
