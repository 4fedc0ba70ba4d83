/*
 * Keeps a grid with one slot per map cell for the bridge pieces, links neighbouring pieces into
 * chains, and rewrites each overlay's id or value from the state of its chain. At map load the raw
 * overlays go through prepareMapOverlays, addPiece then runs for each bridge overlay,
 * findAndAssignSpecs pairs the heads into specs, and findPlaceholders reads both. Later, health
 * changes and removals refresh only the piece concerned and its direct neighbours. Pieces and
 * specs refer to each other's data by raw pointer, so both are held by unique_ptr to keep their
 * addresses fixed.
 */
#include "sim/map/bridges.h"

#include <map>
#include <stdexcept>
#include <utility>

#include "base/log.h"
#include "data/maps/map_file.h"
#include "data/theaters/tile_sets.h"
#include "sim/map/bridge_overlay_ids.h"
#include "sim/map/map_bounds.h"
#include "sim/map/tile_finders.h"
#include "sim/map/tile_occupation.h"
#include "sim/objects/health_trait.h"
#include "sim/objects/techno.h"

namespace kestrum::sim {
namespace {

using data::theaters::HighBridgeHeadType;

constexpr int kLowWoodBase = 74, kLowConcreteBase = 205;
constexpr int kHighConcreteBase = 24, kHighWoodBase = 237;
// Offsets within a low range.
constexpr int kStartHeadX = 20, kStartHeadY = 22, kEndHeadX = 18, kEndHeadY = 24, kAlongYFrames = 9;
// Middle frames.
constexpr int kIntact = 0, kPrevDamaged = 4, kNextDamaged = 5, kDamaged = 6, kPrevMissing = 7, kNextMissing = 8;

// Expects a low-bridge id: 209 gives 205 and an offset of 4, while 94 gives 74 and an offset of
// 20.
int lowBase(int id) { return id >= kLowConcreteBase ? kLowConcreteBase : kLowWoodBase; }

std::string cellText(const Tile& tile) { return std::to_string(tile.rx) + "," + std::to_string(tile.ry); }

// A missing piece, or one whose overlay has no health trait, counts as undamaged; exactly 50
// already counts as damaged.
bool isDamaged(const BridgePiece* piece) {
  if (!piece) return false;
  const auto* health = piece->object->traits.find<HealthTrait>();
  return health && health->getHealth() <= 50;
}

// The middle frame of a piece from its own and its neighbours' state.
int middleFrame(const BridgePiece& piece) {
  // The order of the tests sets the priority: the piece's own damage hides a missing neighbour,
  // and a missing neighbour hides damage on the other side. A healthy piece with no neighbours at
  // all gets 7, because the previous side is tested first.
  if (isDamaged(&piece)) return kDamaged;
  if (!piece.prev) return kPrevMissing;
  if (!piece.next) return kNextMissing;
  const bool prev = isDamaged(piece.prev), next = isDamaged(piece.next);
  if (prev && next) return kDamaged;
  if (prev) return kPrevDamaged;
  if (next) return kNextDamaged;
  return kIntact;
}

}  // namespace

bool isLowBridgeAlongX(int overlayId) {
  const int offset = overlayId - lowBase(overlayId);
  return (offset >= 0 && offset <= 8) || (offset >= 18 && offset <= 21);
}

bool isBridgeAlongX(int overlayId) {
  if (isHighBridgeOverlay(overlayId)) return overlayId == kHighConcreteBase || overlayId == kHighWoodBase;
  return isLowBridgeAlongX(overlayId);
}

BridgeHeadType lowBridgeHeadType(int overlayId) {
  if (!isLowBridgeOverlay(overlayId)) return BridgeHeadType::None;
  const int offset = overlayId - lowBase(overlayId);
  // The start range lies inside the head range 18..25, so it has to be tested first. Id 94 (74 +
  // 20) is a start head, and id 92 (74 + 18) falls through to the end head.
  if (offset >= 20 && offset <= 23) return BridgeHeadType::Start;
  if (offset >= 18 && offset <= 25) return BridgeHeadType::End;
  return BridgeHeadType::None;
}

BridgeType bridgeTypeOf(int overlayId) {
  // The comparison flips between the classes: among high ids wood has the larger numbers (237
  // against 24), among low ids concrete has (205 against 74).
  if (isHighBridgeOverlay(overlayId)) return overlayId >= kHighWoodBase ? BridgeType::Wood : BridgeType::Concrete;
  return overlayId >= kLowConcreteBase ? BridgeType::Concrete : BridgeType::Wood;
}

int placeholderOverlayId(BridgeType type, bool alongX) {
  return (type == BridgeType::Wood ? 100 : 231) + (alongX ? 0 : 1);
}

// Height class and axis are read from the overlay's current id on each call, so any code that
// changes the id must keep both, or the links to the neighbours no longer fit.
bool BridgePiece::isHigh() const { return isHighBridgeOverlay(object->overlayId); }
bool BridgePiece::alongX() const { return isBridgeAlongX(object->overlayId); }
Tile& BridgePiece::tile() const { return *object->position.tile; }

Bridges::Bridges(const TileCollection& tiles, const MapBounds& bounds, const TileOccupation& occupation,
                 const data::theaters::TileSets& tileSets)
    : tiles_(tiles), bounds_(bounds), occupation_(occupation), tileSets_(tileSets) {
  const MapSize size = tiles.getMapSize();
  // One empty slot per cell, addressed by Tile::index. The store is not resized afterwards.
  pieceStore_.resize(static_cast<std::size_t>(size.width) * static_cast<std::size_t>(size.height));
}

Bridges::~Bridges() = default;

// --- map load ------------------------------------------------------------------

std::vector<data::MapOverlay> Bridges::prepareMapOverlays(const std::vector<data::MapOverlay>& overlays) {
  // Holds pointers into the input vector, for neighbour lookups only. If two overlays share a
  // cell, the later one is what a neighbour sees, though both still pass through the loop below.
  std::map<std::pair<int, int>, const data::MapOverlay*> byCell;
  for (const auto& o : overlays) byCell[{o.rx, o.ry}] = &o;
  const auto at = [&](int rx, int ry) -> const data::MapOverlay* {
    const auto it = byCell.find({rx, ry});
    return it == byCell.end() ? nullptr : it->second;
  };
  std::vector<data::MapOverlay> out;
  out.reserve(overlays.size());
  for (const auto& o : overlays) {
    if (isLowBridgeOverlay(o.id) && o.value == 1) {
      const bool x = isLowBridgeAlongX(o.id);
      const auto* prev = x ? at(o.rx - 1, o.ry) : at(o.rx, o.ry - 1);
      const auto* next = x ? at(o.rx + 1, o.ry) : at(o.rx, o.ry + 1);
      // The test reads the neighbours' input values, not the rewritten ones in the result, so the
      // order of the overlays does not matter. An overlay along x at (10,5) with value 1 stays if
      // (9,5) is a low bridge with value 0 or (11,5) one with value 2.
      const bool segment = (prev && isLowBridgeOverlay(prev->id) && prev->value == 0) ||
                           (next && isLowBridgeOverlay(next->id) && next->value == 2);
      if (!segment) {
        logWarning("Invalid bridge segment @" + std::to_string(o.rx) + "," + std::to_string(o.ry) + ". Skipping.");
        continue;
      }
      out.push_back({o.id, 0, o.rx, o.ry});
    } else if (isHighBridgeOverlay(o.id)) {
      const bool x = isBridgeAlongX(o.id);
      out.push_back({o.id, o.value, x ? o.rx : o.rx - 1, x ? o.ry - 1 : o.ry});
    } else {
      out.push_back(o);
    }
  }
  return out;
}

// The low bridges are found through their pieces, so the overlays must have been added first.
// Specs are appended without clearing the list, which makes this a single call per map.
void Bridges::findAndAssignSpecs() {
  for (Tile* tile : tiles_.getAll()) {
    const BridgePiece* start = getPieceAtTile(*tile);
    if (!start || start->isHigh() || start->headType != BridgeHeadType::Start) continue;
    // A low bridge may be as long as the map allows: the walk ends at the
    // map's edge (only high bridges are limited in length).
    const bool x = start->alongX();
    for (int k = 1;; ++k) {
      Tile* cell = stepAlong(*tile, x, k);
      if (!cell) break;
      const BridgePiece* end = getPieceAtTile(*cell);
      // Cells without a piece, middle pieces and pieces of another axis do not stop the walk, so a
      // bridge that is already broken at load still gets its spec. A start head that meets no
      // matching end head gets none.
      if (end && !end->isHigh() && end->alongX() == x && end->headType == BridgeHeadType::End) {
        specs_.push_back(std::make_unique<BridgeSpec>(
            BridgeSpec{tile, cell, bridgeTypeOf(start->object->overlayId), /*isHigh=*/false}));
        break;
      }
    }
  }
  for (const BridgeSpec& spec : findBridgeSpecsForHeadTiles(findMapHighBridgeHeadTiles()))
    specs_.push_back(std::make_unique<BridgeSpec>(spec));
  // Assignment waits until all specs exist. Where specs share a cell, the later one in the list
  // stays on the piece.
  for (const auto& spec : specs_) assignSpec(*spec);
}

std::vector<BridgePlaceholder> Bridges::findPlaceholders() const {
  std::vector<BridgePlaceholder> out;
  // One flag per cell, since the three-cell strips of different specs can overlap; the first spec
  // to reach a cell decides its placeholder id.
  std::vector<std::uint8_t> taken(pieceStore_.size(), 0);
  for (const auto& spec : specs_) {
    const int id = placeholderOverlayId(spec->type, spec->alongX());
    for (Tile* cell : findPieceCells(*spec)) {
      const BridgePiece* piece = getPieceAtTile(*cell);
      // Heads and gaps are left out. A complete low bridge along x from rx 10 to 14 has middle
      // pieces at 11, 12 and 13, so it yields up to nine placeholders.
      if (!piece || piece->headType != BridgeHeadType::None) continue;
      for (Tile* t : getPieceTiles(*cell, spec->alongX())) {
        auto& seen = taken[static_cast<std::size_t>(t->index)];
        if (seen) continue;
        seen = 1;
        out.push_back({t, id});
      }
    }
  }
  return out;
}

// --- pieces --------------------------------------------------------------------

BridgePiece* Bridges::getPieceAtTile(const Tile& tile) const {
  // The sign is checked before the cast, because a negative index would turn into a huge unsigned
  // one.
  if (tile.index < 0 || static_cast<std::size_t>(tile.index) >= pieceStore_.size()) return nullptr;
  return pieceStore_[static_cast<std::size_t>(tile.index)].get();
}

Tile* Bridges::stepAlong(const Tile& tile, bool alongX, int steps) const {
  return alongX ? tiles_.getByMapCoords(tile.rx + steps, tile.ry) : tiles_.getByMapCoords(tile.rx, tile.ry + steps);
}

BridgeHeadType Bridges::computeHeadType(const BridgePiece& piece) const {
  if (!piece.isHigh()) return lowBridgeHeadType(piece.object->overlayId);
  const Tile& tile = piece.tile();
  // For a high piece the ground decides, not the id: with the piece's cell at height 2 the deck is
  // at 6, so a previous cell at height 6 makes it a start head. The previous side is tested first
  // and wins if both cells are that high.
  const int deck = tile.z + kHighBridgeElevation;
  if (const Tile* prev = stepAlong(tile, piece.alongX(), -1); prev && prev->z == deck) return BridgeHeadType::Start;
  if (const Tile* next = stepAlong(tile, piece.alongX(), 1); next && next->z == deck) return BridgeHeadType::End;
  return BridgeHeadType::None;
}

// Sets both directions of each link, so pieces may be added in any order. A neighbour that crosses
// on the other axis or belongs to the other height class stays unlinked.
void Bridges::link(BridgePiece& piece) {
  const auto neighbour = [&](int step) -> BridgePiece* {
    const Tile* cell = stepAlong(piece.tile(), piece.alongX(), step);
    BridgePiece* other = cell ? getPieceAtTile(*cell) : nullptr;
    if (!other || other->isHigh() != piece.isHigh() || other->alongX() != piece.alongX()) return nullptr;
    return other;
  };
  if ((piece.prev = neighbour(-1))) piece.prev->next = &piece;
  if ((piece.next = neighbour(1))) piece.next->prev = &piece;
}

BridgePiece& Bridges::addPiece(Overlay& overlay) {
  Tile* tile = overlay.position.tile;
  if (!tile || tile->index < 0) throw std::logic_error("A bridge piece needs a cell of the map");
  auto& slot = pieceStore_[static_cast<std::size_t>(tile->index)];
  if (slot) throw std::logic_error("A bridge piece already exists at tile (" + cellText(*tile) + ")");
  slot = std::make_unique<BridgePiece>();
  BridgePiece& piece = *slot;
  // The order matters from here: the head type and the links read the cell and axis through
  // object, and the images read the links. The spec stays null until assignSpec runs.
  piece.object = &overlay;
  piece.headType = computeHeadType(piece);
  link(piece);
  recomputeAround(piece);
  return piece;
}

void Bridges::removePiece(Overlay& overlay) {
  Tile* tile = overlay.position.tile;
  BridgePiece* piece = tile ? getPieceAtTile(*tile) : nullptr;
  if (!piece || piece->object != &overlay)
    throw std::logic_error("Bridge piece was alredy removed at tile (" + (tile ? cellText(*tile) : "?") + ")");
  // The neighbours are saved first because reset() destroys the piece. They are unlinked before
  // their images are recomputed, so that they see the gap: between two healthy middle pieces, the
  // one before then shows 8 and the one after 7.
  BridgePiece* prev = piece->prev;
  BridgePiece* next = piece->next;
  if (prev) prev->next = nullptr;
  if (next) next->prev = nullptr;
  pieceStore_[static_cast<std::size_t>(tile->index)].reset();
  if (prev) recomputeImage(*prev);
  if (next) recomputeImage(*next);
}

// An overlay that has no cell or no piece is ignored. The neighbours are refreshed as well, since
// their frames 4, 5 and 6 depend on this piece's damage.
void Bridges::handlePieceHealthChange(Overlay& overlay) {
  if (BridgePiece* piece = overlay.position.tile ? getPieceAtTile(*overlay.position.tile) : nullptr)
    recomputeAround(*piece);
}

// One step each way is enough, because an image depends on nothing beyond the direct neighbours.
void Bridges::recomputeAround(BridgePiece& piece) {
  recomputeImage(piece);
  if (piece.prev) recomputeImage(*piece.prev);
  if (piece.next) recomputeImage(*piece.next);
}

// Low pieces change their overlay id: a start head is 20 (22 along y), or 21
// (23) when the piece after it is missing; an end head 18 (24), or 19 (25)
// when the piece before it is missing; a middle piece takes its middle frame
// (+9 along y). High pieces keep their id and take the middle frame as their
// value. Middle frames: 6 when the piece itself is at or below half health;
// 7 or 8 when the piece before or after is missing; 6 when both neighbours
// are damaged, 4 or 5 when the one before or after is; 0 when intact.
void Bridges::recomputeImage(BridgePiece& piece) {
  Overlay& overlay = *piece.object;
  if (piece.isHigh()) {
    overlay.value = middleFrame(piece);
    return;
  }
  // Axis and base both come from the current id, so they are read before it is overwritten. The
  // new id keeps the same base, axis and head class, which is why headType need not be computed
  // again: a wooden start head along y with nothing after it becomes 74 + 22 + 1 = 97, still a
  // start head along y.
  const bool x = piece.alongX();
  int offset = 0;
  switch (piece.headType) {
    case BridgeHeadType::Start:
      offset = (x ? kStartHeadX : kStartHeadY) + (piece.next ? 0 : 1);
      break;
    case BridgeHeadType::End:
      offset = (x ? kEndHeadX : kEndHeadY) + (piece.prev ? 0 : 1);
      break;
    case BridgeHeadType::None:
      offset = middleFrame(piece) + (x ? 0 : kAlongYFrames);
      break;
  }
  overlay.overlayId = lowBase(overlay.overlayId) + offset;
}

// Follows the prev and next links, so it has to run while the piece is still in its chain. With
// heads at 10 and 15 and a gap at 11, losing 14 meets the head at 15 and then walks back, giving
// 13 and 12. With the gap at 13 instead, losing 11 gives 12.
std::vector<BridgePiece*> Bridges::findDominoPieces(const BridgePiece& piece) const {
  std::vector<BridgePiece*> forward;
  bool headAhead = false;
  for (BridgePiece* p = piece.next; p; p = p->next) {
    if (p->headType != BridgeHeadType::None) {
      headAhead = true;
      break;
    }
    forward.push_back(p);
  }
  // The pieces ahead still hang on to a head, so the forward list is dropped and only the other
  // side can fall.
  if (!headAhead) return forward;
  std::vector<BridgePiece*> backward;
  for (BridgePiece* p = piece.prev; p; p = p->prev) {
    if (p->headType != BridgeHeadType::None) return {};
    backward.push_back(p);
  }
  return backward;
}

// Looks at each piece's own cell, not at the two cells beside it. A unit under the deck shares
// that cell, and onBridge tells the two apart.
std::vector<Unit*> Bridges::getUnitsOnDeck(const std::vector<BridgePiece*>& pieces) const {
  std::vector<Unit*> out;
  for (const BridgePiece* piece : pieces)
    for (GameObject* object : occupation_.getObjectsOnTile(piece->tile()))
      if (object->isUnit() && static_cast<Unit*>(object)->onBridge) out.push_back(static_cast<Unit*>(object));
  return out;
}

// --- specs ---------------------------------------------------------------------

std::vector<Tile*> Bridges::findMapHighBridgeHeadTiles() const {
  const std::int32_t concrete = tileSets_.getGeneralValue("BridgeSet");
  const std::int32_t wood = tileSets_.getGeneralValue("WoodBridgeSet");
  std::vector<Tile*> out;
  for (Tile* tile : tiles_.getAll()) {
    const auto* entry = tileSets_.getTile(tile->tileNum);
    if (!entry) continue;
    const std::int32_t set = tileSets_.getSetNum(tile->tileNum);
    // A negative set number is rejected first, so that it cannot match a general value that is
    // itself negative.
    if (set < 0 || (set != concrete && set != wood)) continue;
    if (tileSets_.isHighBridgeBoundaryTile(tile->tileNum)) {
      out.push_back(tile);
    } else if (!tileSets_.isHighBridgeMiddleTile(tile->tileNum)) {
      logWarning("Couldn't find a valid bridge type for index \"" + std::to_string(entry->index) + "\" @ " +
                 cellText(*tile));
    }
  }
  return out;
}

std::vector<BridgeSpec> Bridges::findBridgeSpecsForHeadTiles(const std::vector<Tile*>& heads) const {
  const std::int32_t wood = tileSets_.getGeneralValue("WoodBridgeSet");
  std::vector<BridgeSpec> out;
  for (Tile* head : heads) {
    const auto type = tileSets_.getHighBridgeHeadType(head->tileNum);
    // Only the two start corners begin a walk, so a bridge is not found a second time from its far
    // end. A tile without a head type also leaves here, which allows type to be dereferenced
    // below.
    if (type != HighBridgeHeadType::TopLeft && type != HighBridgeHeadType::TopRight) continue;
    const bool x = type == HighBridgeHeadType::TopLeft;
    const auto wanted = data::theaters::TileSets::getOppositeHighBridgeHeadType(*type);
    for (int k = 1; k <= kMaxHighBridgeLength; ++k) {
      Tile* cell = stepAlong(*head, x, k);
      if (!cell) break;
      // Other boundary tiles on the way are passed over; the walk ends at the first one of the
      // opposite type. Without one in 100 cells the head gives no spec.
      if (tileSets_.isHighBridgeBoundaryTile(cell->tileNum) &&
          tileSets_.getHighBridgeHeadType(cell->tileNum) == wanted) {
        const bool isWood = wood >= 0 && tileSets_.getSetNum(head->tileNum) == wood;
        out.push_back({head, cell, isWood ? BridgeType::Wood : BridgeType::Concrete, /*isHigh=*/true});
        break;
      }
    }
  }
  return out;
}

std::vector<Tile*> Bridges::findAllBridgeTiles(const BridgeSpec& spec) const {
  std::vector<Tile*> out;
  const bool x = spec.alongX();
  // Both ends are included: from rx 20 to 26 the length is 6 and the result has seven cells. This
  // relies on the end lying at or after the start, as the walks that build specs ensure.
  const int length = x ? spec.end->rx - spec.start->rx : spec.end->ry - spec.start->ry;
  for (int k = 0; k <= length; ++k)
    if (Tile* cell = stepAlong(*spec.start, x, k)) out.push_back(cell);
  return out;
}

std::vector<Tile*> Bridges::findPieceCells(const BridgeSpec& spec) const {
  auto cells = findAllBridgeTiles(spec);
  // Drops the two boundary tiles, so a high spec of seven cells has five piece cells, and one
  // whose boundary tiles touch has none.
  if (spec.isHigh && cells.size() >= 2) return {cells.begin() + 1, cells.end() - 1};
  return cells;
}

std::vector<BridgePiece*> Bridges::findBridgePieces(const BridgeSpec& spec) const {
  std::vector<BridgePiece*> out;
  for (Tile* cell : findPieceCells(spec))
    if (BridgePiece* piece = getPieceAtTile(*cell)) out.push_back(piece);
  return out;
}

// A cell counts as destroyed when it holds no piece now, including one that had none at map load.
std::vector<Tile*> Bridges::findDestroyedPieceTiles(const BridgeSpec& spec) const {
  std::vector<Tile*> out;
  for (Tile* cell : findPieceCells(spec))
    if (!getPieceAtTile(*cell)) out.push_back(cell);
  return out;
}

std::vector<Tile*> Bridges::getPieceTiles(const Tile& pieceTile, bool alongX) const {
  std::vector<Tile*> out;
  const auto add = [&](int dx, int dy) {
    if (Tile* t = tiles_.getByMapCoords(pieceTile.rx + dx, pieceTile.ry + dy)) out.push_back(t);
  };
  add(0, 0);
  if (alongX) {
    add(0, -1), add(0, 1);
  } else {
    add(-1, 0), add(1, 0);
  }
  return out;
}

std::vector<Tile*> Bridges::getPieceTiles(const BridgePiece& piece) const {
  return getPieceTiles(piece.tile(), piece.alongX());
}

bool Bridges::canBeRepaired(const BridgeSpec& spec) const {
  const auto missing = findDestroyedPieceTiles(spec);
  if (missing.empty()) return false;
  for (Tile* cell : missing) {
    for (Tile* t : getPieceTiles(*cell, spec.alongX())) {
      for (const GameObject* object : occupation_.getObjectsOnTile(*t)) {
        // A high deck passes over what stands below, so only a building there blocks it. A low
        // deck lies on the ground itself, so objects on it block the repair unless they are units,
        // smudges or the placeholders from map load.
        if (spec.isHigh) {
          if (object->isBuilding()) return false;
          continue;
        }
        const bool placeholder =
            object->isOverlay() && isBridgePlaceholderOverlay(static_cast<const Overlay*>(object)->overlayId);
        if (!object->isUnit() && !object->isSmudge() && !placeholder) return false;
      }
    }
  }
  return true;
}

std::vector<Bridges::RepairPiece> Bridges::planRepair(const BridgeSpec& spec) const {
  std::vector<RepairPiece> out;
  const bool x = spec.alongX();
  for (Tile* cell : findDestroyedPieceTiles(spec)) {
    RepairPiece piece{cell, 0, spec.isHigh ? kHighBridgeElevation : 0};
    if (spec.isHigh) {
      piece.overlayId = (spec.type == BridgeType::Wood ? kHighWoodBase : kHighConcreteBase) + (x ? 0 : 1);
    } else {
      // The ids matter beyond the picture, because addPiece reads axis and, for low pieces, head
      // type from them. A low wooden bridge along y gets 96 at its start, 83 in the middle and 98
      // at its end; damage nearby is worked into the image once the piece is added.
      const int base = spec.type == BridgeType::Wood ? kLowWoodBase : kLowConcreteBase;
      int offset = x ? kIntact : kAlongYFrames;
      if (cell == spec.start) offset = x ? kStartHeadX : kStartHeadY;
      if (cell == spec.end) offset = x ? kEndHeadX : kEndHeadY;
      piece.overlayId = base + offset;
    }
    out.push_back(piece);
  }
  return out;
}

// The pieces keep the address of the spec, so pass one held in specs_ and not a temporary copy.
// Newly added pieces need this call before findClosestBridgeSpec can find a low bridge through
// them.
void Bridges::assignSpec(const BridgeSpec& spec) {
  for (BridgePiece* piece : findBridgePieces(spec)) piece->spec = &spec;
}

// Compares cells by address, so the tile must come from the same tile collection as the specs.
const BridgeSpec* Bridges::specWithEnd(const Tile& tile) const {
  for (const auto& spec : specs_)
    if (spec->start == &tile || spec->end == &tile) return spec.get();
  return nullptr;
}

const BridgeSpec* Bridges::findClosestBridgeSpec(const Tile& corner, MapSize foundation, int rings) const {
  RadialTileFinder finder(tiles_, bounds_, corner, foundation, 0, rings, {.ignoreBounds = true});
  for (Tile* cell = finder.getNextTile(); cell; cell = finder.getNextTile()) {
    // Rings are searched outwards, so the first match is returned. A low bridge is found only
    // through a head piece that still stands, while a high one is found through its boundary tile
    // even when all its pieces are gone. A boundary tile without a spec does not end the search.
    if (const BridgePiece* piece = getPieceAtTile(*cell);
        piece && !piece->isHigh() && piece->headType != BridgeHeadType::None && piece->spec)
      return piece->spec;
    if (cell->z == corner.z && tileSets_.isHighBridgeBoundaryTile(cell->tileNum))
      if (const BridgeSpec* spec = specWithEnd(*cell)) return spec;
  }
  return nullptr;
}

const BridgeSpec* Bridges::findHutBridge(const Tile& hutCorner, MapSize foundation) const {
  // Uses the default reach of three rings around the hut's foundation.
  const BridgeSpec* spec = findClosestBridgeSpec(hutCorner, foundation);
  if (!spec)
    logWarning("No bridge associated with hut at " + std::to_string(hutCorner.rx) + ", " +
               std::to_string(hutCorner.ry) + ".");
  return spec;
}

}  // namespace kestrum::sim
