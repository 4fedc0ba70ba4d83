#pragma once
// TileOccupation: for each cell, the objects whose foundation covers it, in
// the order they arrived, and the land types that follow from them.
//
// Model
// - A cell holds each object at most once; occupying again keeps its place.
//   occupyTileRange / unoccupyTileRange act on every cell of the object's
//   foundation from the given corner cell (1 x 1 for everything but
//   buildings); the single-cell forms act on one cell (units that reserve the
//   cells ahead of them use these).
// - Land type upkeep, after every change of a cell: a cell whose land type
//   was Rock when the map was built stays Rock; otherwise its land type is
//   that loaded land type, overridden by the first occupying object that is
//   a wall (an overlay or building with Wall) -> Wall, a tiberium overlay ->
//   Tiberium, or an overlay with a land type other than Clear that is not a
//   bridge or a placeholder -> that land type. onBridgeLandType is Road under
//   a high bridge, the bridge overlay's own land type under a low bridge, and
//   none without a bridge.
// - onChange fires after every operation, once, with the cells touched, the
//   object and the kind ("added", "removed", "refreshed"); the passability
//   graphs listen to it.
// - Objects are not owned; the Game keeps them alive while they occupy cells.
#include <cstdint>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "data/rules/state_value.h"
#include "sim/game/event_dispatcher.h"
#include "sim/map/tile_collection.h"

namespace kestrum::sim {

class GameObject;
class Overlay;

enum class OccupationChangeType : std::int8_t { Added = 0, Removed = 1, Refreshed = 2 };
std::string_view occupationChangeTypeName(OccupationChangeType type);

struct TileOccupationChange {
  const std::vector<Tile*>& tiles;
  GameObject& object;
  OccupationChangeType type;
};

// Which objects of a cell a question is about.
enum class LayerType : std::int8_t { Ground = 0, Air = 1, All = 2 };

class TileOccupation {
 public:
  explicit TileOccupation(TileCollection& tiles);
  TileOccupation(const TileOccupation&) = delete;
  TileOccupation& operator=(const TileOccupation&) = delete;

  void occupyTileRange(Tile& corner, GameObject& object);
  void unoccupyTileRange(Tile& corner, GameObject& object);
  void occupySingleTile(Tile& tile, GameObject& object);
  void unoccupySingleTile(Tile& tile, GameObject& object);
  // Recomputes the land type of the cells the object covers from `corner`
  // (after it changed, e.g. a wall's or ore's state) and signals "refreshed".
  void refreshTile(Tile& corner, GameObject& object);
  // The existing cells of the object's foundation from `corner`, row by row.
  std::vector<Tile*> calculateTilesForGameObject(const Tile& corner, const GameObject& object) const;

  bool isTileOccupiedBy(const Tile& tile, const GameObject& object) const;
  const std::vector<GameObject*>& getObjectsOnTile(const Tile& tile) const;
  // Everything except units in the Air zone.
  std::vector<GameObject*> getGroundObjectsOnTile(const Tile& tile) const;
  // Units in the Air zone.
  std::vector<GameObject*> getAirObjectsOnTile(const Tile& tile) const;
  // Throws std::invalid_argument "Unhandled layer type \"<n>\"" for a layer
  // other than Ground, Air and All.
  std::vector<GameObject*> getObjectsOnTileByLayer(const Tile& tile, LayerType layer) const;
  // The first bridge overlay (low or high, not a placeholder) on the cell.
  Overlay* getBridgeOnTile(const Tile& tile) const;
  // With groundLevel, the zone of the cell's own land type; otherwise of the
  // on-bridge land type where a bridge stands, else of the cell's own.
  ZoneType getTileZone(const Tile& tile, bool groundLevel = false) const;
  // Cells that hold no object, in storage order.
  std::vector<Tile*> getEmptyTiles() const;

  // The land type the cell had when the map was built (before objects).
  LandType getBaseLandType(const Tile& tile) const;

  EventDispatcher<const TileOccupationChange&> onChange;

  // World state held here: the land types objects gave the cells (which
  // object decides a cell depends on arrival order, which a restored save
  // does not reproduce). The hash covers every cell's land type and deck
  // land type in storage order; the captured state lists the cells whose
  // land type differs from the map as built or that have a deck
  // ({version 1, landTypes: [[cell index, land, deck land or -1], ...]}).
  // restoreState checks the whole record first ("Invalid tile occupation
  // state: ...", "Unsupported tile occupation state version: ...") and then
  // gives every cell its loaded land type and the listed ones theirs; call
  // it after the objects are back on their cells.
  std::uint32_t getHash() const;
  data::StateValue captureState() const;
  void restoreState(const data::StateValue& state);

 private:
  std::vector<GameObject*>& slot(const Tile& tile);
  const std::vector<GameObject*>* findSlot(const Tile& tile) const;
  void updateLandType(Tile& tile);
  void dispatch(const std::vector<Tile*>& tiles, GameObject& object, OccupationChangeType type);

  TileCollection& tiles_;
  std::vector<std::vector<GameObject*>> byCell_;
  std::vector<LandType> baseLandTypes_;
  // Cells just off the map (placeholders); looked up only, never iterated.
  std::unordered_map<const Tile*, std::vector<GameObject*>> offMap_;
};

}  // namespace kestrum::sim
