#pragma once
// MapBounds: the playable and buildable rectangles of a map, in display
// coordinates (dx across, dy down, one height level lifting a cell by one
// row on screen).
//
// Model and invariants
// - The full size is twice the map file's Size. The local rectangle comes
//   from the map file's LocalSize: x moved to at least 2 and the width cut
//   to fit, then doubled, 4 rows higher, and its height cut at the map's
//   bottom edge less the cutoff (max(9, the cells' cutoff height)).
// - The buildable rectangle is the local one less 4 rows at the top, 4 at
//   the bottom and 2 columns at the right. A cell is within bounds when its
//   screen point (dx, dy - z) lies in the buildable rectangle, edges included.
// - A world position is within the hard bounds when its point in display
//   units lies in the clamped full rectangle.
// - The local rectangle only grows (updateLocalSize); every change is
//   signalled on onLocalSizeChange, which discards the passability graphs.
#include <cstdint>

#include "sim/game/event_dispatcher.h"
#include "sim/map/tile_collection.h"
#include "sim/math/vector.h"

namespace kestrum::data {
struct MapRect;
class MapFile;
}  // namespace kestrum::data

namespace kestrum::sim {

struct BoundsRect {
  double x = 0, y = 0, width = 0, height = 0;
  bool contains(double px, double py) const { return px >= x && px <= x + width && py >= y && py <= y + height; }
};

class MapBounds {
 public:
  // fromMapFile: the map file's Size and LocalSize; `tiles` gives the cutoff
  // height and the cells clamping walks through (it must outlive the bounds).
  MapBounds(const data::MapFile& map, const TileCollection& tiles);

  TileRect getFullSize() const { return fullSize_; }
  TileRect getLocalSize() const { return localSize_; }
  TileRect getBuildableRect() const { return buildable_; }
  BoundsRect getClampedFullSize() const { return clampedFull_; }

  bool isWithinBounds(const Tile& tile) const;
  // The world position's (x, z) against the clamped full rectangle.
  bool isWithinHardBounds(const Vector3& worldPosition) const;
  // The cell within bounds that is seen at the clamped screen point of
  // `tile`. Throws std::runtime_error "Exceeded max elevation while trying
  // to clamp tile to map bounds" when none is found.
  Tile& clampWithinBounds(const Tile& tile) const;

  // A new LocalSize (map file units). One that does not contain the current
  // rectangle is refused with the warning "New map limits must be outside old
  // limits. Skipping." and false; otherwise the rectangles change and
  // onLocalSizeChange fires.
  bool updateLocalSize(const data::MapRect& localSize);
  EventDispatcher<> onLocalSizeChange;

  MapBounds(const MapBounds&) = delete;
  MapBounds& operator=(const MapBounds&) = delete;

 private:
  TileRect localFromMapFile(const data::MapRect& localSize) const;
  void setLocal(TileRect local);

  const TileCollection* tiles_;
  MapSize mapFileSize_;
  TileRect fullSize_, localSize_, buildable_;
  BoundsRect clampedFull_;
};

}  // namespace kestrum::sim
