#pragma once
// ObjectPosition: where an object is.
//
// Model
// - `tile` is the object's cell (for a building, the corner cell of its
//   footprint); the tile offset is the point inside that cell in leptons
//   (0..256 along each edge; a sub-cell's point when the object stands on
//   one); `centerOffset` is added on top: for buildings half the footprint
//   beyond the first cell, ((w - 1) * 128, (h - 1) * 128), so that a
//   building's world position is its footprint centre; 0 for everything else.
// - Height: either `tileElevation` height levels above the ground (the ground
//   follows the cell's ramp at the tile offset), or, for objects in flight, an
//   absolute world height (`absoluteWorldHeight`).
// - worldPosition is kept current: x = rx * 256 + offset x + centre x,
//   z = ry * 256 + offset y + centre y, y = the height in world units.
// - Every move signals onPositionChange { tileChanged } after worldPosition is
//   updated; tileChanged says whether the cell is a different one. Listeners
//   (tile occupation, the techno index) react to it; the position itself knows
//   nothing of occupation.
// - A position detached from a map (attach not called) treats every cell as
//   flat and cannot resolve coordinates to cells: moveToTileCoords,
//   moveToLeptons and moveByLeptons need an attached map ("Position is not
//   attached to a map" otherwise).
#include <cstdint>
#include <optional>

#include "sim/game/event_dispatcher.h"
#include "sim/math/vector.h"

namespace kestrum::sim {

class Tile;
class TileCollection;

struct PositionChange {
  bool tileChanged = false;
};

class ObjectPosition {
 public:
  ObjectPosition() = default;
  ObjectPosition(const ObjectPosition&) = delete;
  ObjectPosition& operator=(const ObjectPosition&) = delete;

  // Binds the position to the map's cells (the factory does this).
  void attach(const TileCollection& tiles);
  bool isAttached() const { return tiles_ != nullptr; }

  Tile* tile = nullptr;
  Vector2 centerOffset{};
  int desiredSubCell = 0;

  Vector3 worldPosition{};
  EventDispatcher<PositionChange> onPositionChange;

  Vector2 getTileOffset() const { return tileOffset_; }
  double tileElevation() const { return tileElevation_; }
  const std::optional<double>& absoluteWorldHeight() const { return absoluteWorldHeight_; }

  // The sub-cell's point of `cell` (subCell 0..4; others throw std::out_of_range).
  void moveToTileCell(Tile& cell, int subCell = 0);
  // Fractional map coordinates: the cell is (floor x, floor y), the rest the
  // offset. A cell that does not exist throws std::range_error
  // "Attempted move to a non-existent tile: [x,y]" unless placeholders are
  // allowed (then a detached placeholder cell stands in).
  void moveToTileCoords(double x, double y, bool allowPlaceholders = false);
  // Absolute ground coordinates in leptons (world x and z without the centre
  // offset); same rule for missing cells.
  void moveToLeptons(Vector2 leptons, bool allowPlaceholders = false);
  void moveByLeptons(double dx, double dy, bool allowPlaceholders = false);
  // Also changes the height: the object then holds an absolute world height.
  void moveByLeptons3(Vector3 delta, bool allowPlaceholders = false);

  void setTileElevation(double levels);
  void setAbsoluteWorldHeight(std::optional<double> height);

  // Puts back a saved position in one step: cell, offset, sub-cell and
  // height; signals onPositionChange once.
  void restore(Tile& cell, Vector2 offset, int subCell, double tileElevation, std::optional<double> absoluteHeight);

  // The ground point in leptons (world x and z without the centre offset).
  Vector2 getGroundLeptons() const;

 private:
  void recompute(bool tileChanged);
  void place(Tile& cell, Vector2 offset);
  double groundHeightLevels() const;

  const TileCollection* tiles_ = nullptr;
  double (*heightAt_)(const TileCollection&, const Tile&, double, double) = nullptr;
  Vector2 tileOffset_{};
  double tileElevation_ = 0;
  std::optional<double> absoluteWorldHeight_;
};

}  // namespace kestrum::sim
