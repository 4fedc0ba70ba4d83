/*
 * Keeps an object's cell, offset and height, and derives worldPosition from them. Moves end in
 * place, which stores cell and offset before recompute updates worldPosition and signals
 * listeners. The height setters call recompute directly, and only once a cell is set.
 */
#include "sim/objects/position.h"

#include <stdexcept>

#include "sim/map/coords.h"
#include "sim/map/tile.h"

namespace kestrum::sim {

void ObjectPosition::moveToTileCell(Tile& cell, int subCell) {
  // Looked up first, so an out-of-range sub-cell throws before anything changes.
  const Vector2 offset = Coords::subCellOffset(subCell);
  desiredSubCell = subCell;
  place(cell, offset);
}

void ObjectPosition::moveByLeptons(double dx, double dy, bool allowPlaceholders) {
  const Vector2 ground = getGroundLeptons();
  moveToLeptons({ground.x + dx, ground.y + dy}, allowPlaceholders);
}

void ObjectPosition::moveByLeptons3(Vector3 delta, bool allowPlaceholders) {
  // The height first, so that the one change signal carries both.
  absoluteWorldHeight_ = worldPosition.y + delta.y;
  moveByLeptons(delta.x, delta.z, allowPlaceholders);
}

void ObjectPosition::setTileElevation(double levels) {
  tileElevation_ = levels;
  if (tile) recompute(false);
}

void ObjectPosition::setAbsoluteWorldHeight(std::optional<double> height) {
  absoluteWorldHeight_ = height;
  if (tile) recompute(false);
}

// Writes the fields directly because the height setters would each signal when a cell is already
// set.
void ObjectPosition::restore(Tile& cell, Vector2 offset, int subCell, double tileElevation,
                             std::optional<double> absoluteHeight) {
  desiredSubCell = subCell;
  tileElevation_ = tileElevation;
  absoluteWorldHeight_ = absoluteHeight;
  place(cell, offset);
}

Vector2 ObjectPosition::getGroundLeptons() const {
  if (!tile) return tileOffset_;
  return {tile->rx * Coords::LEPTONS_PER_TILE + tileOffset_.x, tile->ry * Coords::LEPTONS_PER_TILE + tileOffset_.y};
}

void ObjectPosition::place(Tile& cell, Vector2 offset) {
  // Compared before tile is overwritten; a first placement counts as a change.
  const bool tileChanged = tile != &cell;
  tile = &cell;
  tileOffset_ = offset;
  recompute(tileChanged);
}

double ObjectPosition::groundHeightLevels() const {
  // Without a map, or on a placeholder, the cell's flat z is used.
  if (!tiles_ || !heightAt_ || tile->placeholder) return tile->z;
  return heightAt_(*tiles_, *tile, tileOffset_.x / Coords::LEPTONS_PER_TILE, tileOffset_.y / Coords::LEPTONS_PER_TILE);
}

void ObjectPosition::recompute(bool tileChanged) {
  const Vector2 ground = getGroundLeptons();
  // With rx 10, offset 128 and centre 128, x is 2560 + 128 + 128 = 2816.
  worldPosition.x = ground.x + centerOffset.x;
  worldPosition.z = ground.y + centerOffset.y;
  worldPosition.y =
      absoluteWorldHeight_ ? *absoluteWorldHeight_ : Coords::tileHeightToWorld(groundHeightLevels() + tileElevation_);
  onPositionChange.dispatch(PositionChange{tileChanged});
}

}  // namespace kestrum::sim
