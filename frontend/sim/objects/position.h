#pragma once
// Where an object is: its cell, the lepton offset inside it, the centre
// offset of its footprint, the desired sub-cell, and either a height above the
// cell (tileElevation, in height levels, following the cell's ramp) or an
// absolute world height. worldPosition is kept current; every change signals
// onPositionChange { tileChanged }.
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
  ObjectPosition();

  // Set once the object belongs to a map (the factory does this).
  void attach(const TileCollection& tiles);

  Tile* tile = nullptr;
  Vector2 centerOffset{};  // buildings: half the foundation in leptons
  int desiredSubCell = 0;
  double tileElevation = 0;
  std::optional<double> absoluteWorldHeight;

  Vector3 worldPosition{};
  EventDispatcher<PositionChange> onPositionChange;

  Vector2 getTileOffset() const { return tileOffset_; }
  void moveToTileCell(Tile& cell, int subCell = 0);
  void moveToTileCoords(double x, double y, bool allowPlaceholders = false);
  void moveToLeptons(Vector2 leptons);
  void moveByLeptons(double dx, double dy);
  void moveByLeptons3(Vector3 delta);

 private:
  void recompute(bool tileChanged);

  const TileCollection* tiles_ = nullptr;
  Vector2 tileOffset_{};
};

}  // namespace kestrum::sim
