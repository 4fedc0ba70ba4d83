#pragma once
// Terrain: where movers can go. Holds the passability graphs (one per speed
// type and infantry flag), answers how fast a mover crosses a cell, which
// objects block it, and whether two cells are connected.
//
// Model
// - Graphs: one per (speed type, infantry flag) for every speed type but
//   Winged (flyers need none), keyed "<speed type>_<1 or 0>" ("2_0" for
//   wheeled non-infantry). A graph has a ground node for every cell the
//   mover can stand on and a deck node ("<rx>_<ry>_bridge") where a bridge
//   stands and its deck is passable; links and island ids are described in
//   passability_graph.h.
// - Graphs are built by computeAllPassabilityGraphs (the game does this
//   when it initialises) or on first use, and discarded by
//   clearPassabilityGraphs (a change of the playable bounds).
// - Updates are lazy. Terrain listens to the tile occupation: when objects
//   that can change passability (anything but units and smudges) arrive on
//   or leave cells, those cells are marked in every graph (a tree that
//   occupies only part of a cell never blocks infantry, so only the
//   non-infantry graphs are marked for it). The next use of a graph
//   recomputes the nodes of its marked cells and brings its island ids up
//   to date (PassabilityGraph::updateCells). invalidateTiles marks cells by
//   hand, for state the occupation does not see (a laser fence switching on
//   or off, a building turning into rubble).
// - Rules read: land speed multipliers (the land sections), Wall, Tiberium,
//   Crate, Crushable, Land on overlays; Wall, Gate, LaserFence,
//   InvisibleInGame, NumberImpassableRows, WeaponsFactory, IsPassable on
//   buildings; terrain occupation bits for the map's theater.
#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <span>
#include <string>
#include <vector>

#include "data/rules/rules_enums.h"
#include "sim/game/event_dispatcher.h"
#include "sim/map/passability_graph.h"
#include "sim/map/tile_collection.h"

namespace kestrum::data {
class Rules;
}

namespace kestrum::sim {

class GameObject;
class TileOccupation;
struct TileOccupationChange;

using data::SpeedType;

// A place a mover can be: a cell, on its ground or on the bridge deck above it.
struct PathNode {
  Tile* tile = nullptr;
  bool onBridge = false;
  bool operator==(const PathNode&) const = default;
};

// Why an object on a cell is in a mover's way.
enum class ObstacleKind : std::int8_t {
  Static = 0,         // a blocker (isBlockerObject)
  Unit = 1,           // a unit standing there at the same level, or one that reserved the cell
  Crushable = 2,      // a crushable object, for tracked and hover movers
  TerrainObject = 3,  // a tree in the sub-cell an infantry wants
  Gate = 4,
};

struct Obstacle {
  GameObject* object = nullptr;
  ObstacleKind kind = ObstacleKind::Static;
};

struct PathOptions {
  double maxExpandedNodes = -1;  // -1 for no limit
  bool bestEffort = true;
  std::vector<Tile*> excludeTiles;
  std::vector<GameObject*> ignoredBlockers;
};

class Terrain {
 public:
  using BoundsCheck = std::function<bool(const Tile&)>;
  using LaserFenceCheck = std::function<bool(const GameObject&)>;

  // `withinBounds` is the playable-bounds test of the map.
  Terrain(TileCollection& tiles, TileOccupation& occupation, const data::Rules& rules, data::TheaterKind theater,
          BoundsCheck withinBounds);
  ~Terrain();
  Terrain(const Terrain&) = delete;
  Terrain& operator=(const Terrain&) = delete;

  static std::string graphKey(SpeedType speedType, bool isInfantry);
  static bool hasGraphFor(SpeedType speedType) { return speedType != SpeedType::Winged; }

  void computeAllPassabilityGraphs();
  bool hasPassabilityGraphs() const { return built_; }
  void clearPassabilityGraphs();
  // The graph brought up to date (built first if there are none). Throws
  // std::invalid_argument for Winged, which has no graph.
  const PassabilityGraph& getPassabilityGraph(SpeedType speedType, bool isInfantry);

  // Whether a laser fence section is switched on. Until the laser fence
  // runtime sets its own, every spawned section counts as active.
  void setLaserFenceCheck(LaserFenceCheck check) { laserFenceActive_ = std::move(check); }

  // The land speed multiplier for the mover on the cell (0: impassable).
  double getPassableSpeed(const Tile& tile, SpeedType speedType, bool isInfantry, bool onBridge,
                          std::span<GameObject* const> ignoredBlockers = {}, bool ignoreObjects = false) const;
  bool isBlockerObject(const GameObject& object, const Tile& tile, bool onBridge, SpeedType speedType,
                       bool isInfantry) const;
  // What stands in `unit`'s way on the node (the unit itself excluded).
  std::vector<Obstacle> findObstacles(const PathNode& node, const GameObject& unit) const;
  // Same island in the graph of (speedType, isInfantry). Cells outside the
  // bounds, the same cell twice (whatever the bridge levels), and speed
  // types without a graph count as the same zone; otherwise a cell without a
  // node for the mover is in no zone.
  bool areInSameMovementZone(const Tile& a, const Tile& b, SpeedType speedType, bool onBridgeA, bool onBridgeB,
                             bool isInfantry = false);
  // The path search (destination first). Not built yet: throws std::logic_error.
  std::vector<PathNode> computePath(SpeedType speedType, bool isInfantry, const Tile& from, bool fromOnBridge,
                                    const Tile& to, bool toOnBridge, const PathOptions& options = {});

  void invalidateTiles(std::span<Tile* const> tiles);

  const CellLevels& levels() const { return levels_; }

 private:
  static constexpr int kGraphCount = 14;  // speed types 0..6, infantry flag 0 and 1
  static int graphIndex(SpeedType speedType, bool isInfantry) { return int(speedType) * 2 + (isInfantry ? 1 : 0); }

  void onOccupationChange(const TileOccupationChange& change);
  void updateLevels(const Tile& tile);
  void computeNodes(PassabilityGraph& graph, SpeedType speedType, bool isInfantry, const Tile& tile) const;
  void bringUpToDate(int index);
  bool occupiesWholeCell(const GameObject& terrainObject) const;

  TileCollection& tiles_;
  TileOccupation& occupation_;
  const data::Rules& rules_;
  data::TheaterKind theater_;
  BoundsCheck withinBounds_;
  LaserFenceCheck laserFenceActive_;
  std::array<std::array<double, 8>, 11> speedModifiers_{};  // [land type][speed type]
  CellLevels levels_;
  std::shared_ptr<GraphScratch> scratch_ = std::make_shared<GraphScratch>();
  std::array<std::unique_ptr<PassabilityGraph>, kGraphCount> graphs_;
  bool built_ = false;
  Unsubscribe unsubscribe_;
};

}  // namespace kestrum::sim
